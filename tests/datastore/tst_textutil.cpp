/*
 * Data-driven Qt tests fix the behaviour of the datastore text helpers: removing and detecting
 * quoted literals, stripping outer quotes, finding the first of several needles, dropping
 * separator comment lines, trimming and locating ASCII letters and digits, and clearing groups of
 * strings. Each _data slot declares its columns and rows. QtTest then runs the matching slot once
 * per row, and that slot fetches the row by column name and compares one helper call with the
 * expected value. Positions the helpers take and return are 1-based, and 0 means not found. No
 * state is shared between the slots.
 */
#include "datastore/textutil.h"

#include <QTest>

using namespace larkspan::datastore;

class TestTextUtil : public QObject
{
    Q_OBJECT

private slots:
    void removeStringLiterals_data();
    void removeStringLiterals();
    void isInsideStringLiteral_data();
    void isInsideStringLiteral();
    void stripOuterQuotes_data();
    void stripOuterQuotes();
    void findFirstOf_data();
    void findFirstOf();
    void removeSeparatorLines_data();
    void removeSeparatorLines();
    void trimToAlphanumeric_data();
    void trimToAlphanumeric();
    void alnumPositions_data();
    void alnumPositions();
    void isAlnumChar_data();
    void isAlnumChar();
    void clearStrings();
};

void TestTextUtil::removeStringLiterals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no literal") << QStringLiteral("a = b + c") << QStringLiteral("a = b + c");
    QTest::newRow("empty") << QString() << QString();
    // Either quote kind opens a literal that only the same kind closes, so the apostrophe in
    // "it's" is plain text and 'y' is a literal of its own; both are removed with their quotes,
    // and the spaces around them stay.
    QTest::newRow("apostrophe inside double quotes, then an apostrophe literal")
        << QStringLiteral("x = \"it's\" & 'y' & z") << QStringLiteral("x =  &  & z");
    QTest::newRow("double quote inside an apostrophe literal")
        << QStringLiteral("c = '\"' + d") << QStringLiteral("c =  + d");
    // Inside a literal, a quote after an odd number of backslashes does not close it, so this
    // literal ends only at the quote after b.
    QTest::newRow("one backslash keeps it open to the next quote")
        << QStringLiteral("s = \"a\\\"b\" + c") << QStringLiteral("s =  + c");
    // With an even number of backslashes the quote closes: "a\\" goes, and the later "b has no
    // closing quote, so it stays.
    QTest::newRow("two backslashes let the quote close")
        << QStringLiteral("s = \"a\\\\\" + \"b") << QStringLiteral("s =  + \"b");
    QTest::newRow("three backslashes escape again")
        << QStringLiteral("\"a\\\\\\\"b\" x") << QStringLiteral(" x");
    // A literal without a closing quote is kept from its opening quote to the end, while closed
    // literals before it are still removed.
    QTest::newRow("unclosed stays from its opening quote")
        << QStringLiteral("'a' and \"b c") << QStringLiteral(" and \"b c");
    QTest::newRow("escaped quote in an unclosed literal")
        << QStringLiteral("p \"a\\\"b") << QStringLiteral("p \"a\\\"b");
    QTest::newRow("adjacent empty literals") << QStringLiteral("\"\"''\"\"") << QString();
    QTest::newRow("lone quote at the end") << QStringLiteral("abc\"") << QStringLiteral("abc\"");
    // Backslashes escape only inside a literal: before an opening quote the backslash stays as
    // text and the quote still opens "b", which is removed.
    QTest::newRow("backslash before an opening quote opens anyway")
        << QStringLiteral("a\\\"b\" c") << QStringLiteral("a\\ c");
}

void TestTextUtil::removeStringLiterals()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(larkspan::datastore::removeStringLiterals(text), expected);
}

