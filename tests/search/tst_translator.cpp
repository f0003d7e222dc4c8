// The search expression translator: every example of the expression
// language in bound form (SQL text and values), the syntax checks with their
// one message, and an invariant over generated hostile texts: the SQL holds
// only the program's own pieces, one ? per value, and the database accepts
// every statement the translator lets through.
#include "search/core/translator.h"

#include "datastore/search.h"
#include "templibrary.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace larkspan;
using namespace Qt::StringLiterals;
using namespace larkspan::search;
using datastore::SearchColumn;
using datastore::SearchField;
using datastore::SqlCondition;

namespace {

// A whole-word test compares the column's stored key with the folded value,
// or, in a row without a key yet, the column itself: each value twice.
QString eq(const QString &column)
{
    // For example eq("sw.searchWord") gives "(sw.searchWordKey = ufold(?) OR (sw.searchWordKey IS
    // NULL AND sw.searchWord = ? COLLATE UNOCASE))". That is two placeholders per term, which is
    // why whole-word rows build their values with twice().
    return u"("_s + column + u"Key = ufold(?) OR ("_s + column + u"Key IS NULL AND "_s + column
           + u" = ? COLLATE UNOCASE))"_s;
}

// Repeats each value in place, so {"a", "b"} becomes {"a", "a", "b", "b"} and not {"a", "b", "a",
// "b"}. Each eq() term takes both of its placeholders before the next term's.
QStringList twice(const QStringList &values)
{
    QStringList result;
    for (const QString &v : values)
        result << v << v;
    return result;
}

// How a row of the tables is translated.
enum class Entry { SearchWord, ClassDI, Code, Authors, Joined };

// Maps a table row's entry to the translator call it tests. Code searches two columns and Authors
// three. Joined goes through buildAndSearchWordQuery, the only path here whose expected extraParts
// is above zero.
Translation translate(Entry entry, const QString &text)
{
    switch (entry) {
    case Entry::SearchWord: return buildFieldCondition(text, SearchColumn::SearchWord);
    case Entry::ClassDI: return buildFieldCondition(text, SearchColumn::ClassDI);
    case Entry::Code: return buildFieldCondition(text, {SearchColumn::Code, SearchColumn::ClassDI});
    case Entry::Authors:
        return buildFieldCondition(text,
                                   {SearchColumn::AuthorFName, SearchColumn::AuthorMName, SearchColumn::AuthorLName});
    case Entry::Joined: return buildAndSearchWordQuery(text);
    }
    // Only an Entry value outside the five enumerators reaches this point, and it gets a
    // default-constructed Translation.
    return {};
}

// Builds the expected join text for extraParts further words. Part i links kls(i-1) to kls(i) on
// keywordID and adds sw(i), so joins(1) names kls0, kls1 and sw1. joins(0) is empty.
QString joins(int extraParts)
{
    QString text;
    for (int i = 1; i <= extraParts; ++i)
        text += QStringLiteral(" INNER JOIN tblKeyword_link_searchWord kls%1 ON kls%2.keywordID = kls%1.keywordID)"
                               " INNER JOIN tblSearchWord sw%1 ON kls%1.searchWordID = sw%1.searchWordID)")
                    .arg(i)
                    .arg(i - 1);
    return text;
}

} // namespace

// Lets Entry and SearchSyntax be used as Qt Test data columns, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(larkspan::search::SearchSyntax)

class tst_Translator : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each slot once for every row that its matching _data function adds.
    void textSteps_data();
    void textSteps();
    void boundForm_data();
    void boundForm();
    void syntaxErrors_data();
    void syntaxErrors();
    void syntaxMessage_shownOnce();
    void hostileTexts_onlyFixedPiecesAndOneValuePerPlaceholder();
    void largestAcceptedExpressions_runOnTheDatabase();
};

