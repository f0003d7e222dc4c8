#pragma once

#include "connection.h"
#include "result.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace larkspan::datastore {

// Trigram indexes over the long texts the code and comment searches look
// into: procedure code and comments, class declarations and comments,
// application comments. Each is an FTS5 table without content of its own
// (only which rows hold which three-character sequences), kept in step with
// its table by triggers, so that every writer, in its own transaction,
// keeps it right: this program, an older build, the sqlite3 shell.
//
// A search uses an index only as a filter in front of its exact LIKE: the
// filter may let through rows the LIKE then drops, never the other way.
enum class IndexedText { Code, CodeComment, ClassDI, ClassComment, AppComment };

// The FTS5 table that indexes the text, e.g. tblTrigramCode.
QString textIndexName(IndexedText text);

// True when every index and trigger is in the file.
bool textIndexesPresent(Connection &db);

// Drops what is left of the indexes and builds them all from the stored
// texts in one unit: all or nothing. `progress` gets 0 to 100 as the build
// goes on.
Result<void> buildTextIndexes(Connection &db, const std::function<void(int percent)> &progress = {});

// The FTS5 query (for MATCH, as a bound value) that every text the LIKE
// pattern matches also matches: the three-character sequences the pattern's
// plain stretches hold. Nothing when the pattern holds no stretch of three
// characters the index folds exactly as the LIKE does; the search then
// reads every text.
std::optional<QString> trigramQuery(QStringView likePattern);

// The indexes that may hold a row whose text they cannot see whole (a text
// holding NUL, where the tokenizer stops reading). Such rows stay
// candidates of every query of their index; an index without one is spared
// the extra term, which every query of it pays for.
class UnseenRows
{
public:
    // What a search assumes when it cannot tell.
    static UnseenRows everywhere() { return UnseenRows(AllIndexes); }
    static UnseenRows nowhere() { return UnseenRows(0); }
    bool in(IndexedText text) const { return m_indexes & bit(text); }
    void add(IndexedText text) { m_indexes |= bit(text); }
    bool operator==(const UnseenRows &) const = default;

private:
    // A bit for each IndexedText, AppComment the last.
    static constexpr unsigned AllIndexes = (2u << static_cast<unsigned>(IndexedText::AppComment)) - 1;
    explicit UnseenRows(unsigned indexes) : m_indexes(indexes) {}
    static unsigned bit(IndexedText text) { return 1u << static_cast<unsigned>(text); }
    unsigned m_indexes;
};

// The indexes that hold such a row as `db` sees the library now, its own
// uncommitted writes included; everywhere when the indexes cannot tell.
// The indexes are asked again only after the library changed. A search
// asks inside the ReadUnit it then reads in, so that a row another program
// writes in between is never left out.
UnseenRows unseenRows(Connection &db);

// The query as a search puts it to the index `text`: `query` (trigramQuery,
// or AND and OR of several), or, where `unseen` holds the index, a row whose
// text the index cannot see whole.
QString withUnseenRows(const QString &query, IndexedText text, UnseenRows unseen);

} // namespace larkspan::datastore
