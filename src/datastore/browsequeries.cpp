/*
 * Browsing reads of the library. Most functions run one of the library's saved queries by name,
 * with the given identifiers as parameters, and hand back its RecordSet or nothing after a
 * failure. The list of applications and whether each holds classes has a faster path: while the
 * library's stored query is this build's own, a direct statement replaces it; otherwise the rows
 * are read by field name from whatever the library's query returns. ReadAhead runs a piece of
 * reading work on a thread with a connection of its own, telling the library when that reader
 * starts and ends. SearchWordsAhead and AppsWithClassesAhead build on ReadAhead and report any
 * error once, when the caller asks for the result with finish.
 */
#include "browsequeries.h"

#include "dates.h"
#include "statements.h"
#include "threadstart.h"
#include "text/namelimits.h"
#include "text/utf8text.h"
#include "upgrade.h"

#include <QDate>
#include <QStringList>

#include <sqlite3.h>

namespace larkspan::datastore {

namespace {

// Each function passes its own code with any failure it reports, so a report tells which read
// failed; the class and procedure page records share one code.
constexpr int OpenAppsWithClassCountCode = 10960;
constexpr int OpenUnAppsWithCountCode = 10974;
constexpr int OpenClassesWithCodeCountCode = 10975;
constexpr int OpenClassCodeIDsNamesCode = 10952;
constexpr int OpenAllSearchWordsCode = 10830;
constexpr int OpenMiniItemCode = 10837;   // shared by the class and the procedure page record
constexpr int OpenFavoritesCode = 10877;
constexpr int OpenApplicationCode = 10859;
constexpr int OpenAppLanguagesCode = 10888;
constexpr int OpenClassLanguageAppCode = 10831;
constexpr int OpenCodeClassAppLanguageCode = 10835;
constexpr int OpenApplicationNamesCode = 10860;
constexpr int OpenApplicationsWithClassesCode = 10861;
constexpr int OpenAppClassIDsNamesCode = 10954;
constexpr int OpenLanguagesCode = 10885;
constexpr int OpenAppKeywordsCode = 10880;
constexpr int OpenClassKeywordsCode = 10881;
constexpr int OpenCodeKeywordsCode = 10882;
constexpr int OpenOwnerAuthorsCode = 10891;
constexpr int OpenAuthorCode = 10892;
constexpr int FindAuthorsByNameCode = 10893;
constexpr int OpenAuthorLinksCode = 10894;
constexpr int OpenClassCodeCommentsCode = 10833;
constexpr int OpenCodeCommentCodeCode = 10832;
constexpr int OpenClassCodeNamesCommentsCode = 10834;
constexpr int OpenAppClassesCode = 10953;
constexpr int OpenClassDICommentLanguageCode = 10867;
constexpr int GetDatesTextCode = 10857;

} // namespace

std::optional<RecordSet> openAppsWithClassCount(const Library &lib)
{
    return runSavedQuery(lib, OpenAppsWithClassCountCode, QStringLiteral("qryAppWithClassCount"));
}

namespace {

// The same name is looked up twice: as stored in the library, and as this build's own text, to
// decide which way the rows are read.
const QString AppsWithClassCountQuery = QStringLiteral("qryAppWithClassCount");

// A library whose saved query is not this build's own: its rows, with the
// fields read by name wherever that query puts them.
Result<void> readAppsByTheLibrarysQuery(Connection &db, const std::function<void(AppWithClasses)> &onApp)
{
    // Column indices stay -1 for a field the library's query lacks; at() then gives an empty
    // QVariant, so such an application comes out with identifier 0, an empty name or no classes.
    int appID = -1;
    int appName = -1;
    int classCount = -1;
    bool first = true;
    return db.savedQueryEachRow(AppsWithClassCountQuery, [&](const QStringList &fields, const QVariantList &values) {
        // Indices are found once, from the field names of the first row, and used for every later
        // row. For fields (appName, appID, classCount) they come to 1, 0 and 2.
        if (first) {
            const RecordSet shape(fields, {});
            appID = shape.columnIndex(u"appID");
            appName = shape.columnIndex(u"appName");
            classCount = shape.columnIndex(u"classCount");
            first = false;
        }
        const auto at = [&values](int i) { return i >= 0 ? values.at(i) : QVariant(); };
        // Any positive class count means the application has classes.
        onApp({static_cast<int>(at(appID).toLongLong()), at(appName).toString(), at(classCount).toLongLong() > 0});
    });
}

} // namespace

QString appsWithClassesStatement()
{
    // This build's qryAppWithClassCount with an existence test in place of
    // the count: the same rows in the same order, and one class looked at
    // per application instead of all of them.
    return QStringLiteral("SELECT a.appID, a.appName, EXISTS (SELECT 1 FROM tblClass c WHERE c.appID = a.appID) "
                          "FROM tblApplication a WHERE a.appID <> 1 "
                          "ORDER BY a.appNameKey, a.appName, a.appID");
}

// Any difference between the stored text and this build's, however small, sends the read to the
// by-name path; this build's statement reads its three columns by position.
Result<void> eachAppWithClasses(Connection &db, const std::function<void(AppWithClasses)> &onApp)
{
    const auto stored = db.savedQueryText(AppsWithClassCountQuery);
    // Without the stored text no row is read, and the error goes back to the caller.
    if (!stored)
        return stored.error();
    if (*stored != savedQueryOfThisBuild(AppsWithClassCountQuery))
        return readAppsByTheLibrarysQuery(db, onApp);
    return db.eachRow(appsWithClassesStatement(), [&onApp](sqlite3_stmt *st) {
        // A NULL name gives a null pointer and an empty QString. The length comes from
        // sqlite3_column_bytes, so the text is not read up to a terminator.
        const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
        onApp({static_cast<int>(sqlite3_column_int64(st, 0)),
               name ? text::textFromUtf8(QByteArrayView(name, sqlite3_column_bytes(st, 1))) : QString(),
               sqlite3_column_int(st, 2) != 0});
    });
}

// Gathers every row into a vector. After a failure, either in getting the connection or in the
// read, the failure is reported and the rows read so far are dropped.
std::optional<std::vector<AppWithClasses>> readAppsWithClasses(const Library &lib)
{
    auto db = lib.db();
    if (!db) {
        lib.report(OpenAppsWithClassCountCode, db.error());
        return std::nullopt;
    }
    std::vector<AppWithClasses> apps;
    const auto read = eachAppWithClasses(**db, [&apps](AppWithClasses app) { apps.push_back(std::move(app)); });
    if (!read) {
        lib.report(OpenAppsWithClassCountCode, read.error());
        return std::nullopt;
    }
    return apps;
}

std::optional<RecordSet> openUnAppsWithCount(const Library &lib)
{
    return runSavedQuery(lib, OpenUnAppsWithCountCode, QStringLiteral("qryUnAppWithCount"));
}

std::optional<RecordSet> openClassesWithCodeCount(const Library &lib, int appID)
{
    return runSavedQuery(lib, OpenClassesWithCodeCountCode, QStringLiteral("qryClassWithCodeCountByAppID"), {appID});
}

std::optional<RecordSet> openClassCodeIDsNames(const Library &lib, int classID)
{
    return runSavedQuery(lib, OpenClassCodeIDsNamesCode, QStringLiteral("qryCodeIDCodeNameByClassID"), {classID});
}

// The count is the number of words handed to onWord. After a failed read, the words already
// delivered stay delivered, but the answer is nothing.
std::optional<qsizetype> openAllSearchWords(const Library &lib, const std::function<void(QStringView)> &onWord)
{
    auto db = lib.db();
    if (!db) {
        lib.report(OpenAllSearchWordsCode, db.error());
        return std::nullopt;
    }
    qsizetype count = 0;
    auto read = (*db)->savedQueryEachText(QStringLiteral("qryAllSearchWords"), [&](QStringView word) {
        ++count;
        onWord(word);
    });
    if (!read) {
        lib.report(OpenAllSearchWordsCode, read.error());
        return std::nullopt;
    }
    return count;
}

// Without a connection to the library, the error is kept, onEnd runs at once in the constructor,
// and no thread is started.
ReadAhead::ReadAhead(const Library &lib, std::function<Result<void>(Connection &)> work, std::function<void()> onEnd)
    : m_work(std::move(work))
    , m_onEnd(std::move(onEnd))
{
    auto db = lib.db();
    if (!db) {
        m_error = db.error();
        if (m_onEnd)
            m_onEnd();
        return;
    }
    // A compaction waits for it: its read would keep the copy-back out.
    lib.readerStarted();
    // The work runs on a connection of its own, opened from the library's path. The lambda holds
    // this and lib by reference, so both must outlive it; the destructor's join keeps the thread
    // from outliving this object. readerEnded comes before onEnd, so the compaction may go on
    // before the caller's end handler runs.
    const auto read = [this, &lib, path = (*db)->path()] {
        if (auto connection = Connection::open(path); !connection) {
            m_error = connection.error();
        } else if (auto done = m_work(**connection); !done) {
            m_error = done.error();
        }   // the reader's connection is closed here
        lib.readerEnded();
        if (m_onEnd)
            m_onEnd();
    };
    // When the thread starts, m_onEnd and the work's callbacks run on that thread, not on the
    // caller's.
    m_thread = startThread(read);
    // No thread for it (a limit on the user's processes or on the address
    // space): the work is done here, before the caller goes on.
    if (!m_thread.joinable())
        read();
}

// Blocks until the work has ended, even if finish was never called.
ReadAhead::~ReadAhead()
{
    if (m_thread.joinable())
        m_thread.join();
}

// m_error is written by the reader and read here only after the join. A second call finds nothing
// to join and returns the same error.
std::optional<Error> ReadAhead::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_error;
}