// Each row holds the typed text, the text after insertImplicitOr, and the same text after
// checkSearchSyntax has rewritten it in place.
void tst_Translator::textSteps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("withOr");
    QTest::addColumn<QString>("spaced");

    // Each gap between two plain words gets an "or".
    QTest::newRow("adjacent words") << u"a b c"_s << u"a or b or c"_s << u"a or b or c"_s;
    QTest::newRow("operators stay") << u"a and b"_s << u"a and b"_s << u"a and b"_s;
    // Operators are recognised in any letter case and get no "or" next to them.
    QTest::newRow("operators any case") << u"a NOT b"_s << u"a NOT b"_s << u"a NOT b"_s;
    QTest::newRow("phrase one word") << u"x \"a b\" y"_s << u"x or \"a b\" or y"_s << u"x or \"a b\" or y"_s;
    // In the spaced form a bracket is set apart by spaces, so "(a" becomes "( a".
    QTest::newRow("brackets are words") << u"(a b)"_s << u"(a or b)"_s << u"( a or b )"_s;
    // Without a space "f(x)" is one word, so no "or" is added. checkSearchSyntax accepts it, but
    // the full translation rejects it (see the syntaxErrors row of the same name).
    QTest::newRow("word touching bracket") << u"f(x)"_s << u"f(x)"_s << u"f ( x )"_s;
    // The empty word between the two spaces gets an "or" on both sides. boundForm's "two spaces"
    // row shows it is bound as an empty value.
    QTest::newRow("two spaces") << u"a  b"_s << u"a or  or b"_s << u"a or  or b"_s;
    QTest::newRow("bracket runs together") << u"((a) b)"_s << u"((a) or b)"_s << u"(( a ) or b )"_s;
    // Bracket pairs with no space between them get no "or", only spaces.
    QTest::newRow("bracket pairs apart") << u"(a)(b)"_s << u"(a)(b)"_s << u"( a ) ( b )"_s;
    // Brackets inside quotes are not spaced. A space does follow the closing quote.
    QTest::newRow("brackets in a phrase untouched") << u"x \"f(a b)\""_s << u"x or \"f(a b)\""_s
                                                    << u"x or \"f(a b)\" "_s;
    // A quoted phrase touching words is split off by spaces but gets no "or".
    QTest::newRow("phrase touching words") << u"x\"a b\"y"_s << u"x\"a b\"y"_s << u"x \"a b\" y"_s;
}

// The second comparison holds only because checkSearchSyntax changes prepared itself; the
// "brackets are words" row checks this.
void tst_Translator::textSteps()
{
    QFETCH(QString, text);
    QFETCH(QString, withOr);
    QFETCH(QString, spaced);
    QString prepared = insertImplicitOr(text);
    QCOMPARE(prepared, withOr);
    QCOMPARE(checkSearchSyntax(prepared), SearchSyntax::Valid);
    QCOMPARE(prepared, spaced);
}

