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

// The query as a search puts it to an index: `query` (trigramQuery, or AND
// and OR of several), or a row whose text the index cannot see whole (a
// text holding NUL, where the tokenizer stops reading).
QString withUnseenRows(const QString &query);

} // namespace larkspan::datastore