// The work counts into m_count on the reader's thread; finish reads the count only after
// ReadAhead's join.
SearchWordsAhead::SearchWordsAhead(const Library &lib, std::function<void(QStringView)> onWord,
                                   std::function<void(qsizetype)> onCount, std::function<void()> onEnd)
    : m_lib(lib)
    , m_read(
          lib,
          [this, onWord = std::move(onWord), onCount = std::move(onCount)](Connection &db) -> Result<void> {
              const QString query = QStringLiteral("qryAllSearchWords");
              // Words are counted ahead only while the unit holds and the library's stored query
              // is this build's own. Otherwise onCount is never called, since a different query
              // may yield a different number of words than tblSearchWord holds.
              ReadUnit unit(db);
              if (onCount && unit.holds()) {
                  const auto stored = db.savedQueryText(query);
                  if (!stored)
                      return stored.error();
                  if (*stored == savedQueryOfThisBuild(query)) {
                      const auto rows = db.query(QStringLiteral("SELECT count(*) AS words FROM tblSearchWord"));
                      if (!rows)
                          return rows.error();
                      // The count comes before the first word, so a caller can size itself for the
                      // words that follow.
                      onCount(rows->integer(0, u"words"));
                  }
              }
              return db.savedQueryEachText(query, [this, &onWord](QStringView word) {
                  ++m_count;
                  onWord(word);
              });
          },
          std::move(onEnd))
{
}

