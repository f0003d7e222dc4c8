#include "searchcandidates.h"

#include "textindex.h"

#include <QStringList>

#include <vector>

namespace larkspan::datastore {

namespace {

// The procedures a condition may find, as the indexes tell them: every
// procedure, those whose code or whose class's declarations hold a query's
// sequences, or the intersection or union of such sets.
struct Candidates
{
    enum class Kind { Every, Code, Declarations, All, Any };
    Kind kind = Kind::Every;
    QString query;                  // Code and Declarations: the index query
    std::vector<Candidates> parts;  // All (intersection) and Any (union)

    static Candidates every() { return {}; }
    bool isEvery() const { return kind == Kind::Every; }
    bool isLeaf() const { return kind == Kind::Code || kind == Kind::Declarations; }
};

// Intersection (All) or union (Any) of two sets, flattened: a chain of one
// operator is one node however long it is, so that what is built from it
// does not nest deeper with every term.
Candidates combine(Candidates::Kind op, Candidates a, Candidates b)
{
    if (a.isEvery() || b.isEvery()) {
        if (op == Candidates::Kind::Any)
            return Candidates::every();
        return a.isEvery() ? b : a;
    }
    Candidates result{op, {}, {}};
    for (Candidates *side : {&a, &b}) {
        if (side->kind == op) {
            for (Candidates &part : side->parts)
                result.parts.push_back(std::move(part));
        } else {
            result.parts.push_back(std::move(*side));
        }
    }
    return result;
}

Candidates unite(Candidates a, Candidates b)
{
    return combine(Candidates::Kind::Any, std::move(a), std::move(b));
}

Candidates intersect(Candidates a, Candidates b)
{
    return combine(Candidates::Kind::All, std::move(a), std::move(b));
}

// Reads a condition's text back: it is made only of the fixed pieces
// SqlCondition writes (brackets, AND, OR, NOT and tests of the form
// "column LIKE ?"), so this small grammar covers it; anything else gives no
// filter, never a wrong one. NOT and any test the indexes cannot narrow
// stand for every procedure.
class CandidateReader
{
public:
    explicit CandidateReader(const SqlCondition &condition) : m_values(condition.values())
    {
        const QString &sql = condition.sql();
        for (qsizetype i = 0; i < sql.size();) {
            const QChar c = sql.at(i);
            if (c == u' ') {
                ++i;
            } else if (c == u'(' || c == u')') {
                m_words << QString(c);
                ++i;
            } else {
                qsizetype end = i;
                while (end < sql.size() && sql.at(end) != u' ' && sql.at(end) != u'(' && sql.at(end) != u')')
                    ++end;
                m_words << sql.mid(i, end - i);
                i = end;
            }
        }
    }

    std::optional<Candidates> read()
    {
        auto result = alternatives();
        if (!result || m_at != m_words.size() || m_value != m_values.size())
            return std::nullopt;
        return result;
    }

private:
    bool next(QLatin1StringView word)
    {
        if (m_at < m_words.size() && m_words.at(m_at).compare(word, Qt::CaseInsensitive) == 0) {
            ++m_at;
            return true;
        }
        return false;
    }

    // Operands joined by one operator, left to right.
    template <class Combine>
    std::optional<Candidates> chain(QLatin1StringView op, std::optional<Candidates> (CandidateReader::*operand)(),
                                    Combine combine)
    {
        auto left = (this->*operand)();
        while (left && next(op)) {
            auto right = (this->*operand)();
            if (!right)
                return std::nullopt;
            left = combine(std::move(*left), std::move(*right));
        }
        return left;
    }

    // OR binds weaker than AND, AND weaker than NOT, as in SQL.
    std::optional<Candidates> alternatives() { return chain(QLatin1StringView("OR"), &CandidateReader::both, unite); }
    std::optional<Candidates> both()
    {
        return chain(QLatin1StringView("AND"), &CandidateReader::single, intersect);
    }

    std::optional<Candidates> single()
    {
        // A run of NOTs is read in a loop: its length is no depth here.
        bool negated = false;
        while (next(QLatin1StringView("NOT")))
            negated = true;
        std::optional<Candidates> operand;
        if (next(QLatin1StringView("("))) {
            operand = alternatives();
            if (!operand || !next(QLatin1StringView(")")))
                return std::nullopt;
        } else {
            operand = test();
        }
        return negated && operand ? std::optional(Candidates::every()) : operand;
    }

