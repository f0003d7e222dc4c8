/*
 * Stores keywords and the search words they link to: keyword rows, an owner's keyword column,
 * search words kept unique by a folded key, and the link rows between them. Writes that touch
 * several rows (linking one word, renaming, relinking) run inside a WriteUnit and commit only
 * after every step has succeeded. Look-ups go through findSearchWord, which tells a failed query
 * (nothing) from an absent word (0), and every writer stops on the former. Newly stored words are
 * announced to the library's index callbacks only after their write has succeeded.
 * linkNewKeywordWords batches a new keyword's links and reuses word identifiers already known in
 * the open transaction.
 */
#include "keywords.h"

#include "statements.h"
#include "writeunit.h"

#include <QSet>

#include <optional>

namespace larkspan::datastore {

namespace {

// Each operation passes its own code with its failure reports; LinkSearchWordCode is shared by
// linkSearchWord, linkNewKeywordWords and insertLinks.
constexpr int LinkSearchWordCode = 10906;
constexpr int InsertKeywordCode = 10908;
constexpr int SetOwnerKeywordIdCode = 10909;
constexpr int UpdateKeywordCode = 10910;
constexpr int GetSearchWordIdCode = 10962;
constexpr int RenameSearchWordCode = 10963;
constexpr int GetKeywordIdByAppIdCode = 10964;
constexpr int RelinkSearchWordCode = 10965;
constexpr int InsertSearchWordCode = 10966;
constexpr int DeleteSearchWordByIdCode = 10967;

// ?1 appears twice, so one parameter serves both places. Callers read the count of deleted rows to
// learn whether the word went or stayed because a keyword still links to it.
const QString DeleteUnlinkedWord = QStringLiteral(
    "DELETE FROM tblSearchWord WHERE searchWordID = ?1"
    " AND NOT EXISTS (SELECT 1 FROM tblKeyword_link_searchWord WHERE searchWordID = ?1)");

// Every statement takes the keyword as ?1 and the owner's identifier as ?2; an owner outside the
// three gives an empty text.
QString setKeywordStatement(KeywordOwner owner)
{
    switch (owner) {
    case KeywordOwner::Application: return QStringLiteral("UPDATE tblApplication SET keywordID = ?1 WHERE appID = ?2");
    case KeywordOwner::Class: return QStringLiteral("UPDATE tblClass SET keywordID = ?1 WHERE classID = ?2");
    case KeywordOwner::Code: return QStringLiteral("UPDATE tblCode SET keywordID = ?1 WHERE codeID = ?2");
    }
    return {};
}

// The word's row (0 when none), or nothing after a reported failure, so a
// failed look-up is never taken for a new word.
std::optional<int> findSearchWord(const Library &lib, int code, const QString &word)
{
    // The answer of qrySearchWordIDBySearchWord (the lowest row whose key is
    // the word's, or whose key was cleared and whose word is the word), asked
    // one branch at a time: the saved query's OR sorts its rows in a scratch
    // table built and dropped at every call, which an import makes for every
    // new word it meets.
    static const QString sql = QStringLiteral(
        "SELECT min(id) FROM ("
        "SELECT searchWordID AS id FROM tblSearchWord WHERE searchWordKey = ufold(?1)"
        " UNION ALL SELECT searchWordID FROM tblSearchWord"
        " WHERE searchWordKey IS NULL AND searchWord = ?1 COLLATE UNOCASE)");
    const auto rs = runQuery(lib, code, sql, {word});
    if (!rs)
        return std::nullopt;
    // min() over no rows still gives one row holding Null, which toInt reads as 0, so an absent
    // word gives 0 either way.
    return rs->isEmpty() ? 0 : rs->value(0, 0).toInt();
}

// Links a new keyword row to its words in order, several rows to a
// statement: a statement of each size is made once and kept prepared.
constexpr int LinkRowsPerStatement[] = {32, 8, 2, 1};

// Every row reuses ?1 for the keyword and takes its word from the next parameter: for 3 rows the
// text ends "VALUES (?1, ?2), (?1, ?3), (?1, ?4)".
QString linkStatement(int rows)
{
    QString sql = QStringLiteral("INSERT INTO tblKeyword_link_searchWord (keywordID, searchWordID) VALUES (?1, ?2)");
    for (int i = 1; i < rows; ++i)
        sql += QStringLiteral(", (?1, ?%1)").arg(i + 2);
    return sql;
}

// Writes the links greedily from the largest size down: 45 words go as one statement of 32, one of
// 8, two of 2 and one of 1. Returns false at the first failed statement; rows written by earlier
// statements are not undone here.
bool insertLinks(const Library &lib, int keywordID, const QList<int> &searchWordIDs)
{
    static const QStringList statements = [] {
        QStringList list;
        for (const int rows : LinkRowsPerStatement)
            list << linkStatement(rows);
        return list;
    }();
    qsizetype at = 0;
    for (qsizetype size = 0; size < statements.size(); ++size) {
        const int rows = LinkRowsPerStatement[size];
        // `at` carries across sizes, so each smaller size takes only what the larger ones left.
        for (; searchWordIDs.size() - at >= rows; at += rows) {
            Params params{keywordID};
            for (int i = 0; i < rows; ++i)
                params << searchWordIDs.at(at + i);
            if (!runStatement(lib, LinkSearchWordCode, statements.at(size), params))
                return false;
        }
    }
    return true;
}

// Nothing after a failed query, so a caller never writes a second link on a failed check; a stored
// 0 counts as not linked.
std::optional<bool> isLinked(const Library &lib, int code, int keywordID, int searchWordID)
{
    const auto rs = runSavedQuery(lib, code, QStringLiteral("qrySearchWordIDByKeywordIDSearchWordID"),
                                  {keywordID, searchWordID});
    if (!rs)
        return std::nullopt;
    return !rs->isEmpty() && rs->value(0, 0).toInt() != 0;
}

} // namespace

// size() counts UTF-16 units, never fewer than the characters, so a word within SearchWordLength
// units passes at once and only a longer one is counted again by code point. An empty word never
// fits.
bool fitsSearchWord(const QString &word)
{
    // Counted in characters: a letter outside the BMP is one, not two.
    return !word.isEmpty() && (word.size() <= SearchWordLength || word.toUcs4().size() <= SearchWordLength);
}

// The new key is bound as ?1 and the given values follow as ?2 and ?3; a 0 result is what
// linkSearchWord treats as a failed insert.
int insertKeyword(Library &lib, const QString &keyword, int separatorID)
{
    return insertWithNextID(lib, InsertKeywordCode, KeyTable::Keyword,
                            QStringLiteral("INSERT INTO tblKeyword (keywordID, keyword, separatorID) VALUES (?1, ?2, ?3)"),
                            {keyword, separatorID});
}

bool setOwnerKeywordID(Library &lib, KeywordOwner owner, int keywordID, int id)
{
    return runStatement(lib, SetOwnerKeywordIdCode, setKeywordStatement(owner), {keywordID, id});
}

bool updateKeyword(Library &lib, const QString &keyword, int separatorID, int keywordID)
{
    return runStatement(lib, UpdateKeywordCode,
                        QStringLiteral("UPDATE tblKeyword SET keyword = ?1, separatorID = ?2 WHERE keywordID = ?3"),
                        {keyword, separatorID, keywordID});
}

// Stores the word as typed beside its ufold key, which findSearchWord matches first; a word that
// does not fit gives 0 without touching the database.
int insertSearchWord(Library &lib, const QString &word)
{
    if (!fitsSearchWord(word))
        return 0;
    return insertWithNextID(lib, InsertSearchWordCode, KeyTable::SearchWord,
                            QStringLiteral("INSERT INTO tblSearchWord (searchWordID, searchWord, searchWordKey) VALUES (?1, ?2, ufold(?2))"),
                            {word});
}

bool linkSearchWord(Library &lib, const QString &word, int keywordID)
{
    // Keyword row 0 means its insert failed: a link to it would point nowhere
    // and a word stored for it would be linked to nothing.
    if (keywordID <= 0 || !fitsSearchWord(word))
        return false;
    WriteUnit unit(lib, LinkSearchWordCode);
    if (!unit)
        return false;
    // The look-up, the possible insert and the link run in the same unit, so the word found or
    // stored is the one that gets linked.
    const auto found = findSearchWord(lib, LinkSearchWordCode, word);
    if (!found)
        return false;
    int searchWordID = *found;
    const bool isNew = searchWordID == 0;
    if (isNew) {
        searchWordID = insertSearchWord(lib, word);
        if (searchWordID == 0)
            return false;
    }
    const auto linked = isLinked(lib, LinkSearchWordCode, keywordID, searchWordID);
    if (!linked)
        return false;
    // A link that already exists is not written again, and the call still succeeds.
    if (!*linked
        && !unit.run(QStringLiteral("INSERT INTO tblKeyword_link_searchWord (keywordID, searchWordID) VALUES (?1, ?2)"),
                     {keywordID, searchWordID}))
        return false;
    if (!unit.commit())
        return false;
    // Only a word that really stayed in the library reaches the list.
    if (isNew && lib.indexWordAdded)
        lib.indexWordAdded(word);
    return true;
}

// Does not look for links the keyword already has. Words sharing a case-folded text, or resolving
// to the same stored row, are linked once, in the order first met.
bool linkNewKeywordWords(Library &lib, int keywordID, const QStringList &words)
{
    if (keywordID <= 0)
        return false;
    auto db = lib.db();
    if (!db) {
        lib.report(LinkSearchWordCode, db.error());
        return false;
    }
    std::unordered_map<QString, int> scratch;
    // Inside an open transaction its key cache is used, so words found or stored earlier in the
    // same transaction skip the look-up; outside one the map lasts only this call.
    auto &known = (*db)->inTransaction() ? (*db)->transactionKeys() : scratch;
    QSet<int> linked;
    QList<int> links;
    QStringList newWords;
    for (const QString &word : words) {
        if (!fitsSearchWord(word))
            continue;
        // "Apple" and "APPLE" share the key "searchWord:apple", so the second reuses the first's
        // row.
        const QString key = QStringLiteral("searchWord:") + word.toCaseFolded();
        int searchWordID = 0;
        bool isNew = false;
        if (const auto it = known.find(key); it != known.end()) {
            searchWordID = it->second;
        } else {
            const auto found = findSearchWord(lib, LinkSearchWordCode, word);
            if (!found)
                return false;
            searchWordID = *found;
            isNew = searchWordID == 0;
            if (isNew && (searchWordID = insertSearchWord(lib, word)) == 0)
                return false;
            known.emplace(key, searchWordID);
        }
        // Different keys can still resolve to the same row, since findSearchWord also matches a
        // row with a cleared key by its word ignoring case, so the row is checked as well.
        if (linked.contains(searchWordID))
            continue;
        linked.insert(searchWordID);
        links << searchWordID;
        if (isNew)
            newWords << word;
    }
    if (!insertLinks(lib, keywordID, links))
        return false;
    // Reached only after every link was written; a return before this announces nothing.
    announceIndexWords(lib, newWords);
    return true;
}

// Prefers the batch callback, falls back to one call per word, and does nothing when neither is
// set.
void announceIndexWords(Library &lib, const QStringList &words)
{
    if (words.isEmpty())
        return;
    if (lib.indexWordsAdded) {
        lib.indexWordsAdded(words);
    } else if (lib.indexWordAdded) {
        for (const QString &word : words)
            lib.indexWordAdded(word);
    }
}

int getSearchWordID(const Library &lib, const QString &searchWord)
{
    // A failed look-up and an absent word both give 0.
    return findSearchWord(lib, GetSearchWordIdCode, searchWord).value_or(0);
}

bool renameSearchWord(Library &lib, int searchWordID, const QString &word)
{
    if (!fitsSearchWord(word))
        return false;
    WriteUnit unit(lib, RenameSearchWordCode);
    if (!unit)
        return false;
    const auto holder = findSearchWord(lib, RenameSearchWordCode, word);
    // Refuses a word another row already holds, so keys stay unique; changing only the case of a
    // word passes, because its holder is the same row.
    if (!holder || (*holder != 0 && *holder != searchWordID))
        return false;
    const auto changed = unit.run(QStringLiteral("UPDATE tblSearchWord SET searchWord = ?1, searchWordKey = ufold(?1) WHERE searchWordID = ?2"),
                                  {word, searchWordID});
    // True only when exactly one row changed, so an unknown identifier gives false without a
    // commit.
    return changed && *changed == 1 && unit.commit();
}

// When the keyword already links to the new word the old link is deleted instead of moved, since
// moving it would repeat the pair. The old word is then deleted if nothing links to it any more:
// OldWordDeleted tells that, Moved that it stayed. A missing new word, a failed step or a failed
// commit give NotDone.
Relink relinkSearchWord(Library &lib, int keywordID, int oldSearchWordID, int newSearchWordID)
{
    // Moving a link onto its own word would drop it, since the "new" link
    // exists already.
    if (keywordID <= 0 || oldSearchWordID <= 0 || newSearchWordID <= 0 || oldSearchWordID == newSearchWordID)
        return Relink::NotDone;
    WriteUnit unit(lib, RelinkSearchWordCode);
    if (!unit)
        return Relink::NotDone;
    if (!recordExists(lib, QStringLiteral("SELECT 1 FROM tblSearchWord WHERE searchWordID = ?1"), {newSearchWordID}))
        return Relink::NotDone;
    const auto linked = isLinked(lib, RelinkSearchWordCode, keywordID, newSearchWordID);
    if (!linked)
        return Relink::NotDone;
    const auto moved = *linked
        ? unit.run(QStringLiteral("DELETE FROM tblKeyword_link_searchWord WHERE searchWordID = ?1 AND keywordID = ?2"),
                   {oldSearchWordID, keywordID})
        : unit.run(QStringLiteral("UPDATE tblKeyword_link_searchWord SET searchWordID = ?1"
                                  " WHERE searchWordID = ?2 AND keywordID = ?3"),
                   {newSearchWordID, oldSearchWordID, keywordID});
    if (!moved)
        return Relink::NotDone;
    const auto deleted = unit.run(DeleteUnlinkedWord, {oldSearchWordID});
    if (!deleted || !unit.commit())
        return Relink::NotDone;
    return *deleted > 0 ? Relink::OldWordDeleted : Relink::Moved;
}

bool deleteSearchWordByID(Library &lib, int searchWordID)
{
    // False when the word is still linked, absent, or the delete failed.
    const auto deleted = runCounted(lib, DeleteSearchWordByIdCode, DeleteUnlinkedWord, {searchWordID});
    return deleted && *deleted > 0;
}

// Empty for a keyword with no words, nothing after a failed query; the order is whatever the
// engine returns, as the query sets none.
std::optional<QStringList> getKeywordSearchWords(const Library &lib, int code, int keywordID)
{
    const auto rs = runQuery(lib, code,
                             QStringLiteral("SELECT sw.searchWord FROM tblKeyword_link_searchWord l"
                                            " INNER JOIN tblSearchWord sw ON sw.searchWordID = l.searchWordID"
                                            " WHERE l.keywordID = ?1"),
                             {keywordID});
    if (!rs)
        return std::nullopt;
    QStringList words;
    for (const QVariantList &row : rs->rows())
        words << row.value(0).toString();
    return words;
}

// A word counts as gone when it is absent, its look-up failed, or the row found spells it
// differently: "Apple" is gone when the row now reads "apple".
QStringList searchWordsGone(const Library &lib, int code, const QStringList &words)
{
    QStringList gone;
    for (const QString &word : words) {
        const auto id = findSearchWord(lib, code, word);
        if (!id || *id == 0) {
            gone << word;
            continue;
        }
        const auto rs = runQuery(lib, code, QStringLiteral("SELECT searchWord FROM tblSearchWord WHERE searchWordID = ?1"),
                                 {*id});
        if (!rs || rs->isEmpty() || rs->value(0, 0).toString() != word)
            gone << word;
    }
    return gone;
}

int getKeywordIDByAppID(const Library &lib, int appID)
{
    // 0 when the application is not found, has no keyword, or the query fails.
    const auto rs = runSavedQuery(lib, GetKeywordIdByAppIdCode, QStringLiteral("qryKeywordIDByAppID"), {appID});
    return rs && !rs->isEmpty() ? rs->value(0, 0).toInt() : 0;
}

} // namespace larkspan::datastore
