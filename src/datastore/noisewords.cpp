/*
 * Reads and writes tblCommonWord, where each noise word is stored with its case-folded key, and
 * fills the library's in-memory noise-word list from that table. Length is counted in Unicode code
 * points through toUcs4. Every insert goes through storeNoiseWord, whose single conditional INSERT
 * skips a word already present, letter case aside. Deletes match in the same way through
 * keyMatches.
 */
#include "noisewords.h"

#include "namekeys.h"
#include "statements.h"
#include "text/wordfilters.h"
#include "writeunit.h"

namespace larkspan::datastore {

namespace {

constexpr int AddCommonWordsCode = 10905;
constexpr int OpenCommonWordsCode = 10928;
constexpr int DeleteCommonWordCode = 10929;
constexpr int FindCommonWordCode = 10933;
constexpr int InsertCommonWordCode = 10934;
constexpr int LoadCommonWordsCode = 10776;

bool fitsNoiseWord(const QString &word)
{
    // toUcs4 counts code points, so a character written as a surrogate pair counts once; an empty
    // word never fits.
    return !word.isEmpty() && word.toUcs4().size() <= NoiseWordLength;
}

// Nothing (reported) after a failure, else whether a row was added. The
// look-up and the insert are one statement, so a word is never stored twice.
std::optional<bool> storeNoiseWord(const Library &lib, int code, const QString &word)
{
    // Stores the word with ufold(?1) as its key. It inserts only when no row matches by key, or by
    // UNOCASE for rows that have no key yet, and the changed-row count tells whether a row was
    // added.
    const auto added = runCounted(lib, code,
                                  QStringLiteral("INSERT INTO tblCommonWord (commonWord, commonWordKey) SELECT ?1, ufold(?1)"
                                                 " WHERE NOT EXISTS (SELECT 1 FROM tblCommonWord WHERE ")
                                      + keyMatches(QStringLiteral("commonWord"), QStringLiteral("commonWordKey"),
                                                   QStringLiteral("?1"))
                                      + QLatin1Char(')'),
                                  {word});
    if (!added)
        return std::nullopt;
    return *added > 0;
}

} // namespace

std::optional<RecordSet> openCommonWords(const Library &lib)
{
    return runSavedQuery(lib, OpenCommonWordsCode, QStringLiteral("qryCommonWordRS"));
}

std::optional<RecordSet> findCommonWord(const Library &lib, const QString &word)
{
    // A word that is too long gives nullopt without a query, just as a failed query does, but
    // nothing is reported for it.
    if (word.toUcs4().size() > NoiseWordLength)
        return std::nullopt;
    return runSavedQuery(lib, FindCommonWordCode, QStringLiteral("qryCommonWordRSByWord"), {word});
}

bool insertCommonWord(Library &lib, const QString &word)
{
    if (!fitsNoiseWord(word))
        return false;
    // A failed store is reported inside and counts as false, the same as a word that was already
    // stored.
    return storeNoiseWord(lib, InsertCommonWordCode, word).value_or(false);
}

bool deleteCommonWord(Library &lib, const QString &word)
{
    // Removes every row that matches the word letter case aside, whatever spelling was stored.
    return runStatement(lib, DeleteCommonWordCode,
                        QStringLiteral("DELETE FROM tblCommonWord WHERE ")
                            + keyMatches(QStringLiteral("commonWord"), QStringLiteral("commonWordKey"),
                                         QStringLiteral("?1")),
                        {word});
}

bool addCommonWords(Library &lib, const QStringList &words)
{
    for (const QString &word : words) {
        // Blanks left at either end by the clean-up would keep the stored
        // word from ever matching the same word typed in the noise-words
        // dialog, and a word of blanks only is no word.
        const QString cleaned = text::trimBlanks(text::replacePunctuation(word));
        // A word that is skipped here does not stop the loop; only a failing store does.
        if (!fitsNoiseWord(cleaned))
            continue;
        if (!storeNoiseWord(lib, AddCommonWordsCode, cleaned))
            return false;
    }
    return true;
}

void loadCommonWords(Library &lib)
{
    const auto rs = openCommonWords(lib);
    if (!rs)
        return;
    // The column is looked up by name; when it is missing, the error is reported and
    // lib.commonWords is left as it was.
    const int field = rs->columnIndex(u"commonWord");
    if (field < 0) {
        lib.report(LoadCommonWordsCode, Error{0, QStringLiteral("The noise words have no field commonWord.")});
        return;
    }
    QStringList words;
    words.reserve(rs->rowCount());
    for (int row = 0; row < rs->rowCount(); ++row)
        words << rs->value(row, field).toString();
    // The list is replaced as a whole, and only after every row has been read.
    lib.commonWords = text::NoiseWordList(words);
}

} // namespace larkspan::datastore
