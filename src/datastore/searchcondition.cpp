#include "searchcondition.h"

#include "namekeys.h"
#include "textmatch.h"

namespace larkspan::datastore {

SearchField SearchField::joinedSearchWord(int part)
{
    return SearchField(SearchColumn::SearchWord, part < 0 ? 0 : part);
}

SearchField SearchField::keywordRowWord()
{
    return SearchField(SearchColumn::SearchWord, KeywordRowWord);
}

QString SearchField::sql() const
{
    if (m_part == KeywordRowWord)
        return QStringLiteral("lw.searchWord");
    switch (m_column) {
    case SearchColumn::Code: return QStringLiteral("cd.Code");
    case SearchColumn::ClassDI: return QStringLiteral("cls.classDI");
    case SearchColumn::SearchWord:
        return m_part < 0 ? QStringLiteral("sw.searchWord")
                          : QStringLiteral("sw%1.searchWord").arg(m_part);
    case SearchColumn::Keyword: return QStringLiteral("k.keyword");
    case SearchColumn::AuthorFName: return QStringLiteral("au.authorFName");
    case SearchColumn::AuthorMName: return QStringLiteral("au.authorMName");
    case SearchColumn::AuthorLName: return QStringLiteral("au.authorLName");
    }
    return {};
}

SqlCondition SqlCondition::equals(SearchField field, const QString &value)
{
    const QString column = field.sql();
    switch (field.column()) {
    case SearchColumn::Code:
    case SearchColumn::ClassDI:
    case SearchColumn::Keyword:
        // Long texts have no stored key beside them: the text itself is
        // compared, every letter's case ignored.
        return SqlCondition(column + QStringLiteral(" = ? COLLATE UNOCASE"), {value});
    default:
        break;
    }
    // Names and words have a stored key beside them, the folded text, with
    // an index: comparing the keys is comparing the texts with every
    // letter's case ignored (the UNOCASE meaning), through the index. A row
    // another program wrote while this one has the library open has no key
    // until the next open: its text is compared itself.
    return SqlCondition(keyMatches(column, column + QStringLiteral("Key"), QStringLiteral("?")), {value, value});
}

SqlCondition SqlCondition::like(SearchField field, const QString &pattern)
{
    SqlCondition result(field.sql() + QStringLiteral(" LIKE ?"), {pattern});
    result.m_patternTooLong = !likePatternFits(pattern);
    return result;
}

std::optional<QString> termPattern(const QString &term)
{
    // The first kind in this order that the term holds decides; only that
    // kind is translated.
    if (term.contains(u'%') || term.contains(u'?'))
        return QString(term).replace(u'?', u'_');
    if (term.contains(u'*'))
        return QString(term).replace(u'*', u'%');
    if (term.contains(u'_') || term.contains(u'['))
        return term;
    return std::nullopt;
}

SqlCondition SqlCondition::bracketed() const
{
    if (isEmpty())
        return *this;
    SqlCondition result(QLatin1Char('(') + m_sql + QLatin1Char(')'), m_values);
    result.m_patternTooLong = m_patternTooLong;
    return result;
}

namespace {

SqlCondition combine(const SqlCondition &a, SearchOperator op, const SqlCondition &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    SqlCondition result = a.bracketed();
    result.append(op).append(b.bracketed());
    return result;
}

} // namespace

SqlCondition operator&&(const SqlCondition &a, const SqlCondition &b)
{
    return combine(a, SearchOperator::And, b);
}

SqlCondition operator||(const SqlCondition &a, const SqlCondition &b)
{
    return combine(a, SearchOperator::Or, b);
}

SqlCondition operator!(const SqlCondition &a)
{
    if (a.isEmpty())
        return a;
    SqlCondition result;
    result.append(SearchOperator::Not).append(a.bracketed());
    return result;
}

void SqlCondition::appendText(const QString &text)
{
    if (!m_sql.isEmpty() && !m_sql.endsWith(QLatin1Char(' ')))
        m_sql += QLatin1Char(' ');
    m_sql += text;
}

SqlCondition &SqlCondition::append(const SqlCondition &piece)
{
    if (piece.isEmpty())
        return *this;
    appendText(piece.m_sql);
    m_values += piece.m_values;
    m_patternTooLong = m_patternTooLong || piece.m_patternTooLong;
    return *this;
}

SqlCondition &SqlCondition::append(SearchOperator op)
{
    switch (op) {
    case SearchOperator::And: appendText(QStringLiteral("AND")); break;
    case SearchOperator::Or: appendText(QStringLiteral("OR")); break;
    case SearchOperator::Not: appendText(QStringLiteral("NOT")); break;
    }
    return *this;
}

SqlCondition &SqlCondition::append(SearchBracket bracket)
{
    appendText(bracket == SearchBracket::Open ? QStringLiteral("(") : QStringLiteral(")"));
    return *this;
}

SqlCondition SqlCondition::whereClause(const SqlCondition &condition)
{
    SqlCondition result(QStringLiteral(" WHERE (") + condition.m_sql + QLatin1Char(')'), condition.m_values);
    result.m_patternTooLong = condition.m_patternTooLong;
    return result;
}

SqlCondition SqlCondition::joinedSearchWords(int extraParts, const SqlCondition &conditions)
{
    QString joins;
    for (int i = 1; i <= extraParts; ++i) {
        joins += QStringLiteral(" INNER JOIN tblKeyword_link_searchWord kls%1 ON kls%2.keywordID = kls%1.keywordID)"
                                " INNER JOIN tblSearchWord sw%1 ON kls%1.searchWordID = sw%1.searchWordID)")
                     .arg(i)
                     .arg(i - 1);
    }
    // Bracketed, so that a language test the statement appends holds for
    // every alternative of the conditions.
    const SqlCondition bracketed = conditions.bracketed();
    SqlCondition result(joins + QStringLiteral(" WHERE (") + bracketed.m_sql, bracketed.m_values);
    result.m_patternTooLong = bracketed.m_patternTooLong;
    return result;
}

SqlCondition SqlCondition::keywordRowHolds(const SqlCondition &wordTest)
{
    // Every join of the statement reaches the same keyword row as kls0. The
    // keyword rows that hold such a word are looked up once for the whole
    // statement, not once per row; a link without a keyword row is left out,
    // or NOT IN would answer NULL for every row.
    const SqlCondition test = wordTest.bracketed();
    SqlCondition result(QStringLiteral("kls0.keywordID IN (SELECT lk.keywordID FROM tblKeyword_link_searchWord lk"
                                       " INNER JOIN tblSearchWord lw ON lk.searchWordID = lw.searchWordID"
                                       " WHERE lk.keywordID IS NOT NULL AND ")
                            + test.m_sql + QLatin1Char(')'),
                        test.m_values);
    result.m_patternTooLong = test.m_patternTooLong;
    return result;
}

} // namespace larkspan::datastore
