/*
 * Works out which characters the matcher's case folding cannot be relied on for when it is
 * compared with SQLite's trigram tokenizer. Every non-surrogate code point is fed through that
 * tokenizer in a fresh in-memory database, and the first output character for each one is
 * recorded. A folded character is marked unsafe when either its output or the original's is
 * missing, or when the two differ. builtUnsafeFoldCharacters returns the list compiled into the
 * build instead, but only when the running SQLite source id and Qt version equal the recorded
 * ones.
 */
#include "trigramfold.h"

#include "textmatch.h"

#include <QtGlobal>

#include <sqlite3.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#ifdef LARKSPAN_FOLD_TABLE
#include "trigramfold_table.h"
#endif

namespace larkspan::datastore {

namespace {

constexpr char32_t Last = 0x10FFFF;

bool surrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

struct Scan
{
    const std::string *input = nullptr;
    std::vector<char32_t> *folded = nullptr;
};

// One character of well-formed UTF-8 (what the tokenizer reads and writes here).
char32_t decodeAt(const char *s, size_t n, size_t at)
{
    const auto *b = reinterpret_cast<const unsigned char *>(s) + at;
    // Only the lead byte is examined to find the sequence length; when the sequence does not fit
    // in the remaining bytes, the answer is 0.
    const size_t left = n - at;
    if (left >= 1 && b[0] < 0x80)
        return b[0];
    if (left >= 2 && (b[0] & 0xE0) == 0xC0)
        return char32_t(b[0] & 0x1F) << 6 | (b[1] & 0x3F);
    if (left >= 3 && (b[0] & 0xF0) == 0xE0)
        return char32_t(b[0] & 0x0F) << 12 | char32_t(b[1] & 0x3F) << 6 | (b[2] & 0x3F);
    if (left >= 4 && (b[0] & 0xF8) == 0xF0)
        return char32_t(b[0] & 0x07) << 18 | char32_t(b[1] & 0x3F) << 12 | char32_t(b[2] & 0x3F) << 6
               | (b[3] & 0x3F);
    return 0;
}

int token(void *context, int, const char *token, int length, int start, int)
{
    auto *scan = static_cast<Scan *>(context);
    // The token's start offset points into the input, so the character that begins this trigram is
    // paired with the first character of the tokenizer's output for it.
    const char32_t input = decodeAt(scan->input->data(), scan->input->size(), static_cast<size_t>(start));
    const char32_t output = decodeAt(token, static_cast<size_t>(length), 0);
    // Checking input <= Last keeps the write inside the table, which has Last + 1 entries.
    if (input <= Last)
        (*scan->folded)[input] = output;
    return SQLITE_OK;
}

std::optional<std::vector<char32_t>> tokenizeAll(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *st = nullptr;
    // Selecting fts5(?1), with a pointer bound under the type fts5_api_ptr, is SQLite's way of
    // handing out the FTS5 API.
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) != SQLITE_OK)
        return std::nullopt;
    sqlite3_bind_pointer(st, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(st);
    sqlite3_finalize(st);
    if (!api || api->iVersion < 2)
        return std::nullopt;
    void *user = nullptr;
    fts5_tokenizer tokenizer{};
    if (api->xFindTokenizer(api, "trigram", &user, &tokenizer) != SQLITE_OK)
        return std::nullopt;
    Fts5Tokenizer *instance = nullptr;
    if (tokenizer.xCreate(user, nullptr, 0, &instance) != SQLITE_OK)
        return std::nullopt;

    // Every character once, then two more so the last one starts a sequence too.
    std::string input;
    // At most four bytes per character, so the whole string is built without reallocating.
    input.reserve(4 * (Last + 1));
    for (char32_t c = 1; c <= Last; ++c) {
        if (!surrogate(c))
            appendUtf8(input, c);
    }
    input += "aa";
    // Indexed by code point; 0 marks a character for which the tokenizer reported nothing.
    std::vector<char32_t> folded(Last + 1, 0);
    Scan scan{&input, &folded};
    const int rc = tokenizer.xTokenize(instance, &scan, FTS5_TOKENIZE_DOCUMENT, input.data(),
                                       static_cast<int>(input.size()), token);
    tokenizer.xDelete(instance);
    if (rc != SQLITE_OK)
        return std::nullopt;

    // NUL ends the tokenizer's reading, and the index is handed U+FFFD in
    // its place: neither may stand in a query.
    std::set<char32_t> unsafe{0, 0xFFFD};
    for (char32_t x = 1; x <= Last; ++x) {
        if (surrogate(x))
            continue;
        const char32_t c = foldedCharacter(x);
        // Example: if x is 'A' and foldedCharacter gives 'a', then 'a' is unsafe unless the
        // tokenizer gave both 'A' and 'a' the same nonzero output.
        if (folded[x] == 0 || c > Last || folded[c] == 0 || folded[x] != folded[c])
            unsafe.insert(c);
    }
    // The set makes the list sorted and free of duplicates.
    return std::vector<char32_t>(unsafe.begin(), unsafe.end());
}

} // namespace

std::optional<std::vector<char32_t>> computeUnsafeFoldCharacters()
{
    sqlite3 *db = nullptr;
    // sqlite3_open_v2 can return a handle even when it fails, so the handle is closed on this path
    // too.
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return std::nullopt;
    }
    auto unsafe = tokenizeAll(db);
    sqlite3_close_v2(db);
    return unsafe;
}

std::optional<std::vector<char32_t>> builtUnsafeFoldCharacters()
{
#ifdef LARKSPAN_FOLD_TABLE
    // When the table was made against a different SQLite source or Qt version, it is not used, and
    // the caller gets nullopt.
    if (std::strcmp(sqlite3_sourceid(), foldtable::SqliteSourceId) != 0
        || std::strcmp(qVersion(), foldtable::QtVersion) != 0)
        return std::nullopt;
    return std::vector<char32_t>(std::begin(foldtable::Unsafe), std::end(foldtable::Unsafe));
#else
    return std::nullopt;
#endif
}

} // namespace larkspan::datastore