// The error, if any, is reported here under the search words' code; on success the answer is the
// number of words delivered.
std::optional<qsizetype> SearchWordsAhead::finish()
{
    if (const auto error = m_read.finish()) {
        m_lib.report(OpenAllSearchWordsCode, *error);
        return std::nullopt;
    }
    return m_count;
}

AppsWithClassesAhead::AppsWithClassesAhead(const Library &lib, std::function<void(AppWithClasses)> onApp,
                                           std::function<void()> onEnd, std::function<void(qsizetype)> onCount)
    : m_lib(lib)
    , m_read(
          lib,
          [onApp = std::move(onApp), onCount = std::move(onCount)](Connection &db) -> Result<void> {
              // The count covers every row of tblApplication, including the row with appID 1 that
              // this build's statement leaves out, so it can be one more than the number of
              // applications delivered.
              ReadUnit unit(db);
              if (onCount) {
                  const auto rows = db.query(QStringLiteral("SELECT count(*) AS apps FROM tblApplication"));
                  if (!rows)
                      return rows.error();
                  onCount(rows->integer(0, u"apps"));
              }
              return eachAppWithClasses(db, onApp);
          },
          std::move(onEnd))
{
}

// False after a failure, which has then been reported; the applications were already delivered
// through onApp as they were read.
bool AppsWithClassesAhead::finish()
{
    if (const auto error = m_read.finish()) {
        m_lib.report(OpenAppsWithClassCountCode, *error);
        return false;
    }
    return true;
}

