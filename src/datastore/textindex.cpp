#include "textindex.h"

#include "textmatch.h"
#include "text/utf8text.h"
#include "trigramfold.h"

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

// What the index reads of a text. The trigram tokenizer stops at a NUL, so
// it cannot see the whole of a text that holds one: such a text is handed
// over behind a mark, three U+FFFD, which every query of an index that
// holds the mark lets through (withUnseenRows, unseenRows), so that the row
// always stays a candidate. No query holds U+FFFD otherwise (FoldCheck), so
// the mark matches nothing wrongly.
// The same expression feeds inserts and deletes, as a contentless index
// needs.
constexpr QLatin1StringView UnseenMark("char(65533, 65533, 65533)");

QString indexedText(const QString &column)
{
    return QStringLiteral("CASE WHEN instr(%1, char(0)) > 0 THEN %2 || %1 ELSE %1 END").arg(column, UnseenMark);
}

// Texts a row adds to or takes out of the index; NULL texts are left out.
QString addRow(const Indexed &x, QLatin1StringView row)
{
    return QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT %3.%4, %5 WHERE %3.%2 IS NOT NULL;")
        .arg(x.index, x.column, row, x.key, indexedText(row + QLatin1Char('.') + x.column));
}

QString takeRow(const Indexed &x, QLatin1StringView row)
{
    return QStringLiteral("INSERT INTO %1 (%1, rowid, %2) SELECT 'delete', %3.%4, %5 WHERE %3.%2 IS NOT NULL;")
        .arg(x.index, x.column, row, x.key, indexedText(row + QLatin1Char('.') + x.column));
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
    const QString sql = QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT %3, %5 FROM %4 WHERE %3 > ?1 AND %3 <= ?2 "
                                       "AND %2 IS NOT NULL")
                            .arg(x.index, x.column, x.key, x.table, indexedText(x.column));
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

class FoldCheck
{
public:
    FoldCheck()
    {
        auto unsafe = builtUnsafeFoldCharacters();
        if (!unsafe)
            unsafe = computeUnsafeFoldCharacters();
        m_ok = unsafe.has_value();
        if (unsafe)
            m_unsafe = std::move(*unsafe);
    }
    bool ok() const { return m_ok; }
    bool safe(char32_t c) const { return !std::binary_search(m_unsafe.begin(), m_unsafe.end(), c); }

private:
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
    QString text = text::textFromUcs4(sequence.data(), static_cast<qsizetype>(sequence.size()));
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
    if (!found || found->value(0, 0).toInt() != names.size())
        return false;
    // Triggers of an older build hand every text over as it is, so that a
    // row with a NUL could drop out of a search: such indexes are built again.
    auto current = db.query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (%1) "
                                           "AND instr(sql, ?) > 0")
                                .arg(placeholders),
                            params << QString(UnseenMark));
    return current && current->value(0, 0).toInt() == names.size() - qsizetype(std::size(Indexes));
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

UnseenRows unseenRows(Connection &db)
{
    // One read for all indexes: a lookup of the mark in each.
    static const QString sql = [] {
        QStringList held;
        for (const Indexed &x : Indexes)
            held << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %1 MATCH '\"' || %2 || '\"')")
                        .arg(x.index, UnseenMark);
        return QStringLiteral("SELECT ") + held.join(QLatin1String(", "));
    }();
    const auto held = db.lastingQuery(sql);
    if (!held || held->rowCount() != 1)
        return UnseenRows::everywhere();
    UnseenRows unseen = UnseenRows::nowhere();
    for (int i = 0; i < int(std::size(Indexes)); ++i) {
        if (held->value(0, i).toLongLong() != 0)
            unseen.add(Indexes[i].text);
    }
    return unseen;
}

QString withUnseenRows(const QString &query, IndexedText text, UnseenRows unseen)
{
    if (!unseen.in(text))
        return query;
    return QStringLiteral("(") + query + QStringLiteral(") OR \"\uFFFD\uFFFD\uFFFD\"");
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
