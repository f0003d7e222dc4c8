#include "translator.h"

#include "datastore/msgutil.h"

#include <algorithm>
#include <functional>

namespace larkspan::search {

using datastore::SearchColumn;
using datastore::SearchField;
using datastore::SqlCondition;

namespace {

constexpr QChar Quote = u'"';
constexpr QChar Space = u' ';
constexpr QChar Open = u'(';
constexpr QChar Close = u')';

// The words of a text between the spaces that lie outside phrases.
QStringList wordsOf(const QString &text)
{
    QStringList words;
    QString word;
    bool inPhrase = false;
    for (const QChar c : text) {
        if (c == Quote)
            inPhrase = !inPhrase;
        if (c == Space && !inPhrase) {
            words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    words << word;
    return words;
}

// The parts of a text between the " and " that lie outside phrases.
QStringList andParts(const QString &text)
{
    static const QString Separator = QStringLiteral(" and ");
    QStringList parts;
    bool inPhrase = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == Quote) {
            inPhrase = !inPhrase;
        } else if (!inPhrase && QStringView(text).sliced(i).startsWith(Separator)) {
            parts << text.mid(start, i - start);
            i += Separator.size() - 1;
            start = i + 1;
        }
    }
    parts << text.mid(start);
    return parts;
}

// One element of the condition as the statement will read it.
enum class Piece { Term, And, Or, Not, Open, Close };

struct Element
{
    Piece piece;
    QString term;
    int part = 0;   // the "and" part a term belongs to (joined-words search)
    bool negated = false;   // a term inside the operand of a "not" (markNegated)
};

// Marks every term that a "not" reaches: the term right after it, or every
// term of the bracket right after it. Runs after checkOrder, on elements
// whose order it accepted.
void markNegated(QList<Element> &elements)
{
    // Per open bracket: whether a "not" reaches all of it (the first entry
    // stands for the outside).
    QList<bool> bracketNegated{false};
    bool pending = false;   // a "not" waiting for its operand
    for (Element &e : elements) {
        switch (e.piece) {
        case Piece::Not: pending = true; break;
        case Piece::Term:
            e.negated = bracketNegated.last() || pending;
            pending = false;
            break;
        case Piece::Open:
            bracketNegated.append(bracketNegated.last() || pending);
            pending = false;
            break;
        case Piece::Close:
            if (bracketNegated.size() > 1)
                bracketNegated.removeLast();
            break;
        case Piece::And:
        case Piece::Or: break;
        }
    }
}

bool appendElements(QList<Element> &elements, const QList<SearchToken> &tokens, int part)
{
    for (const SearchToken &token : tokens) {
        switch (token.kind) {
        case SearchToken::Kind::Term: elements.append({Piece::Term, token.text, part}); break;
        case SearchToken::Kind::Operator: {
            const QString op = token.text.toLower();
            elements.append({op == u"and" ? Piece::And : op == u"or" ? Piece::Or : Piece::Not, {}, part});
            break;
        }
        case SearchToken::Kind::Brackets:
            for (const QChar c : token.text) {
                if (c != Open && c != Close)
                    return false;
                elements.append({c == Open ? Piece::Open : Piece::Close, {}, part});
            }
            break;
        }
    }
    return true;
}

// The order of the elements: every operator has its terms, two terms have
// an operator between them, and the statement stays within SQLite's limits.
//
// Nesting is counted in levels of the statement's parser: a bracket or a
// "not" nests what follows it one level deeper, and three when it stands
// right after "and" or "or" (the parser then holds the left operand and the
// operator too), so that brackets nested plainly, runs of "not" and
// alternating operators all stay inside what one statement can hold.
SearchSyntax checkOrder(const QList<Element> &elements)
{
    bool wantTerm = true;
    int terms = 0;
    int levels = 0;
    int deepest = 0;
    Piece previous = Piece::Open;
    // Per open bracket: its own levels, and the "not"s waiting for their
    // operand inside it (the first entry stands for the outside).
    QList<int> opened;
    QList<int> nots{0};
    const auto weight = [&] { return previous == Piece::And || previous == Piece::Or ? 3 : 1; };
    const auto operandDone = [&] {
        levels -= nots.last();
        nots.last() = 0;
    };
    for (const Element &e : elements) {
        switch (e.piece) {
        case Piece::Term:
            if (!wantTerm)
                return SearchSyntax::Operators;
            wantTerm = false;
            ++terms;
            operandDone();
            break;
        case Piece::Not: {
            if (!wantTerm)
                return SearchSyntax::Operators;
            const int w = weight();
            nots.last() += w;
            deepest = std::max(deepest, levels += w);
            break;
        }
        case Piece::Open: {
            if (!wantTerm)
                return SearchSyntax::Operators;
            const int w = weight();
            opened.append(w);
            nots.append(0);
            deepest = std::max(deepest, levels += w);
            break;
        }
        case Piece::And:
        case Piece::Or:
            if (wantTerm)
                return SearchSyntax::Operators;
            wantTerm = true;
            break;
        case Piece::Close:
            if (opened.isEmpty())
                return SearchSyntax::Brackets;
            if (wantTerm)
                return SearchSyntax::Operators;
            nots.removeLast();
            levels -= opened.takeLast();
            operandDone();
            break;
        }
        previous = e.piece;
    }
    if (!opened.isEmpty())
        return SearchSyntax::Brackets;
    if (wantTerm)
        return SearchSyntax::Operators;
    if (terms > MaxSearchTerms || deepest > MaxBracketDepth)
        return SearchSyntax::TooLarge;
    return SearchSyntax::Valid;
}

SqlCondition conditionOf(const QList<Element> &elements, const std::function<SqlCondition(const Element &)> &term)
{
    SqlCondition condition;
    for (const Element &e : elements) {
        switch (e.piece) {
        case Piece::Term: condition.append(term(e)); break;
        case Piece::And: condition.append(datastore::SearchOperator::And); break;
        case Piece::Or: condition.append(datastore::SearchOperator::Or); break;
        case Piece::Not: condition.append(datastore::SearchOperator::Not); break;
        case Piece::Open: condition.append(datastore::SearchBracket::Open); break;
        case Piece::Close: condition.append(datastore::SearchBracket::Close); break;
        }
    }
    return condition;
}

// The prepared text: implicit "or" inserted, brackets and quotes checked and spaced.
SearchSyntax prepare(const QString &text, QString &prepared)
{
    prepared = insertImplicitOr(text);
    return checkSearchSyntax(prepared);
}

} // namespace

QString searchSyntaxMessage(SearchSyntax syntax)
{
    switch (syntax) {
    case SearchSyntax::Valid: break;
    case SearchSyntax::Brackets:
        return QStringLiteral("There is an error with the brackets in your search entry. Please modify your search "
                              "entry and try again.");
    case SearchSyntax::Quotes:
        return QStringLiteral("There is an extra double quotation mark in your search entry. Please modify your "
                              "search entry and try again.");
    case SearchSyntax::Operators:
        return QStringLiteral("There is a misplaced operator or bracket in your search entry. Please modify your "
                              "search entry and try again.");
    case SearchSyntax::TooLarge:
        return QStringLiteral("There are too many words or brackets in your search entry to search for at once. "
                              "Please shorten your search entry and try again.");
    case SearchSyntax::Unsearchable:
        return QStringLiteral("There is a character in your search entry that cannot be searched for. Please "
                              "modify your search entry and try again.");
    }
    return {};
}

bool reportSearchSyntax(datastore::MessageService &messages, SearchSyntax syntax)
{
    if (syntax == SearchSyntax::Valid)
        return false;
    datastore::showErrorMessage(messages, searchSyntaxMessage(syntax));
    return true;
}

QString insertImplicitOr(const QString &text)
{
    const QStringList words = wordsOf(text);
    QString result = words.first();
    for (qsizetype i = 1; i < words.size(); ++i) {
        result += Space;
        if (!isSearchOperator(words.at(i - 1)) && !isSearchOperator(words.at(i)))
            result += QStringLiteral("or ");
        result += words.at(i);
    }
    return result;
}

bool checkBrackets(QString &text)
{
    int depth = 0;
    bool inPhrase = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == Quote) {
            inPhrase = !inPhrase;
            continue;
        }
        if (inPhrase || (c != Open && c != Close))
            continue;
        if (c == Open) {
            ++depth;
            if (i > 0 && text.at(i - 1) != Space && text.at(i - 1) != Open)
                text.insert(i++, Space);
            if (i + 1 < text.size() && text.at(i + 1) != Space && text.at(i + 1) != Open)
                text.insert(i + 1, Space);
        } else {
            if (--depth < 0)
                return false;
            if (i > 0 && text.at(i - 1) != Space && text.at(i - 1) != Close)
                text.insert(i++, Space);
            if (i + 1 < text.size() && text.at(i + 1) != Space && text.at(i + 1) != Close)
                text.insert(i + 1, Space);
        }
    }
    return depth == 0;
}