std::optional<RecordSet> openMiniClass(const Library &lib, int classID)
{
    return runSavedQuery(lib, OpenMiniItemCode, QStringLiteral("qryMiniClassRSByClassID"), {classID});
}

std::optional<RecordSet> openMiniCode(const Library &lib, int codeID)
{
    return runSavedQuery(lib, OpenMiniItemCode, QStringLiteral("qryMiniCodeRSByCodeID"), {codeID});
}

std::optional<RecordSet> openFavorites(const Library &lib)
{
    return runSavedQuery(lib, OpenFavoritesCode, QStringLiteral("qryFavorite"));
}

std::optional<RecordSet> openApplication(const Library &lib, int appID)
{
    return runSavedQuery(lib, OpenApplicationCode, QStringLiteral("qryApplicationRSByID"), {appID});
}

std::optional<RecordSet> openAppLanguages(const Library &lib, int appID)
{
    return runSavedQuery(lib, OpenAppLanguagesCode, QStringLiteral("qryLanguageRSByAppID"), {appID});
}

std::optional<RecordSet> openClassLanguageApp(const Library &lib, int classID)
{
    return runSavedQuery(lib, OpenClassLanguageAppCode, QStringLiteral("qryClassLanguageAppByClassID"), {classID});
}

std::optional<RecordSet> openCodeClassAppLanguage(const Library &lib, int codeID)
{
    return runSavedQuery(lib, OpenCodeClassAppLanguageCode, QStringLiteral("qryCodeClassAppLanRSByCodeID"), {codeID});
}

std::optional<RecordSet> openApplicationNames(const Library &lib)
{
    return runSavedQuery(lib, OpenApplicationNamesCode, QStringLiteral("qryAppNameRS"));
}

std::optional<RecordSet> openApplicationsWithClasses(const Library &lib)
{
    return runSavedQuery(lib, OpenApplicationsWithClassesCode, QStringLiteral("qryAppRSContainClass"));
}

std::optional<RecordSet> openAppClassIDsNames(const Library &lib, int appID)
{
    return runSavedQuery(lib, OpenAppClassIDsNamesCode, QStringLiteral("qryClassIDNameRSByAppID"), {appID});
}

std::optional<RecordSet> openLanguages(const Library &lib)
{
    return runSavedQuery(lib, OpenLanguagesCode, QStringLiteral("qryLanguage"));
}

std::optional<RecordSet> openAppKeywords(const Library &lib, int appID)
{
    return runSavedQuery(lib, OpenAppKeywordsCode, QStringLiteral("qryKeywordRSWithAppID"), {appID});
}

std::optional<RecordSet> openClassKeywords(const Library &lib, int classID)
{
    return runSavedQuery(lib, OpenClassKeywordsCode, QStringLiteral("qryKeywordRSWithClassID"), {classID});
}

std::optional<RecordSet> openCodeKeywords(const Library &lib, int codeID)
{
    return runSavedQuery(lib, OpenCodeKeywordsCode, QStringLiteral("qryKeywordRSWithCodeID"), {codeID});
}