// Each row gives the exact SQL, the bound values in placeholder order, and extraParts, which is
// the count of joined words after the first.
void tst_Translator::boundForm_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("extraParts");

    const QString sw = u"sw.searchWord"_s;
    const QString swEq = eq(sw);
    QTest::newRow("implicit or") << Entry::SearchWord << u"a b"_s << swEq + u" OR "_s + swEq
                                 << twice(QStringList{u"a"_s, u"b"_s}) << 0;
    QTest::newRow("and not") << Entry::SearchWord << u"a and not b"_s << swEq + u" AND NOT "_s + swEq
                             << twice(QStringList{u"a"_s, u"b"_s}) << 0;
    // Operators come out as upper-case fixed SQL, whatever case was typed, so the typed text never
    // reaches the SQL.
    QTest::newRow("operators as fixed text") << Entry::SearchWord << u"a OR b"_s << swEq + u" OR "_s + swEq
                                             << twice(QStringList{u"a"_s, u"b"_s}) << 0;
    // Each typed bracket becomes "( " or " )" around the terms it holds.
    QTest::newRow("nested brackets") << Entry::SearchWord << u"((a) or b)"_s
                                     << u"( ( "_s + swEq + u" ) OR "_s + swEq + u" )"_s
                                     << twice(QStringList{u"a"_s, u"b"_s}) << 0;
    QTest::newRow("phrase") << Entry::SearchWord << u"x \"hello world\" y"_s
                            << swEq + u" OR "_s + swEq + u" OR "_s + swEq
                            << twice(QStringList{u"x"_s, u"hello world"_s, u"y"_s}) << 0;
    QTest::newRow("phrase with brackets") << Entry::SearchWord << u"x \"f(a b)\""_s << swEq + u" OR "_s + swEq
                                          << twice(QStringList{u"x"_s, u"f(a b)"_s}) << 0;
    // A quoted "and" is a search term, not an operator.
    QTest::newRow("phrase reading and") << Entry::SearchWord << u"\"and\""_s << swEq << twice(QStringList{u"and"_s})
                                        << 0;
    // The empty phrase is bound as an empty string, and values are compared by toString().
    QTest::newRow("empty phrase") << Entry::SearchWord << u"\"\""_s << swEq << twice(QStringList{QString()}) << 0;
    // The apostrophe only ever appears in a bound value; the SQL is the same as for any single
    // word.
    QTest::newRow("apostrophe") << Entry::SearchWord << u"o'neil"_s << swEq << twice(QStringList{u"o'neil"_s}) << 0;
    QTest::newRow("two spaces") << Entry::SearchWord << u"a  b"_s
                                << swEq + u" OR "_s + swEq + u" OR "_s + swEq
                                << twice(QStringList{u"a"_s, QString(), u"b"_s}) << 0;
    // The declaration column uses LIKE with % on both sides of each term, so there is one value
    // per term and no eq() form.
    QTest::newRow("declaration wraps every term") << Entry::ClassDI << u"a b"_s
                                                  << u"cls.classDI LIKE ? OR cls.classDI LIKE ?"_s
                                                  << QStringList{u"%a%"_s, u"%b%"_s} << 0;
    // In the code column the star stays literal, unlike the search-word rows below where "get*"
    // becomes "get%".
    QTest::newRow("code keeps star literal") << Entry::Code << u"get*"_s
                                             << u"(cd.Code LIKE ?) OR (cls.classDI LIKE ?)"_s
                                             << QStringList{u"%get*%"_s, u"%get*%"_s} << 0;
    // The three author columns nest from the left, ((first) OR (middle)) OR (last). Each takes two
    // values, so "smith" is bound six times.
    QTest::newRow("authors") << Entry::Authors << u"smith"_s
                             << u"(("_s + eq(u"au.authorFName"_s) + u") OR ("_s + eq(u"au.authorMName"_s)
                                    + u")) OR ("_s + eq(u"au.authorLName"_s) + u")"_s
                             << twice(QStringList{u"smith"_s, u"smith"_s, u"smith"_s}) << 0;
    // The first wildcard kind in the order % ? * _ [ decides, and only that
    // kind is translated.
    const QString like = sw + u" LIKE ?"_s;
    // "?" comes before "*" in that order, so only "?" becomes "_" and the "*" is kept.
    QTest::newRow("question first") << Entry::SearchWord << u"a?b*"_s << like << QStringList{u"a_b*"_s} << 0;
    QTest::newRow("star") << Entry::SearchWord << u"get*"_s << like << QStringList{u"get%"_s} << 0;
    // With "%" present, the "?" still becomes "_", while the next row shows that a "*" stays as
    // typed.
    QTest::newRow("percent with question") << Entry::SearchWord << u"a%b?"_s << like << QStringList{u"a%b_"_s}
                                           << 0;
    QTest::newRow("percent keeps star") << Entry::SearchWord << u"a*b%"_s << like << QStringList{u"a*b%"_s} << 0;
    // "_" and "[!a]" switch the term to LIKE but leave its value unchanged.
    QTest::newRow("underscore as typed") << Entry::SearchWord << u"a_b"_s << like << QStringList{u"a_b"_s} << 0;
    QTest::newRow("list as typed") << Entry::SearchWord << u"[!a]b"_s << like << QStringList{u"[!a]b"_s} << 0;

    // Each joined part is matched against its own alias, sw0 for the first word, sw1 for the next,
    // and so on.
    const QString sw0 = eq(u"sw0.searchWord"_s);
    const QString sw1 = eq(u"sw1.searchWord"_s);
    const QString sw2 = eq(u"sw2.searchWord"_s);
    // The joins, then the conditions in brackets of their own after " WHERE (".
    const auto joined = [](int extraParts, const QString &conditions) {
        // Expected joined SQL: the join text, then " WHERE (", then the conditions inside one more
        // bracket.
        return joins(extraParts) + u" WHERE (("_s + conditions + u")"_s;
    };
    // "a b and c" splits at "and" into two parts. The part "a b" becomes an OR on sw0 inside its
    // own brackets, and "c" goes to sw1, so there is one extra part.
    QTest::newRow("join") << Entry::Joined << u"a b and c"_s
                          << joined(1, u"( "_s + sw0 + u" OR "_s + sw0 + u" ) AND "_s + sw1)
                          << twice(QStringList{u"a"_s, u"b"_s, u"c"_s}) << 1;
    // The typed brackets stay, and the part of several tokens is still wrapped once more.
    QTest::newRow("join ignores brackets")
        << Entry::Joined << u"(a or b) and c"_s
        << joined(1, u"( ( "_s + sw0 + u" OR "_s + sw0 + u" ) ) AND "_s + sw1)
        << twice(QStringList{u"a"_s, u"b"_s, u"c"_s}) << 1;
    // Single-word parts get no brackets of their own, and three parts give two extra parts.
    QTest::newRow("join of three") << Entry::Joined << u"a and b and c"_s
                                   << joined(2, sw0 + u" AND "_s + sw1 + u" AND "_s + sw2)
                                   << twice(QStringList{u"a"_s, u"b"_s, u"c"_s}) << 2;
    // An "and" inside quotes does not split, so there are no extra parts and the phrase is bound
    // whole.
    QTest::newRow("join not split in a phrase") << Entry::Joined << u"x \"rock and roll\""_s
                                                << joined(0, u"( "_s + sw0 + u" OR "_s + sw0 + u" )"_s)
                                                << twice(QStringList{u"x"_s, u"rock and roll"_s}) << 0;
    // The split happens inside a typed bracket too, and each side gets its own "( … )".
    QTest::newRow("join across brackets") << Entry::Joined << u"(a and b)"_s
                                          << joined(1, u"( ( "_s + sw0 + u" ) AND ( "_s + sw1 + u" ) )"_s)
                                          << twice(QStringList{u"a"_s, u"b"_s}) << 1;
}