bool checkQuotes(QString &text)
{
    bool opening = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != Quote)
            continue;
        if (opening) {
            if (i > 0 && text.at(i - 1) != Space)
                text.insert(i++, Space);
        } else if (i + 1 >= text.size() || text.at(i + 1) != Space) {
            text.insert(i + 1, Space);
        }
        opening = !opening;
    }
    return opening;
}

SearchSyntax checkSearchSyntax(QString &text)
{
    if (!checkBrackets(text))
        return SearchSyntax::Brackets;
    if (!checkQuotes(text))
        return SearchSyntax::Quotes;
    return SearchSyntax::Valid;
}

bool isSearchOperator(const QString &token)
{
    return token.compare(u"and", Qt::CaseInsensitive) == 0 || token.compare(u"or", Qt::CaseInsensitive) == 0
           || token.compare(u"not", Qt::CaseInsensitive) == 0;
}

bool isBracketToken(const QString &token)
{
    return !token.isEmpty() && (token.front() == Open || token.front() == Close);
}

QList<SearchToken> readSearchTokens(const QString &prepared)
{
    QList<SearchToken> tokens;
    const qsizetype n = prepared.size();
    qsizetype pos = 0;
    while (pos < n) {
        if (prepared.at(pos) == Quote) {
            qsizetype end = prepared.indexOf(Quote, pos + 1);
            if (end < 0)
                end = n;
            tokens.append({SearchToken::Kind::Term, prepared.mid(pos + 1, end - pos - 1)});
            pos = end + 1;
            if (pos < n && prepared.at(pos) == Space)
                ++pos;
            continue;
        }
        const qsizetype space = prepared.indexOf(Space, pos);
        const qsizetype end = space < 0 ? n : space;
        const QString word = prepared.mid(pos, end - pos);
        const SearchToken::Kind kind = isSearchOperator(word) ? SearchToken::Kind::Operator
                                       : isBracketToken(word) ? SearchToken::Kind::Brackets
                                                              : SearchToken::Kind::Term;
        tokens.append({kind, word});
        pos = end + 1;
    }
    return tokens;
}

