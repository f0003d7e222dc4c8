#include "sqlfunctions.h"

#include "connection.h"
#include "textmatch.h"
#include "text/utf8text.h"

#include <QList>

#include <sqlite3.h>

#include <memory>
#include <optional>

namespace larkspan::datastore {

namespace {

void dropPattern(void *pattern)
{
    delete static_cast<LikePattern *>(pattern);
}

// The one character of an ESCAPE clause, or nothing when it is not one.
std::optional<char32_t> escapeCharacter(sqlite3_value *value)
{
    const QString e = text::textFromUtf8(
        QByteArrayView(reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value)));
    const QList<uint> characters = e.toUcs4();
    if (characters.size() != 1)
        return std::nullopt;
    return static_cast<char32_t>(characters.at(0));
}

} // namespace

int collateIgnoringCase(void *, int aLength, const void *a, int bLength, const void *b)
{
    return compareIgnoringCaseUtf8(static_cast<const char *>(a), aLength, static_cast<const char *>(b), bLength);
}

void likeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // like(pattern, text [, escape]); NULL in, NULL out, as SQL has it.
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    const auto *pattern = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int patternLength = sqlite3_value_bytes(argv[0]);
    if (patternLength > LikePatternLimit) {
        const QByteArray message = likePatternTooLongText().toUtf8();
        sqlite3_result_error(context, message.constData(), static_cast<int>(message.size()));
        return;
    }
    char32_t escape = 0;
    if (argc == 3) {
        const auto e = escapeCharacter(argv[2]);
        if (!e) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = *e;
    }
    // The pattern is parsed once per statement while it stays the same
    // (SQLite keeps it with the pattern's value), not once per row.
    const auto *cached = static_cast<const LikePattern *>(sqlite3_get_auxdata(context, 0));
    std::unique_ptr<LikePattern> fresh;
    if (!cached || cached->escape() != escape)
        fresh = std::make_unique<LikePattern>(pattern ? pattern : "", patternLength, escape);
    const LikePattern &parsed = fresh ? *fresh : *cached;
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const bool matched = parsed.matches(text ? text : "", sqlite3_value_bytes(argv[1]));
    if (fresh)
        sqlite3_set_auxdata(context, 0, fresh.release(), dropPattern);
    sqlite3_result_int(context, matched ? 1 : 0);
}

void foldFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QByteArray folded =
        text::textFromUtf8(QByteArrayView(text, sqlite3_value_bytes(argv[0]))).toCaseFolded().toUtf8();
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// Keeps every statement inside the library file; see Connection::Authority.
int authorize(void *data, int action, const char *first, const char *, const char *, const char *)
{
    const auto *authority = static_cast<const Connection::Authority *>(data);
    if (action == SQLITE_ATTACH) {
        // VACUUM attaches a scratch database without a file name; VACUUM
        // INTO attaches the copy it writes. No text of the file attaches.
        const bool scratch = first && first[0] == '\0';
        const bool copy = first && !authority->copyTarget.isEmpty() && authority->copyTarget == first;
        return (scratch || copy) && !authority->readOnly ? SQLITE_OK : SQLITE_DENY;
    }
    if (action == SQLITE_DETACH)
        return SQLITE_DENY;
    if (!authority->readOnly)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

} // namespace larkspan::datastore