    std::optional<Candidates> test()
    {
        if (m_at + 2 >= m_words.size() || m_words.at(m_at + 2) != QLatin1String("?")
            || m_words.at(m_at + 1).compare(QLatin1String("LIKE"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        const QString column = m_words.at(m_at);
        m_at += 3;
        if (m_value >= m_values.size())
            return std::nullopt;
        const QVariant value = m_values.at(m_value++);
        const auto query = trigramQuery(value.toString());
        if (!query)
            return Candidates::every();
        if (column == QLatin1String("cd.Code"))
            return Candidates{Candidates::Kind::Code, *query, {}};
        if (column == QLatin1String("cls.classDI"))
            return Candidates{Candidates::Kind::Declarations, *query, {}};
        return Candidates::every();
    }

    QStringList m_words;
    const Params &m_values;
    qsizetype m_at = 0;
    qsizetype m_value = 0;
};

// How deep a set may be nested in one index query, or in the statement
// where the two indexes meet; a part deeper than that stands for every
// procedure, which only lets more rows through to the exact test.
constexpr int MaxQueryDepth = 20;
constexpr int MaxSelectDepth = 4;
constexpr size_t MaxSelects = 64;

// The one kind of index a set reads (Code or Declarations), or Every when
// it reads both.
Candidates::Kind indexOf(const Candidates &c)
{
    if (c.isLeaf())
        return c.kind;
    Candidates::Kind kind = Candidates::Kind::Every;
    for (const Candidates &part : c.parts) {
        const Candidates::Kind k = indexOf(part);
        if (k == Candidates::Kind::Every || (kind != Candidates::Kind::Every && k != kind))
            return Candidates::Kind::Every;
        kind = k;
    }
    return kind;
}

// A set over one index as one query of that index: AND and OR of the
// parts' queries; nothing when it nests too deep.
std::optional<QString> indexQuery(const Candidates &c, int depth = 0)
{
    if (c.isLeaf())
        return QLatin1Char('(') + c.query + QLatin1Char(')');
    if (depth > MaxQueryDepth)
        return std::nullopt;
    QStringList parts;
    for (const Candidates &part : c.parts) {
        auto query = indexQuery(part, depth + 1);
        if (!query) {
            if (c.kind == Candidates::Kind::Any)
                return std::nullopt;   // every procedure
            continue;                  // an intersection just narrows less
        }
        parts << *query;
    }
    if (parts.isEmpty())
        return std::nullopt;
    return QLatin1Char('(') + parts.join(c.kind == Candidates::Kind::All ? QLatin1String(" AND ")
                                                                           : QLatin1String(" OR "))
           + QLatin1Char(')');
}

std::optional<CandidateSelect> indexSelect(Candidates::Kind index, const Candidates &c, UnseenRows unseen,
                                           const Slice *slice)
{
    const auto query = indexQuery(c);
    if (!query)
        return std::nullopt;
    const QString match = withUnseenRows(
        *query, index == Candidates::Kind::Code ? IndexedText::Code : IndexedText::ClassDI, unseen);
    // A slice's keys are read from the index as far as it has them.
    Params values{match};
    if (slice)
        values << slice->from << slice->to;
    if (index == Candidates::Kind::Code)
        return CandidateSelect{QStringLiteral("SELECT rowid FROM tblTrigramCode WHERE tblTrigramCode MATCH ?")
                                   + (slice ? QStringLiteral(" AND rowid BETWEEN ? AND ?") : QString()),
                               values, false, true};
    return CandidateSelect{QStringLiteral("SELECT codeID FROM tblCode WHERE classID IN (SELECT rowid FROM "
                                          "tblTrigramClassDI WHERE tblTrigramClassDI MATCH ?)")
                               + (slice ? QStringLiteral(" AND codeID BETWEEN ? AND ?") : QString()),
                           values};
}

// The set as one SELECT: what reads one index is one query of it; where
// the indexes meet, the parts of each index are gathered into one query
// and the rest joined by one flat UNION or INTERSECT. Nothing: every
// procedure.
std::optional<CandidateSelect> candidateSelect(const Candidates &c, UnseenRows unseen, const Slice *slice,
                                               int depth = 0)
{
    if (c.isEvery())
        return std::nullopt;
    if (const Candidates::Kind index = indexOf(c); index != Candidates::Kind::Every)
        return indexSelect(index, c, unseen, slice);
    if (depth >= MaxSelectDepth)
        return std::nullopt;
    const bool any = c.kind == Candidates::Kind::Any;
    std::vector<CandidateSelect> selects;
    for (const Candidates::Kind index : {Candidates::Kind::Code, Candidates::Kind::Declarations}) {
        Candidates gathered{c.kind, {}, {}};
        for (const Candidates &part : c.parts) {
            if (indexOf(part) == index)
                gathered.parts.push_back(part);
        }
        if (gathered.parts.empty())
            continue;
        auto select = indexSelect(index, gathered, unseen, slice);
        if (!select && any)
            return std::nullopt;
        if (select)
            selects.push_back(std::move(*select));
    }
    for (const Candidates &part : c.parts) {
        if (indexOf(part) != Candidates::Kind::Every)
            continue;
        auto select = candidateSelect(part, unseen, slice, depth + 1);
        if (!select && any)
            return std::nullopt;
        if (select)
            selects.push_back(std::move(*select));
    }
    if (selects.empty() || selects.size() > MaxSelects)
        return std::nullopt;
    if (selects.size() == 1)
        return selects.front();
    CandidateSelect result{{}, {}, true};
    for (const CandidateSelect &select : selects) {
        if (!result.sql.isEmpty())
            result.sql += any ? QLatin1String(" UNION ") : QLatin1String(" INTERSECT ");
        result.sql += select.compound ? QStringLiteral("SELECT * FROM (") + select.sql + QLatin1Char(')')
                                      : select.sql;
        result.values += select.values;
    }
    return result;
}

} // namespace

std::optional<CandidateSelect> candidatesOf(const SqlCondition &condition, TextFilter filter, UnseenRows unseen,
                                            const Slice *slice)
{
    if (filter != TextFilter::Trigrams)
        return std::nullopt;
    const auto candidates = CandidateReader(condition).read();
    if (!candidates)
        return std::nullopt;
    return candidateSelect(*candidates, unseen, slice);
}

} // namespace larkspan::datastore