SqlCondition buildComparison(SearchField field, const QString &term)
{
    if (const auto pattern = datastore::termPattern(term))
        return SqlCondition::like(field, *pattern);
    return SqlCondition::equals(field, term);
}

Translation buildFieldCondition(const QString &text, SearchField field)
{
    return buildFieldCondition(text, {field});
}

Translation buildFieldCondition(const QString &text, std::initializer_list<SearchField> fields)
{
    Translation result;
    QString prepared;
    result.syntax = prepare(text, prepared);
    if (!result.isValid())
        return result;
    QList<Element> elements;
    if (!appendElements(elements, readSearchTokens(prepared), 0)) {
        result.syntax = SearchSyntax::Operators;
        return result;
    }
    result.syntax = checkOrder(elements);
    if (!result.isValid())
        return result;
    for (const SearchField &field : fields) {
        const bool inside = field.column() == SearchColumn::Code || field.column() == SearchColumn::ClassDI;
        result.condition = result.condition || conditionOf(elements, [&](const Element &e) {
            return buildComparison(field, inside ? QLatin1Char('%') + e.term + QLatin1Char('%') : e.term);
        });
    }
    return result;
}

Translation buildAndSearchWordQuery(const QString &text)
{
    Translation result;
    QString prepared;
    result.syntax = prepare(text, prepared);
    if (!result.isValid())
        return result;
    const QStringList parts = andParts(prepared);
    if (parts.size() - 1 > MaxExtraParts) {
        result.syntax = SearchSyntax::TooLarge;
        return result;
    }
    QList<Element> elements;
    for (int k = 0; k < parts.size(); ++k) {
        const QList<SearchToken> tokens = readSearchTokens(parts.at(k));
        const bool bracketed = tokens.size() > 1;
        if (bracketed)
            elements.append({Piece::Open, {}, k});
        if (!appendElements(elements, tokens, k)) {
            result.syntax = SearchSyntax::Operators;
            return result;
        }
        if (bracketed)
            elements.append({Piece::Close, {}, k});
        if (k + 1 < parts.size())
            elements.append({Piece::And, {}, k});
    }
    result.syntax = checkOrder(elements);
    if (!result.isValid())
        return result;
    result.extraParts = int(parts.size()) - 1;
    markNegated(elements);
    const SqlCondition conditions = conditionOf(elements, [](const Element &e) {
        // A "not" says the item has no such word: its term is tested on the
        // whole keyword row. Tested on the one link row the join reached,
        // "a and not b" would keep an item whose other words are not b.
        if (e.negated)
            return SqlCondition::keywordRowHolds(buildComparison(SearchField::keywordRowWord(), e.term));
        return buildComparison(SearchField::joinedSearchWord(e.part), e.term);
    });
    result.condition = SqlCondition::joinedSearchWords(result.extraParts, conditions);
    return result;
}

} // namespace larkspan::search
