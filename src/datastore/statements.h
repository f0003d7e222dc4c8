#pragma once

#include "connection.h"
#include "library.h"

#include <QString>

#include <optional>

namespace larkspan::datastore {

// Tables whose keys the program allocates or reads back. Only these names
// ever reach the text of a statement.
enum class KeyTable {
    Application,   // tblApplication.appID
    Class,         // tblClass.classID
    Code,          // tblCode.codeID
    Keyword,       // tblKeyword.keywordID
    SearchWord,    // tblSearchWord.searchWordID
    Author,        // tblAuthor.authorID
    Date,          // tblDate.dateID
    Language,      // tblLanguage.languageID
};

// The counting saved queries that countByID may run.
enum class CountQuery {
    CodeKeywordLinksByAppID,
    CodeKeywordsByAppID,
    ClassKeywordLinksByAppID,
    ClassKeywordsByAppID,
    CodeKeywordLinksByClassID,
    CodeKeywordsByClassID,
    CodeByAppID,
};

QString countQueryName(CountQuery query);

// Each reader reports a failure itself with its code and answers its empty
// value (false, 0, the empty text, no record set). The statements are the
// program's own texts; every value reaches them bound.
bool recordExists(const Library &lib, const QString &sql, const Params &params = {});
int getSqlLong(const Library &lib, const QString &sql, const Params &params = {});
int getCommandLong(const Library &lib, const QString &queryName, const Params &params = {});
QString getCommandString(const Library &lib, const QString &queryName, const Params &params = {});
int countByID(const Library &lib, CountQuery query, int id);
int getMaxID(const Library &lib, KeyTable table);
QString getSeparatorByID(const Library &lib, int separatorID);
// The key table of an item kind (1 application, 2 class, 3 procedure).
KeyTable itemKeyTable(int ownerTableID);
// Whether a row of that key is stored; nothing after a failure reported with
// `code`. A write that names a row it does not write (the application a
// class is filed under, a class's language, the item a link row belongs to)
// asks it inside its own unit, so that the answer holds for the write.
std::optional<bool> keyStored(const Library &lib, int code, KeyTable table, int id);
// The same for an item of a kind (1 application, 2 class, 3 procedure): every
// write that checks that its item or owner is still there asks this.
std::optional<bool> itemStored(const Library &lib, int code, int ownerTableID, int id);
std::optional<RecordSet> openWindowSizeRS(const Library &lib);

// A saved query run by name; reports with `code` and gives nothing on failure.
std::optional<RecordSet> runSavedQuery(const Library &lib, int code, const QString &queryName,
                                       const Params &params = {});
// A statement of the program's own; the same convention.
std::optional<RecordSet> runQuery(const Library &lib, int code, const QString &sql, const Params &params = {});
// A statement that writes; false after a reported failure.
bool runStatement(const Library &lib, int code, const QString &sql, const Params &params = {});

} // namespace larkspan::datastore