// Compares the SQL text exactly, the bound values as strings in order, and extraParts.
void tst_Translator::boundForm()
{
    QFETCH(Entry, entry);
    QFETCH(QString, text);
    QFETCH(QString, sql);
    QFETCH(QStringList, values);
    QFETCH(int, extraParts);
    const Translation t = translate(entry, text);
    QCOMPARE(t.syntax, SearchSyntax::Valid);
    QCOMPARE(t.condition.sql(), sql);
    QStringList bound;
    for (const QVariant &v : t.condition.values())
        bound << v.toString();
    QCOMPARE(bound, values);
    QCOMPARE(t.extraParts, extraParts);
}

void tst_Translator::syntaxErrors_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<SearchSyntax>("syntax");

    // The counts match, but a closing bracket before any opening one is still a bracket error.
    QTest::newRow("closes first") << Entry::SearchWord << u")a("_s << SearchSyntax::Brackets;
    QTest::newRow("left open") << Entry::SearchWord << u"(a"_s << SearchSyntax::Brackets;
    QTest::newRow("one quote") << Entry::SearchWord << u"a \"b"_s << SearchSyntax::Quotes;
    // When both brackets and quotes are wrong, the bracket error is the one reported.
    QTest::newRow("brackets before quotes") << Entry::SearchWord << u"(a \"b"_s << SearchSyntax::Brackets;
    QTest::newRow("operator at the end") << Entry::SearchWord << u"a or"_s << SearchSyntax::Operators;
    QTest::newRow("operator first") << Entry::SearchWord << u"or a"_s << SearchSyntax::Operators;
    // "not" can follow "and" or "or" (as in "a and not b"), but cannot by itself join two terms.
    QTest::newRow("not between terms") << Entry::SearchWord << u"a not b"_s << SearchSyntax::Operators;
    QTest::newRow("word touching bracket") << Entry::SearchWord << u"f(x)"_s << SearchSyntax::Operators;
    QTest::newRow("empty brackets") << Entry::SearchWord << u"()"_s << SearchSyntax::Operators;
    // An operator right after an opening bracket is rejected in the code entry too.
    QTest::newRow("operator after bracket") << Entry::Code << u"a (and b)"_s << SearchSyntax::Operators;
    QTest::newRow("phrase touching words") << Entry::Authors << u"x\"a b\"y"_s << SearchSyntax::Operators;
    // Two "and"s around nothing leave an empty part, which is an operator error in the joined
    // form.
    QTest::newRow("join empty part") << Entry::Joined << u"a and  and b"_s << SearchSyntax::Operators;
    QTest::newRow("join operator part") << Entry::Joined << u"a and or b"_s << SearchSyntax::Operators;
    QTest::newRow("join brackets") << Entry::Joined << u"a) and (b"_s << SearchSyntax::Brackets;

    QStringList words;
    // The loop runs from 0 to MaxSearchTerms inclusive, so this builds one word over the limit.
    for (int i = 0; i <= MaxSearchTerms; ++i)
        words << u"w"_s + QString::number(i);
    QTest::newRow("too many terms") << Entry::SearchWord << words.join(u' ') << SearchSyntax::TooLarge;
    // One bracket level more than MaxBracketDepth.
    const int deep = MaxBracketDepth + 1;
    QTest::newRow("too deep") << Entry::SearchWord << QString(deep, u'(') + u"a"_s + QString(deep, u')')
                              << SearchSyntax::TooLarge;
    // MaxExtraParts + 2 words give MaxExtraParts + 1 extra parts, one more than the join allows.
    // The last test accepts MaxExtraParts + 1 words.
    QTest::newRow("too many parts") << Entry::Joined << words.mid(0, MaxExtraParts + 2).join(u" and "_s)
                                    << SearchSyntax::TooLarge;
    // Each "not" nests as a bracket does.
    QTest::newRow("not run") << Entry::Code << u"not "_s.repeated(5000) + u"a"_s << SearchSyntax::TooLarge;
    // MaxBracketDepth / 2 brackets plus (MaxBracketDepth + 1) / 2 + 1 nots. That makes exactly
    // MaxBracketDepth + 1 levels for both even and odd limits: for a limit of 10, 5 + 6 = 11.
    QTest::newRow("nots inside brackets") << Entry::SearchWord
                                          << QString(MaxBracketDepth / 2, u'(') + u"not "_s.repeated(deep / 2 + 1)
                                                 + u"a"_s + QString(MaxBracketDepth / 2, u')')
                                          << SearchSyntax::TooLarge;
    // MaxBracketDepth / 3 + 1 nested brackets with "and" and "or" switching at each one, one level
    // more than largestAcceptedExpressions accepts.
    QString alternating = u"a"_s;
    for (int i = 0; i <= MaxBracketDepth / 3; ++i)
        alternating = u"b"_s + (i % 2 ? u" and ("_s : u" or ("_s) + alternating + u")"_s;
    QTest::newRow("alternating operators") << Entry::Code << alternating << SearchSyntax::TooLarge;
    // MaxBracketDepth / 4 + 1 levels of "not (", one more than the accepted negated expression in
    // the last test.
    QTest::newRow("nots before brackets") << Entry::Authors
                                          << u"not (x or "_s.repeated(MaxBracketDepth / 4 + 1) + u"a"_s
                                                 + QString(MaxBracketDepth / 4 + 1, u')')
                                          << SearchSyntax::TooLarge;
}

