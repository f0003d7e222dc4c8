#include "textindex.h"

#include "textmatch.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace larkspan::datastore {

namespace {

struct Indexed
{
    IndexedText text;
    QLatin1StringView index;     // the FTS5 table
    QLatin1StringView table;     // the table whose text it indexes
    QLatin1StringView key;       // that table's key, the index's rowid
    QLatin1StringView column;    // the text
};

constexpr Indexed Indexes[] = {
    {IndexedText::Code, QLatin1StringView("tblTrigramCode"), QLatin1StringView("tblCode"),
     QLatin1StringView("codeID"), QLatin1StringView("code")},
    {IndexedText::CodeComment, QLatin1StringView("tblTrigramCodeComment"), QLatin1StringView("tblCode"),
     QLatin1StringView("codeID"), QLatin1StringView("codeComment")},
    {IndexedText::ClassDI, QLatin1StringView("tblTrigramClassDI"), QLatin1StringView("tblClass"),
     QLatin1StringView("classID"), QLatin1StringView("classDI")},
    {IndexedText::ClassComment, QLatin1StringView("tblTrigramClassComment"), QLatin1StringView("tblClass"),
     QLatin1StringView("classID"), QLatin1StringView("classComment")},
    {IndexedText::AppComment, QLatin1StringView("tblTrigramAppComment"), QLatin1StringView("tblApplication"),
     QLatin1StringView("appID"), QLatin1StringView("appComment")},
};

// Rows per statement while an index is filled from its table.
constexpr int FillSlice = 2000;
// A long pattern gives many sequences; a spread of this many filters about
// as well as all of them and keeps the query small.
constexpr size_t MaxSequences = 16;

QString triggerName(const Indexed &x, QLatin1StringView event)
{
    return QStringLiteral("trg") + x.index.sliced(3) + event;
}

// Texts a row adds to or takes out of the index; NULL texts are left out.
QString addRow(const Indexed &x, QLatin1StringView row)
{
    return QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT %3.%4, %3.%2 WHERE %3.%2 IS NOT NULL;")
        .arg(x.index, x.column, row, x.key);
}

QString takeRow(const Indexed &x, QLatin1StringView row)
{
    return QStringLiteral("INSERT INTO %1 (%1, rowid, %2) SELECT 'delete', %3.%4, %3.%2 WHERE %3.%2 IS NOT NULL;")
        .arg(x.index, x.column, row, x.key);
}

QStringList objectNames()
{
    QStringList names;
    for (const Indexed &x : Indexes) {
        names << QString(x.index);
        for (const auto event : {QLatin1StringView("Insert"), QLatin1StringView("Delete"), QLatin1StringView("Update")})
            names << triggerName(x, event);
    }
    return names;
}

// Fills one index from its table in slices, moving `done` on by the rows read.
Result<void> fill(Connection &db, const Indexed &x, qint64 &done, qint64 total,
                  const std::function<void(int)> &progress)
{
    // The key of the slice's last row first, then the rows up to it.
    const QString last = QStringLiteral("SELECT max(%1) FROM (SELECT %1 FROM %2 WHERE %1 > ?1 AND %3 IS NOT NULL "
                                        "ORDER BY %1 LIMIT %4)")
                             .arg(x.key, x.table, x.column)
                             .arg(FillSlice);
    const QString sql = QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT %3, %2 FROM %4 WHERE %3 > ?1 AND %3 <= ?2 "
                                       "AND %2 IS NOT NULL")
                            .arg(x.index, x.column, x.key, x.table);
    for (qint64 after = std::numeric_limits<qint64>::min();;) {
        auto end = db.query(last, {after});
        if (!end)
            return end.error();
        if (end->value(0, 0).isNull())
            return {};
        const qint64 through = end->value(0, 0).toLongLong();
        if (auto r = db.execute(sql, {after, through}); !r)
            return r.error();
        after = through;
        done += FillSlice;
        if (progress && total > 0)
            progress(static_cast<int>(std::min<qint64>(100, done * 100 / total)));
    }
}

// ---- how the index folds letter case ----------------------------------------

// The characters c for which some character X with the matcher's fold(X) = c
// is folded by the trigram tokenizer to another character than c is: a
// sequence holding c could miss a text the LIKE matches, so c never goes
// into a query. Found once by running the tokenizer itself over every
// character.
class FoldCheck
{
public:
    FoldCheck() { m_ok = compute(); }
    bool ok() const { return m_ok; }
    bool safe(char32_t c) const { return !std::binary_search(m_unsafe.begin(), m_unsafe.end(), c); }

private:
    static constexpr char32_t Last = 0x10FFFF;

    static bool surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

    struct Scan
    {
        const std::string *input = nullptr;
        std::vector<char32_t> *folded = nullptr;
    };