void TestTextUtil::isInsideStringLiteral_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inside");
    QTest::newRow("empty") << QString() << false;
    // Reports whether the text ends inside an unclosed literal; the rows follow the same quote and
    // backslash rules as removeStringLiterals.
    QTest::newRow("open double quote") << QStringLiteral("print \"abc") << true;
    QTest::newRow("open, with an escaped quote") << QStringLiteral("print \"a\\\"b") << true;
    QTest::newRow("closed after an escaped quote") << QStringLiteral("print \"a\\\"b\" ") << false;
    QTest::newRow("apostrophe inside a closed double-quoted literal")
        << QStringLiteral("x = \"it's\" ") << false;
    QTest::newRow("open apostrophe literal holding a double quote")
        << QStringLiteral("x = 'say \"hi") << true;
    // A doubled apostrophe is read as one literal closing and another opening, not as an escaped
    // apostrophe, so the text ends outside.
    QTest::newRow("two closed apostrophe literals") << QStringLiteral("x = 'it''s'") << false;
}

void TestTextUtil::isInsideStringLiteral()
{
    QFETCH(QString, text);
    QFETCH(bool, inside);
    QCOMPARE(larkspan::datastore::isInsideStringLiteral(text), inside);
}

void TestTextUtil::stripOuterQuotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("double quotes") << QStringLiteral("\"abc\"") << QStringLiteral("abc");
    // A leading quote and a trailing quote are removed independently of each other and of their
    // kind; a text that is a lone quote loses it and is left empty.
    QTest::newRow("mismatched quotes both go") << QStringLiteral("\"abc'") << QStringLiteral("abc");
    QTest::newRow("leading apostrophe only") << QStringLiteral("'abc") << QStringLiteral("abc");
    QTest::newRow("trailing quote only") << QStringLiteral("abc\"") << QStringLiteral("abc");
    QTest::newRow("two quotes") << QStringLiteral("\"\"") << QString();
    QTest::newRow("one quote") << QStringLiteral("'") << QString();
    QTest::newRow("empty") << QString() << QString();
    // Only one character comes off each end, so nested quotes keep their inner layer, and quotes
    // away from the ends are never touched.
    QTest::newRow("only one layer") << QStringLiteral("\"'a'\"") << QStringLiteral("'a'");
    QTest::newRow("inner quotes stay") << QStringLiteral("a \"b\" c") << QStringLiteral("a \"b\" c");
}

void TestTextUtil::stripOuterQuotes()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(larkspan::datastore::stripOuterQuotes(text), expected);
}

void TestTextUtil::findFirstOf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("needles");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("position");
    const QStringList brackets{QStringLiteral("("), QStringLiteral(")")};
    // In "a(b)c" the brackets sit at 2 and 4; a search from 3 skips the one at 2, and a search
    // from 5 finds neither.
    QTest::newRow("from 1") << QStringLiteral("a(b)c") << brackets << 1 << 2;
    QTest::newRow("from the needle itself") << QStringLiteral("a(b)c") << brackets << 2 << 2;
    QTest::newRow("from 3") << QStringLiteral("a(b)c") << brackets << 3 << 4;
    QTest::newRow("after both") << QStringLiteral("a(b)c") << brackets << 5 << 0;
    QTest::newRow("start past the end") << QStringLiteral("a(b)c") << brackets << 6 << 0;
    // A start below 1 or past the text's length gives 0; it is not clamped.
    QTest::newRow("start before 1") << QStringLiteral("a(b)c") << brackets << 0 << 0;
    QTest::newRow("neither occurs") << QStringLiteral("abc") << brackets << 1 << 0;
    // The smallest position over all needles wins, whatever their order in the list: ")" at 2
    // beats "(" at 4.
    QTest::newRow("later needle occurs first")
        << QStringLiteral("a)b(c") << brackets << 1 << 2;
    QTest::newRow("one needle missing, the other found")
        << QStringLiteral("ab)c") << brackets << 1 << 3;
    // OR at 3 comes before AND at 8, so the result is 3; matching is case-sensitive, and an empty
    // needle list finds nothing.
    QTest::newRow("words") << QStringLiteral("a OR b AND c")
                           << QStringList{QStringLiteral("AND"), QStringLiteral("OR")} << 1 << 3;
    QTest::newRow("case matters") << QStringLiteral("a AND b") << QStringList{QStringLiteral("and")} << 1 << 0;
    QTest::newRow("no needles") << QStringLiteral("a(b)c") << QStringList() << 1 << 0;
}