// A rejected translation must also leave the condition empty, so nothing can be run or bound.
void tst_Translator::syntaxErrors()
{
    QFETCH(Entry, entry);
    QFETCH(QString, text);
    QFETCH(SearchSyntax, syntax);
    const Translation t = translate(entry, text);
    QCOMPARE(t.syntax, syntax);
    QVERIFY(t.condition.isEmpty());
}

// The text has both a bracket and a quote error, yet only one message, the bracket one, is shown.
// For a valid result reportSearchSyntax shows nothing and returns false.
void tst_Translator::syntaxMessage_shownOnce()
{
    testsupport::ScriptedMessages messages;
    const Translation t = buildFieldCondition(u"(a \"b"_s, {SearchColumn::AuthorFName, SearchColumn::AuthorLName});
    QVERIFY(reportSearchSyntax(messages, t.syntax));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.last().title, u"Larkspan Error Message"_s);
    QCOMPARE(messages.last().style, 16);
    QCOMPARE(messages.last().text, u"There is an error with the brackets in your search entry. Please modify your "
                                   "search entry and try again."_s);
    QVERIFY(!reportSearchSyntax(messages, SearchSyntax::Valid));
    QCOMPARE(messages.shown.size(), 1);
}

namespace {

// The pieces a condition's SQL may be made of.
bool onlyFixedPieces(QString sql, int extraParts)
{
    // The joined form starts with its joins and " WHERE (". With no extra parts the joins are
    // empty, so a leading " WHERE" also marks it. That prefix is removed before the tokens are
    // checked.
    const QString prefix = joins(extraParts) + u" WHERE ("_s;
    if (extraParts > 0 || sql.startsWith(u" WHERE"_s)) {
        if (!sql.startsWith(prefix))
            return false;
        sql = sql.mid(prefix.size());
    }
    // Every token of a translated condition must be one of these, so typed text can enter only
    // through a "?" value.
    static const QStringList Fixed = {u"("_s, u")"_s, u"AND"_s, u"OR"_s, u"NOT"_s, u"="_s, u"?"_s,
                                      u"COLLATE"_s, u"UNOCASE"_s, u"IS"_s, u"NULL"_s, u"LIKE"_s, u"ufold"_s, u"sw.searchWord"_s,
                                      u"sw.searchWordKey"_s, u"cd.Code"_s, u"cls.classDI"_s, u"au.authorFName"_s,
                                      u"au.authorMName"_s, u"au.authorLName"_s, u"au.authorFNameKey"_s,
                                      u"au.authorMNameKey"_s, u"au.authorLNameKey"_s,
                                      // a word under "not" in the joined form: the keyword row's words
                                      u"kls0.keywordID"_s, u"IN"_s, u"SELECT"_s, u"lk.keywordID"_s, u"FROM"_s,
                                      u"tblKeyword_link_searchWord"_s, u"lk"_s, u"INNER"_s, u"JOIN"_s,
                                      u"tblSearchWord"_s, u"lw"_s, u"ON"_s, u"lk.searchWordID"_s,
                                      u"lw.searchWordID"_s, u"WHERE"_s, u"lw.searchWord"_s, u"lw.searchWordKey"_s};
    // Spacing the brackets splits tokens such as "ufold(?)" into "ufold", "(", "?" and ")".
    sql.replace(u'(', u" ( "_s).replace(u')', u" ) "_s);
    for (const QString &piece : sql.split(u' ', Qt::SkipEmptyParts)) {
        if (Fixed.contains(piece))
            continue;
        // Joined aliases of any number, with or without Key, are accepted; the number is not
        // checked against extraParts.
        static const QRegularExpression Joined(u"^sw[0-9]+\\.searchWord(Key)?$"_s);
        if (!Joined.match(piece).hasMatch())
            return false;
    }
    return true;
}

// Joins 1 to 12 random pieces: quotes, brackets, operators, wildcards, SQL comment and statement
// fragments, placeholders, non-ASCII letters and a tab. Trimming can leave the text empty.
QString hostileText(QRandomGenerator &random)
{
    static const QStringList Pieces = {u"a"_s, u"Ä"_s, u"b"_s, u"'"_s, u"\""_s, u"("_s, u")"_s, u" "_s, u" "_s,
                                       u" and "_s, u" or "_s, u" not "_s, u"AND"_s, u"%"_s, u"_"_s, u"["_s,
                                       u"]"_s, u"!"_s, u"*"_s, u"?"_s, u";"_s, u"--"_s, u"/*"_s, u"\\"_s,
                                       u"sw.searchWord"_s, u"?1"_s, u"'); DROP TABLE tblCode; --"_s,
                                       QString(QChar(0x3b1)), u"\t"_s};
    QString text;
    // bounded(12) returns 0 to 11, so n is 1 to 12.
    const int n = 1 + int(random.bounded(12));
    for (int i = 0; i < n; ++i)
        text += Pieces.at(int(random.bounded(qsizetype(Pieces.size()))));
    return text.trimmed();
}

} // namespace

