/*
 * Turns free text or typed keyword text into a keyword row with its linked search words, each
 * operation inside one WriteUnit so that a failure leaves nothing behind. createKeywords and the
 * import functions go through storeKeywordText, which splits at blanks and links with
 * linkNewKeywordWords. saveSearchWords splits at a given separator and links piece by piece with
 * linkSearchWord. IndexWordsAfterCommit swaps the library's index hooks for collectors while a
 * unit is open, and hands the collected words on only in flush after the commit.
 */
#include "keywordtexts.h"

#include "keywords.h"
#include "text/texttrim.h"
#include "text/wordfilters.h"
#include "writeunit.h"

namespace larkspan::datastore {

namespace {

constexpr int AddImportKeywordsCode = 10717;
constexpr int CreateKeywordsCode = 10719;
constexpr int SaveSearchWordsCode = 10720;
// The keywords dialog's save (saveKeywords), which makes such a row.
constexpr int InsertKeywordTextCode = 10410;

constexpr int BlankSeparatorID = 1;

// The keyword row of one item with its search words, in one unit; 0 when the
// text leaves no word or a write failed.
int storeKeywordText(Library &lib, int code, const QString &keyword)
{
    // An empty text stores nothing and answers 0, as when no word survives.
    if (keyword.isEmpty())
        return 0;
    // Made before the unit so it outlives it: the unit ends first, and words it produced are
    // dropped unless flush ran after the commit.
    IndexWordsAfterCommit indexWords(lib);
    WriteUnit unit(lib, code);
    if (!unit)
        return 0;
    const int keywordID = insertKeyword(lib, keyword, BlankSeparatorID);
    // Runs of blanks give empty pieces, which are linked as linkSearchWord would link them, that
    // is, not at all.
    if (keywordID == 0 || !linkNewKeywordWords(lib, keywordID, keyword.split(u' ')) || !unit.commit())
        return 0;
    indexWords.flush();
    return keywordID;
}

} // namespace

int createKeywords(Library &lib, const QString &text)
{
    return storeKeywordText(lib, CreateKeywordsCode, text::buildKeywordText(text, lib.commonWords));
}

void addImportKeywords(Library &lib, const QString &text, int &keywordID)
{
    addImportKeywordText(lib, importKeywordText(lib, text), keywordID);
}

QString importKeywordText(const Library &lib, const QString &text)
{
    return text::trimAll(text::buildKeywordText(text, lib.commonWords));
}

void addImportKeywordText(Library &lib, const QString &keyword, int &keywordID)
{
    // keywordID is written only for a stored row; on 0 it keeps the caller's value.
    if (const int stored = storeKeywordText(lib, AddImportKeywordsCode, keyword); stored != 0)
        keywordID = stored;
}

int insertKeywordText(Library &lib, const QString &text, int separatorID, const QString &separator)
{
    WriteUnit unit(lib, InsertKeywordTextCode);
    if (!unit)
        return 0;
    const int keywordID = insertKeyword(lib, text, separatorID);
    if (keywordID == 0 || !saveSearchWords(lib, keywordID, text, separator) || !unit.commit())
        return 0;
    return keywordID;
}

bool saveSearchWords(Library &lib, int keywordID, const QString &text, const QString &separator)
{
    if (keywordID <= 0)
        return false;
    // With an empty separator, from would never advance and the loop would not end, so a blank
    // takes its place.
    const QString sep = separator.isEmpty() ? QStringLiteral(" ") : separator;
    IndexWordsAfterCommit indexWords(lib);
    WriteUnit unit(lib, SaveSearchWordsCode);
    if (!unit)
        return false;
    // Positions are full-width, so keyword texts of any length are walked;
    // each step moves past the whole separator.
    qsizetype from = 0;
    // Using <= reads the piece after a trailing separator: for "a " the pieces are "a" and then an
    // empty one, which is skipped, and from reaches 3 and stops.
    while (from <= text.size()) {
        qsizetype found = text.indexOf(sep, from, Qt::CaseSensitive);
        if (found < 0)
            found = text.size();
        const QString piece = text.mid(from, found - from);
        if (fitsSearchWord(piece) && !linkSearchWord(lib, piece, keywordID))
            return false;
        from = found + sep.size();
    }
    if (!unit.commit())
        return false;
    indexWords.flush();
    return true;
}

IndexWordsAfterCommit::IndexWordsAfterCommit(Library &lib)
    : m_lib(lib), m_hook(std::move(lib.indexWordAdded)), m_manyHook(std::move(lib.indexWordsAdded))
{
    // The collectors capture this; the object cannot be copied or moved, so they stay valid until
    // the hooks go back.
    m_lib.indexWordAdded = [this](const QString &word) { m_words << word; };
    m_lib.indexWordsAdded = [this](const QStringList &words) { m_words << words; };
}

IndexWordsAfterCommit::~IndexWordsAfterCommit()
{
    // Without flush, the held words are dropped here along with the object.
    if (!m_restored) {
        m_lib.indexWordAdded = std::move(m_hook);
        m_lib.indexWordsAdded = std::move(m_manyHook);
    }
}

void IndexWordsAfterCommit::flush()
{
    // The hooks go back before the announcement, so the words reach an enclosing guard's
    // collectors or the library's own hooks.
    m_lib.indexWordAdded = std::move(m_hook);
    m_lib.indexWordsAdded = std::move(m_manyHook);
    m_restored = true;
    announceIndexWords(m_lib, m_words);
    m_words.clear();
}

} // namespace larkspan::datastore