void TestTextUtil::findFirstOf()
{
    QFETCH(QString, text);
    QFETCH(QStringList, needles);
    QFETCH(int, start);
    QFETCH(int, position);
    QCOMPARE(larkspan::datastore::findFirstOf(text, needles, start), position);
}

void TestTextUtil::removeSeparatorLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // A separator here is a comment line: an apostrophe followed by a run of ten '=' characters,
    // with CR LF line ends.
    const QString sep = QStringLiteral("'==========");
    const QString nl = QStringLiteral("\r\n");

    QTest::newRow("no run") << QStringLiteral("'just a comment\r\n") << QStringLiteral("'just a comment\r\n");
    // Both frame lines go with their line breaks, whatever the length of the framed line, so only
    // the framed text is left.
    QTest::newRow("framed short line") << sep + nl + QStringLiteral("'ab") + nl + sep + nl
                                       << QStringLiteral("'ab") + nl;
    QTest::newRow("framed long line")
        << sep + nl + QStringLiteral("'a much longer comment line than the frame") + nl + sep + nl
        << QStringLiteral("'a much longer comment line than the frame") + nl;
    QTest::newRow("framed empty line") << sep + nl + nl + sep + nl << nl;
    QTest::newRow("consecutive separators")
        << QStringLiteral("'a") + nl + sep + nl + sep + nl + QStringLiteral("'b") + nl
        << QStringLiteral("'a") + nl + QStringLiteral("'b") + nl;
    QTest::newRow("longer run") << QStringLiteral("'a") + nl + sep + sep + nl + QStringLiteral("'b")
                                << QStringLiteral("'a") + nl + QStringLiteral("'b");
    // The whole comment line goes, from its apostrophe through the line break, even when the run
    // sits between other words.
    QTest::newRow("run inside a comment line")
        << QStringLiteral("'head ========== tail") + nl + QStringLiteral("'x") << QStringLiteral("'x");
    // Removal starts at the apostrophe, so blanks before it stay and join the next line.
    QTest::newRow("indent before the apostrophe stays")
        << QStringLiteral("  ") + sep + nl + QStringLiteral("'b") << QStringLiteral("  'b");
    // The first run found decides which lines go: after the '!' line is removed, the '=' separator
    // later in the text stays.
    QTest::newRow("only the chosen run goes")
        << QStringLiteral("'!!!!!!!!!!") + nl + QStringLiteral("'x") + nl + sep + nl
        << QStringLiteral("'x") + nl + sep + nl;
    // A separator must be followed by a line break to be removed, and one character after the
    // break is enough.
    QTest::newRow("last separator without a line break stays")
        << QStringLiteral("'a") + nl + sep << QStringLiteral("'a") + nl + sep;
    QTest::newRow("one character after the last separator is kept")
        << QStringLiteral("'a") + nl + sep + nl + QStringLiteral("x") << QStringLiteral("'a") + nl + QStringLiteral("x");
    // The removal starts at the apostrophe on the run's own line, not at the one in "Don't" on the
    // line above.
    QTest::newRow("apostrophe earlier on the line's own comment")
        << QStringLiteral("Don't stop") + nl + sep + nl << QStringLiteral("Don't stop") + nl;

    // Without an apostrophe on the run's own line there is no comment line
    // to remove; text on other lines must survive untouched.
    QTest::newRow("no apostrophe anywhere")
        << QStringLiteral("==========") + nl + QStringLiteral("abc") + nl
        << QStringLiteral("==========") + nl + QStringLiteral("abc") + nl;
    QTest::newRow("apostrophe only on an earlier line")
        << QStringLiteral("// don't touch") + nl + QStringLiteral("//**********") + nl + QStringLiteral("// end") + nl
        << QStringLiteral("// don't touch") + nl + QStringLiteral("//**********") + nl + QStringLiteral("// end") + nl;
    // A bare run line with no apostrophe stays, while the separator lines on both sides of it go.
    QTest::newRow("bare run line between two separator lines")
        << sep + nl + QStringLiteral("==========") + nl + sep + nl + QStringLiteral("'z")
        << QStringLiteral("==========") + nl + QStringLiteral("'z");
}

