#pragma once

#include "connection.h"
#include "library.h"
#include "threadstart.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace larkspan::datastore {

// The rows that the contents tree, the index, the page, the favorites list,
// the item dialogs and the export show. Each wrapper runs one saved query of
// the library file; on failure it reports with its own code and gives no
// record set. Fields are read by the names or positions the query promises.

// Every application but the reserved application 1: appID, appName, classCount.
std::optional<RecordSet> openAppsWithClassCount(const Library &lib);
// The same rows as the contents tree needs them, held compactly: a large
// library has tens of thousands of applications, and the tree reads them
// all at every start. Of the classes it asks only whether there are any.
struct AppWithClasses
{
    int appID = 0;
    QString appName;
    bool hasClasses = false;
};
std::optional<std::vector<AppWithClasses>> readAppsWithClasses(const Library &lib);
// The same rows over the given connection, handed to onApp one at a time.
Result<void> eachAppWithClasses(Connection &db, const std::function<void(AppWithClasses)> &onApp);
// What readAppsWithClasses runs while the library holds this build's
// qryAppWithClassCount: the same rows with an existence test for the count.
QString appsWithClassesStatement();
// Rows of countChild; one above 0 means "Application Undefined" has content.
std::optional<RecordSet> openUnAppsWithCount(const Library &lib);
// classID, className, codeCount per class of the application.
std::optional<RecordSet> openClassesWithCodeCount(const Library &lib, int appID);
// codeID, codeName per procedure of the class.
std::optional<RecordSet> openClassCodeIDsNames(const Library &lib, int classID);
// Every search word in the order of their keys (letter case aside), handed
// to onWord one at a time: at start-up there may be hundreds of thousands.
// Answers how many there were.
std::optional<qsizetype> openAllSearchWords(const Library &lib, const std::function<void(QStringView)> &onWord);
// Work run on a thread of its own, over a connection of its own to the
// library's file, from construction on, so that the caller's work goes on
// meanwhile; onEnd, when given, runs on that thread once the work is over.
// When the system refuses the thread, the work and onEnd run on the calling
// thread, inside the constructor. What the work fills is touched only after
// finish(), which waits for its end and answers the error it ended with, if
// any.
class ReadAhead final
{
public:
    ReadAhead(const Library &lib, std::function<Result<void>(Connection &)> work, std::function<void()> onEnd = {});
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    std::optional<Error> finish();

private:
    std::function<Result<void>(Connection &)> m_work;
    std::function<void()> m_onEnd;
    std::optional<Error> m_error;
    StartedThread m_thread;
};

// openAllSearchWords ahead: start-up goes on while the words are read.
// onWord runs on the reader's thread, and so does onCount: before the first
// word it is told how many words there will be, when the library holds this
// build's qryAllSearchWords (one row per search word, which a count finds
// without reading them); never otherwise. The count and the words are read
// in one state of the library. onEnd runs on the thread after the last word
// (or the failure). finish() reports a failure as openAllSearchWords does.
class SearchWordsAhead final
{
public:
    SearchWordsAhead(const Library &lib, std::function<void(QStringView)> onWord,
                     std::function<void(qsizetype)> onCount = {}, std::function<void()> onEnd = {});
    std::optional<qsizetype> finish();

private:
    const Library &m_lib;
    qsizetype m_count = 0;
    ReadAhead m_read;
};

// readAppsWithClasses ahead, each row handed to onApp on the reader's
// thread, and onEnd run there after the last row (or the failure). Before
// the first row onCount, when given, is told about how many rows to expect
// (the applications, counted in the same state of the library; a library's
// own query may give fewer). finish() is false after a failure, reported as
// readAppsWithClasses does.
class AppsWithClassesAhead final
{
public:
    AppsWithClassesAhead(const Library &lib, std::function<void(AppWithClasses)> onApp,
                         std::function<void()> onEnd = {}, std::function<void(qsizetype)> onCount = {});
    bool finish();

private:
    const Library &m_lib;
    ReadAhead m_read;
};

// Positions 0 className, 1 classDI, 2 classComment; no row once deleted.
std::optional<RecordSet> openMiniClass(const Library &lib, int classID);
// Positions 0 codeName, 1 code, 2 codeComment; no row once deleted.
std::optional<RecordSet> openMiniCode(const Library &lib, int codeID);
// name, appName, Path, keyName ("c" or "f"), Id.
std::optional<RecordSet> openFavorites(const Library &lib);
// Positions 0 appID, 1 appName, 2 appPath, 3 appComment, 4 appVersion, 5 keywordID.
std::optional<RecordSet> openApplication(const Library &lib, int appID);
// Position 0: each language used by the application's classes, once.
std::optional<RecordSet> openAppLanguages(const Library &lib, int appID);
// className, classPathInApp, classComment, classDI, keywordID, language, appName.
std::optional<RecordSet> openClassLanguageApp(const Library &lib, int classID);
// codeName, code, codeComment, keywordID, ClassPathInApp, className, appName, language.
std::optional<RecordSet> openCodeClassAppLanguage(const Library &lib, int codeID);
// appName of each application offered to a class.
std::optional<RecordSet> openApplicationNames(const Library &lib);
// appName of each application that has at least one class.
std::optional<RecordSet> openApplicationsWithClasses(const Library &lib);
// classID, className per class of the application.
std::optional<RecordSet> openAppClassIDsNames(const Library &lib, int appID);
// Position 0 languageID, position 1 and field `language` the name.
std::optional<RecordSet> openLanguages(const Library &lib);
// keyword, keywordID, separatorDescription of the item's keyword row.
std::optional<RecordSet> openAppKeywords(const Library &lib, int appID);
std::optional<RecordSet> openClassKeywords(const Library &lib, int classID);
std::optional<RecordSet> openCodeKeywords(const Library &lib, int codeID);
// authorID, authorFName, authorMName, authorLName per author of the item.
std::optional<RecordSet> openOwnerAuthors(const Library &lib, int ownerID, int ownerTableID);
// authorFName, authorMName, authorLName.
std::optional<RecordSet> openAuthor(const Library &lib, int authorID);
// authorID of each author with these names. An empty middle name finds only
// authors whose middle name is empty too.
std::optional<RecordSet> findAuthorsByName(const Library &lib, const QString &fName, const QString &mName,
                                           const QString &lName);
// One row per link of the author; only the count matters.
std::optional<RecordSet> openAuthorLinks(const Library &lib, int authorID);
// codeID, codeComment per procedure of the class.
std::optional<RecordSet> openClassCodeComments(const Library &lib, int classID);
// code, codeComment.
std::optional<RecordSet> openCodeCommentCode(const Library &lib, int codeID);
// codeName, code, codeComment per procedure of the class, in stored order.
std::optional<RecordSet> openClassCodeNamesComments(const Library &lib, int classID);
// classID, className, ClassPathInApp, classComment, classDI, languageID.
std::optional<RecordSet> openAppClasses(const Library &lib, int appID);
// classDI, classComment, languageID.
std::optional<RecordSet> openClassDICommentLanguage(const Library &lib, int classID);
// The item's dates in the user's short date form, joined by "; ";
// the empty text when it has none.
QString getDatesText(const Library &lib, int ownerID, int ownerTableID);

} // namespace larkspan::datastore