    // One character of well-formed UTF-8 (what the tokenizer reads and writes here).
    static char32_t decodeAt(const char *s, size_t n, size_t at)
    {
        const auto *b = reinterpret_cast<const unsigned char *>(s) + at;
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

    static int token(void *context, int, const char *token, int length, int start, int)
    {
        auto *scan = static_cast<Scan *>(context);
        const char32_t input = decodeAt(scan->input->data(), scan->input->size(), static_cast<size_t>(start));
        const char32_t output = decodeAt(token, static_cast<size_t>(length), 0);
        if (input <= Last)
            (*scan->folded)[input] = output;
        return SQLITE_OK;
    }

    bool compute()
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            return false;
        }
        const bool done = tokenizeAll(db);
        sqlite3_close_v2(db);
        return done;
    }

    bool tokenizeAll(sqlite3 *db)
    {
        fts5_api *api = nullptr;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) != SQLITE_OK)
            return false;
        sqlite3_bind_pointer(st, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(st);
        sqlite3_finalize(st);
        if (!api || api->iVersion < 2)
            return false;
        void *user = nullptr;
        fts5_tokenizer tokenizer{};
        if (api->xFindTokenizer(api, "trigram", &user, &tokenizer) != SQLITE_OK)
            return false;
        Fts5Tokenizer *instance = nullptr;
        if (tokenizer.xCreate(user, nullptr, 0, &instance) != SQLITE_OK)
            return false;

        // Every character once, then two more so the last one starts a sequence too.
        std::string input;
        input.reserve(4 * (Last + 1));
        for (char32_t c = 1; c <= Last; ++c) {
            if (!surrogate(c))
                appendUtf8(input, c);
        }
        input += "aa";
        std::vector<char32_t> folded(Last + 1, 0);
        Scan scan{&input, &folded};
        const int rc = tokenizer.xTokenize(instance, &scan, FTS5_TOKENIZE_DOCUMENT, input.data(),
                                           static_cast<int>(input.size()), token);
        tokenizer.xDelete(instance);
        if (rc != SQLITE_OK)
            return false;

        std::set<char32_t> unsafe{0, 0xFFFD};
        for (char32_t x = 1; x <= Last; ++x) {
            if (surrogate(x))
                continue;
            const char32_t c = foldedCharacter(x);
            if (folded[x] == 0 || c > Last || folded[c] == 0 || folded[x] != folded[c])
                unsafe.insert(c);
        }
        m_unsafe.assign(unsafe.begin(), unsafe.end());
        return true;
    }

    bool m_ok = false;
    std::vector<char32_t> m_unsafe;   // sorted
};

const FoldCheck &foldCheck()
{
    static const FoldCheck check;
    return check;
}

QString quoted(const std::u32string &sequence)
{
    QString text = QString::fromUcs4(sequence.data(), static_cast<qsizetype>(sequence.size()));
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QString textIndexName(IndexedText text)
{
    for (const Indexed &x : Indexes) {
        if (x.text == text)
            return QString(x.index);
    }
    return {};
}

bool textIndexesPresent(Connection &db)
{
    const QStringList names = objectNames();
    QString placeholders;
    for (qsizetype i = 0; i < names.size(); ++i)
        placeholders += i ? QStringLiteral(", ?") : QStringLiteral("?");
    Params params;
    for (const QString &name : names)
        params << name;
    auto found = db.query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN (%1)").arg(placeholders),
                          params);
    return found && found->value(0, 0).toInt() == names.size();
}

Result<void> buildTextIndexes(Connection &db, const std::function<void(int)> &progress)
{
    Transaction unit(db);
    if (!unit.begun())
        return unit.begun().error();
    qint64 total = 0;
    for (const Indexed &x : Indexes) {
        auto rows = db.query(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS NOT NULL").arg(x.table, x.column));
        if (!rows)
            return rows.error();
        total += rows->value(0, 0).toLongLong();
    }
    if (progress)
        progress(0);
    qint64 done = 0;
    for (const Indexed &x : Indexes) {
        QString script;
        for (const auto event : {QLatin1StringView("Insert"), QLatin1StringView("Delete"), QLatin1StringView("Update")})
            script += QStringLiteral("DROP TRIGGER IF EXISTS %1;").arg(triggerName(x, event));
        script += QStringLiteral("DROP TABLE IF EXISTS %1;").arg(x.index);
        // No copy of the text, no sizes, no positions: which rows hold a
        // sequence is all a filter needs.
        script += QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='', columnsize=0, detail=none, "
                                 "tokenize='trigram');")
                      .arg(x.index, x.column);
        if (auto r = db.executeScript(script); !r)
            return r.error();
        if (auto r = fill(db, x, done, total, progress); !r)
            return r.error();
        const QString triggers =
            QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END;"
                           "CREATE TRIGGER %4 AFTER DELETE ON %2 BEGIN %5 END;"
                           "CREATE TRIGGER %6 AFTER UPDATE OF %7, %8 ON %2 BEGIN %5 %3 END;")
                .arg(triggerName(x, QLatin1StringView("Insert")), x.table, addRow(x, QLatin1StringView("new")),
                     triggerName(x, QLatin1StringView("Delete")), takeRow(x, QLatin1StringView("old")),
                     triggerName(x, QLatin1StringView("Update")), x.key, x.column);
        if (auto r = db.executeScript(triggers); !r)
            return r.error();
    }
    if (auto r = unit.commit(); !r)
        return r.error();
    if (progress)
        progress(100);
    return {};
}

std::optional<QString> trigramQuery(QStringView likePattern)
{
    const FoldCheck &check = foldCheck();
    if (!check.ok())
        return std::nullopt;
    std::vector<std::u32string> sequences;
    for (const std::u32string &stretch : likeLiteralStretches(likePattern)) {
        size_t start = 0;
        for (size_t i = 0; i <= stretch.size(); ++i) {
            if (i < stretch.size() && check.safe(stretch[i]))
                continue;
            for (size_t s = start; s + 3 <= i; ++s)
                sequences.push_back(stretch.substr(s, 3));
            start = i + 1;
        }
    }
    std::sort(sequences.begin(), sequences.end());
    sequences.erase(std::unique(sequences.begin(), sequences.end()), sequences.end());
    if (sequences.empty())
        return std::nullopt;
    QStringList terms;
    const size_t n = sequences.size();
    const size_t take = std::min(n, MaxSequences);
    for (size_t k = 0; k < take; ++k)
        terms << quoted(sequences[take == 1 ? 0 : k * (n - 1) / (take - 1)]);
    return terms.join(QLatin1String(" AND "));
}

} // namespace larkspan::datastore