std::optional<RecordSet> openOwnerAuthors(const Library &lib, int ownerID, int ownerTableID)
{
    return runSavedQuery(lib, OpenOwnerAuthorsCode, QStringLiteral("qryAuthorsRSByOwner"), {ownerID, ownerTableID});
}

std::optional<RecordSet> openAuthor(const Library &lib, int authorID)
{
    return runSavedQuery(lib, OpenAuthorCode, QStringLiteral("qryAuthorRSByID"), {authorID});
}

std::optional<RecordSet> findAuthorsByName(const Library &lib, const QString &fName, const QString &mName,
                                           const QString &lName)
{
    // The names are looked up as the author writer stores them: cut to 50.
    const QString first = text::firstCharacters(fName, text::AuthorNameLength);
    const QString last = text::firstCharacters(lName, text::AuthorNameLength);
    // With an empty middle name, the two-name query runs on the first and last names only;
    // otherwise the full-name query takes the middle name as its third parameter.
    if (mName.isEmpty())
        return runSavedQuery(lib, FindAuthorsByNameCode, QStringLiteral("qryAuthorRSByName"), {first, last});
    return runSavedQuery(lib, FindAuthorsByNameCode, QStringLiteral("qryAuthorRSByFullName"),
                         {first, last, text::firstCharacters(mName, text::AuthorNameLength)});
}

std::optional<RecordSet> openAuthorLinks(const Library &lib, int authorID)
{
    return runSavedQuery(lib, OpenAuthorLinksCode, QStringLiteral("qryAuthorsLinkRSByAuthorID"), {authorID});
}

std::optional<RecordSet> openClassCodeComments(const Library &lib, int classID)
{
    return runSavedQuery(lib, OpenClassCodeCommentsCode, QStringLiteral("qryCodeCommentCodeByClassID"), {classID});
}

std::optional<RecordSet> openCodeCommentCode(const Library &lib, int codeID)
{
    return runSavedQuery(lib, OpenCodeCommentCodeCode, QStringLiteral("qryCodeCommentCodeByID"), {codeID});
}

std::optional<RecordSet> openClassCodeNamesComments(const Library &lib, int classID)
{
    return runSavedQuery(lib, OpenClassCodeNamesCommentsCode, QStringLiteral("qryCodeNameCommentCodeByClassID"),
                         {classID});
}

std::optional<RecordSet> openAppClasses(const Library &lib, int appID)
{
    return runSavedQuery(lib, OpenAppClassesCode, QStringLiteral("qryClassRSByAppID"), {appID});
}

std::optional<RecordSet> openClassDICommentLanguage(const Library &lib, int classID)
{
    return runSavedQuery(lib, OpenClassDICommentLanguageCode, QStringLiteral("qryClassDICommentLanIDByID"),
                         {classID});
}

// A failed query gives the empty text, the same answer as an item without dates.
QString getDatesText(const Library &lib, int ownerID, int ownerTableID)
{
    const auto rs = runSavedQuery(lib, GetDatesTextCode, QStringLiteral("qryDateRSByOwner"), {ownerID, ownerTableID});
    if (!rs)
        return {};
    // The date column is found by name, so its place in the saved query does not matter.
    const int column = rs->columnIndex(u"dDate");
    QStringList dates;
    for (int row = 0; row < rs->rowCount(); ++row) {
        const QString stored = rs->value(row, column).toString();
        // Qt::ISODate reads the stored text as year-month-day; anything else gives an invalid
        // date.
        const QDate date = QDate::fromString(stored, Qt::ISODate);
        // The dialogs read this text back when they save: a four-digit year
        // keeps every date in its own century. A value that is not an ISO
        // date is shown as stored rather than lost.
        dates << (date.isValid() ? formatShortDate(date) : stored);
    }
    // Dates are joined in the order the saved query returns them, separated by a semicolon and a
    // space.
    return dates.join(QStringLiteral("; "));
}

} // namespace larkspan::datastore