void tst_Translator::hostileTexts_onlyFixedPiecesAndOneValuePerPlaceholder()
{
    testsupport::TempLibrary t;
    QVERIFY(t.ok());
    // A fixed seed gives the same texts on every run, so a failing text can be found again.
    QRandomGenerator random(20261214);
    int accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        const QString text = hostileText(random);
        // A text made only of spaces and tabs trims to empty and is skipped.
        if (text.isEmpty())
            continue;
        for (const Entry entry : {Entry::SearchWord, Entry::Code, Entry::Authors, Entry::Joined}) {
            const Translation tr = translate(entry, text);
            // A rejected text must leave no SQL behind; that is the only check made for it.
            if (!tr.isValid()) {
                QVERIFY2(tr.condition.isEmpty(), qPrintable(text));
                continue;
            }
            const QString &sql = tr.condition.sql();
            QVERIFY2(onlyFixedPieces(sql, tr.extraParts), qPrintable(text + u" -> "_s + sql));
            // With the token check above, the count of "?" characters matching the value count
            // means one value for each placeholder.
            QCOMPARE(sql.count(u'?'), tr.condition.values().size());
            // Every condition the translator lets through is one the database takes.
            if (i % 8 == 0) {
                std::optional<datastore::RecordSet> rows;
                switch (entry) {
                case Entry::SearchWord: rows = datastore::findBySearchWordWhere(t.lib(), tr.condition); break;
                case Entry::Code: rows = datastore::findCodeWhereLanguage(t.lib(), tr.condition, 7); break;
                case Entry::Authors: rows = datastore::findByAuthorWhere(t.lib(), tr.condition); break;
                // Only Joined reaches the default branch, and its extraParts must be passed on to
                // build the matching joins.
                default: rows = datastore::findBySearchWordsJoinLanguage(t.lib(), tr.condition, 8, tr.extraParts);
                }
                QVERIFY2(rows.has_value(), qPrintable(text + u" -> "_s + sql));
            }
            ++accepted;
        }
    }
    // Makes sure enough texts pass translation for the checks above to have covered something.
    QVERIFY(accepted > 1000);
    // Neither translating nor running the queries may show a message.
    QVERIFY(t.messages.shown.isEmpty());
}