void TestTextUtil::removeSeparatorLines()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(larkspan::datastore::removeSeparatorLines(text), expected);
}

void TestTextUtil::trimToAlphanumeric_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Leading and trailing characters other than ASCII letters and digits are trimmed; everything
    // between the first and the last letter or digit stays.
    QTest::newRow("dashes around") << QStringLiteral("--abc--") << QStringLiteral("abc");
    QTest::newRow("dots before one letter") << QStringLiteral("...x") << QStringLiteral("x");
    QTest::newRow("one letter then dots") << QStringLiteral("x...") << QStringLiteral("x");
    QTest::newRow("only dots") << QStringLiteral("...") << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("single letter") << QStringLiteral("a") << QStringLiteral("a");
    QTest::newRow("inner blanks stay") << QStringLiteral("  a b  ") << QStringLiteral("a b");
    QTest::newRow("accented letters are trimmed") << QStringLiteral("\u00e9-abc-\u00e9") << QStringLiteral("abc");
    QTest::newRow("digits count") << QStringLiteral("(1)") << QStringLiteral("1");
}

void TestTextUtil::trimToAlphanumeric()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(larkspan::datastore::trimToAlphanumeric(text), expected);
}

void TestTextUtil::alnumPositions_data()
{
    QTest::addColumn<QString>("text");
    // length limits the search to the first length characters; both results are 1-based.
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("whole text") << QStringLiteral("--ab--") << 6 << 3 << 4;
    QTest::newRow("cut inside the letters") << QStringLiteral("--ab--") << 3 << 3 << 3;
    // With no letter or digit in the searched span, firstAlnumPos gives length + 1 and
    // lastAlnumPos gives 0: length 2 gives 3 and 0, and "..." with length 3 gives 4.
    QTest::newRow("cut before the letters") << QStringLiteral("--ab--") << 2 << 3 << 0;
    QTest::newRow("length past the end") << QStringLiteral("ab") << 10 << 1 << 2;
    QTest::newRow("none") << QStringLiteral("...") << 3 << 4 << 0;
    QTest::newRow("empty") << QString() << 0 << 1 << 0;
}

void TestTextUtil::alnumPositions()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(int, first);
    QFETCH(int, last);
    QCOMPARE(firstAlnumPos(text, length), first);
    QCOMPARE(lastAlnumPos(text, length), last);
}

void TestTextUtil::isAlnumChar_data()
{
    QTest::addColumn<QChar>("c");
    QTest::addColumn<bool>("alnum");
    // The rows sit on each side of the ASCII ranges 0-9, A-Z and a-z; underscore, é and fullwidth
    // A (U+FF21) do not count.
    const struct { char16_t c; bool alnum; } cases[] = {
        {u'/', false}, {u'0', true}, {u'9', true}, {u':', false}, {u'@', false}, {u'A', true},
        {u'Z', true},  {u'[', false}, {u'`', false}, {u'a', true}, {u'z', true}, {u'{', false},
        {u'_', false}, {0x00E9, false}, {0xFF21, false},
    };
    for (const auto &row : cases)
        QTest::addRow("U+%04X", unsigned(row.c)) << QChar(row.c) << row.alnum;
}

void TestTextUtil::isAlnumChar()
{
    QFETCH(QChar, c);
    QFETCH(bool, alnum);
    QCOMPARE(larkspan::datastore::isAlnumChar(c), alnum);
}

void TestTextUtil::clearStrings()
{
    QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"), d = QStringLiteral("d");
    // clearThreeStrings empties its three arguments through their references and leaves d alone;
    // clearFourStrings then empties all four.
    clearThreeStrings(a, b, c);
    QCOMPARE(QStringList({a, b, c, d}), QStringList({QString(), QString(), QString(), QStringLiteral("d")}));
    a = b = c = QStringLiteral("x");
    clearFourStrings(a, b, c, d);
    QCOMPARE(QStringList({a, b, c, d}), QStringList(4, QString()));
}

// Runs the tests with a QCoreApplication and no GUI; the moc include below builds the meta-object
// for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestTextUtil)
#include "tst_textutil.moc"