// Every expression here sits at a limit and must both translate and run, through several query
// paths.
void tst_Translator::largestAcceptedExpressions_runOnTheDatabase()
{
    testsupport::TempLibrary t;
    QVERIFY(t.ok());
    // Words of three characters and more, so that the code search's index
    // filter takes part.
    QStringList words;
    // Exactly MaxSearchTerms words, the largest accepted count.
    for (int i = 0; i < MaxSearchTerms; ++i)
        words << u"word"_s + QString::number(i);
    const QString many = words.join(u' ');
    const QString twelve = words.mid(0, 12).join(u' ');
    // MaxBracketDepth brackets, the deepest accepted.
    const QString deep = QString(MaxBracketDepth, u'(') + u"aaa or bbb"_s + QString(MaxBracketDepth, u')');
    // Operators alternating at every level (three levels each), and with a
    // "not" before each bracket.
    QString alternating = u"word0"_s;
    // MaxBracketDepth / 3 levels, one less than the "alternating operators" row that is rejected.
    for (int i = 1; i <= MaxBracketDepth / 3; ++i)
        alternating = words.at(i) + (i % 2 ? u" and ("_s : u" or ("_s) + alternating + u")"_s;
    QString negated = u"word0"_s;
    // MaxBracketDepth / 4 levels, one less than the rejected "nots before brackets" row.
    for (int i = 1; i <= MaxBracketDepth / 4; ++i)
        negated = words.at(i) + (i % 2 ? u" and not ("_s : u" or not ("_s) + negated + u")"_s;
    // MaxBracketDepth / 2 - 3 nots before MaxBracketDepth / 2 brackets, plus one more "not"
    // inside.
    const QString nots = u"not "_s.repeated(MaxBracketDepth / 2 - 3) + QString(MaxBracketDepth / 2, u'(')
                         + u"aaa and not bbb"_s + QString(MaxBracketDepth / 2, u')');
    // Thirty words joined by "and not", then thirty more by "or".
    const QString mixed = words.mid(0, 30).join(u" and not "_s) + u" or "_s + words.mid(30, 30).join(u" or "_s);
    for (const QString &text : {many, twelve, deep, alternating, negated, nots, mixed}) {
        const Translation authors = translate(Entry::Authors, text);
        QVERIFY(authors.isValid());
        QVERIFY2(datastore::findByAuthorWhereLanguage(t.lib(), authors.condition, 7).has_value(),
                 qPrintable(text + t.messages.shownTexts().join(u'\n')));
        const Translation code = translate(Entry::Code, text);
        QVERIFY2(code.isValid(), qPrintable(text));
        QVERIFY2(datastore::findCodeWhereLanguage(t.lib(), code.condition, 8).has_value(), qPrintable(text));
        QVERIFY2(datastore::findCodeWhere(t.lib(), code.condition).has_value(), qPrintable(text));
        const Translation words = translate(Entry::SearchWord, text);
        QVERIFY(datastore::findBySearchWordWhereLanguage(t.lib(), words.condition, 6).has_value());
    }
    // MaxExtraParts + 1 words give exactly MaxExtraParts extra parts, since the first word is not
    // counted.
    const Translation joined = buildAndSearchWordQuery(words.mid(0, MaxExtraParts + 1).join(u" and "_s));
    QVERIFY(joined.isValid());
    QCOMPARE(joined.extraParts, MaxExtraParts);
    QVERIFY(datastore::findBySearchWordsJoinLanguage(t.lib(), joined.condition, 7, joined.extraParts).has_value());
    QVERIFY(datastore::findBySearchWordsJoin(t.lib(), joined.condition, joined.extraParts).has_value());
    // The deepest brackets in the widest join (a part of several tokens has
    // brackets of its own).
    const int depth = MaxBracketDepth - 1;
    const Translation deepJoin = buildAndSearchWordQuery(
        QString(depth, u'(') + u"a or b"_s + QString(depth, u')') + u" and "_s
        + words.mid(0, MaxExtraParts).join(u" and "_s));
    QVERIFY(deepJoin.isValid());
    QVERIFY(datastore::findBySearchWordsJoinLanguage(t.lib(), deepJoin.condition, 6, deepJoin.extraParts).has_value());
    // The widest join with "not" before every further part, and the deepest
    // run of "not"s, each word of them looked up in the keyword rows.
    const QString deepNots = u"not "_s.repeated(MaxBracketDepth - 2) + u"aaa and not bbb"_s;
    for (const QString &text : {words.mid(0, MaxExtraParts + 1).join(u" and not "_s), deepNots}) {
        const Translation negated = buildAndSearchWordQuery(text);
        QVERIFY2(negated.isValid(), qPrintable(text));
        QVERIFY2(datastore::findBySearchWordsJoinLanguage(t.lib(), negated.condition, 7, negated.extraParts).has_value(),
                 qPrintable(text));
        QVERIFY(datastore::findBySearchWordsJoin(t.lib(), negated.condition, negated.extraParts).has_value());
    }
    // No message may have been shown by any translation or query above.
    QVERIFY2(t.messages.shown.isEmpty(), qPrintable(t.messages.shownTexts().join(u'\n')));
}

QTEST_GUILESS_MAIN(tst_Translator)
#include "tst_translator.moc"
