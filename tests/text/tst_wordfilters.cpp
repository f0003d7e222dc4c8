// The word tools behind keyword texts and noise words: punctuation clean-up,
// taking a word out of a delimited list, and the noise-word list.
#include "text/wordfilters.h"

#include <QRandomGenerator>
#include <QTest>

using namespace larkspan::text;

class tst_WordFilters : public QObject
{
    Q_OBJECT

private slots:
    void punctuationTableOrder();
    void replacePunctuation_data();
    void replacePunctuation();
    void replacePunctuation_isTheTableInOrder();
    void removeFromDelimitedList_data();
    void removeFromDelimitedList();
    void noiseWords_data();
    void noiseWords();
    void unloadedListHoldsNoNoise();
    void itemFilters_data();
    void itemFilters();
    void removeDuplicateWords_data();
    void removeDuplicateWords();
    void buildKeywordText_data();
    void buildKeywordText();
};

namespace {

// A loaded list of four noise words, one with an apostrophe. It is built once on first use as a
// function-local static, and itemFilters copies it.
const NoiseWordList &someNoise()
{
    static const NoiseWordList list({u"the"_qs, u"and"_qs, u"of"_qs, u"don't"_qs});
    return list;
}

} // namespace

void tst_WordFilters::punctuationTableOrder()
{
    const QStringList &table = punctuationTable();
    // The table has 40 entries in a fixed order that later tests depend on: comma first, accent
    // plus blank at 9, tab at 11, CR LF at 32, the three apostrophe pairs at 33 to 35, backslash
    // at 36 and the en dash last at 39.
    QCOMPARE(table.size(), 40);
    QCOMPARE(table.at(0), u","_qs);
    QCOMPARE(table.at(9), u"\u00B4 "_qs);
    QCOMPARE(table.at(11), u"\t"_qs);
    QCOMPARE(table.at(32), u"\r\n"_qs);
    QCOMPARE(table.at(33), u"''"_qs);
    QCOMPARE(table.at(34), u"' "_qs);
    QCOMPARE(table.at(35), u" '"_qs);
    QCOMPARE(table.at(36), u"\\"_qs);
    QCOMPARE(table.at(39), u"\u2013"_qs);
    // A lone apostrophe and the accent without its blank are not entries.
    QVERIFY(!table.contains(u"'"_qs));
    QVERIFY(!table.contains(u"\u00B4"_qs));
}

void tst_WordFilters::replacePunctuation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << QString();
    // The trim of outer blanks runs before the replacements, so the blank left by the final full
    // stop stays.
    QTest::newRow("comma and full stop, no final trim") << u"Hello, world."_qs << u"Hello world "_qs;
    QTest::newRow("outer blanks trimmed first") << u"  word  "_qs << u"word"_qs;
    QTest::newRow("four blanks become one") << u"a    b"_qs << u"a b"_qs;
    // Blanks collapse by replacing triples and then pairs, not to a single blank: five gives three
    // after the triple step and two after the pair step.
    QTest::newRow("five blanks become two") << u"a     b"_qs << u"a  b"_qs;
    // Plain text: quoting apostrophes around a word go, one inside stays.
    QTest::newRow("apostrophe inside a word stays") << u"don't"_qs << u"don't"_qs;
    QTest::newRow("quoted word") << u"'quoted' word"_qs << u"quoted word"_qs;
    QTest::newRow("quoted word inside") << u"rock 'n' roll"_qs << u"rock n roll"_qs;
    QTest::newRow("quote before a full stop") << u"say 'hi'. ok"_qs << u"say hi ok"_qs;
    QTest::newRow("closing quote after a word") << u"the boys' toys"_qs << u"the boys toys"_qs;
    QTest::newRow("two apostrophes in a row") << u"a'' b"_qs << u"a b"_qs;
    // "''" is replaced first, leaving "a ' b"; then the entry "' " turns the lone apostrophe and
    // its blank into one blank, and the blanks collapse to one.
    QTest::newRow("three apostrophes") << u"a''' b"_qs << u"a b"_qs;
    // No entry matches here; only one apostrophe is removed from the start and one from the end of
    // the whole text, while the inner one in "it's" stays.
    QTest::newRow("quotes at the ends of the text") << u"'tis it's x'"_qs << u"tis it's x"_qs;
    QTest::newRow("lone apostrophe") << u"'"_qs << QString();
    // The first trim removes only blanks, and tab is a table entry, so the leading tab becomes a
    // blank that stays.
    QTest::newRow("tab is punctuation, not a blank") << u"\tTab"_qs << u" Tab"_qs;
    QTest::newRow("CR LF") << u"line1\r\nline2"_qs << u"line1 line2"_qs;
    QTest::newRow("lone LF stays") << u"line1\nline2"_qs << u"line1\nline2"_qs;
    QTest::newRow("accent with its blank") << u"it\u00B4 s"_qs << u"it s"_qs;
    QTest::newRow("accent alone stays") << u"it\u00B4s"_qs << u"it\u00B4s"_qs;
    // The opening quote becomes a leading blank that is not trimmed again, and the dash becomes
    // the blank between the words.
    QTest::newRow("typographic quotes and dash") << u"\u201Cword\u201D\u2013x"_qs << u" word x"_qs;
    QTest::newRow("operators") << u"C++"_qs << u"C "_qs;
    QTest::newRow("brackets and backslash") << u"a[b]{c}<d>\\e"_qs << u"a b c d e"_qs;
    // Nine blanks become three after the triple step and two after the pair step.
    QTest::newRow("nine symbols leave two blanks") << u"@#$%^&*()"_qs << u"  "_qs;
    QTest::newRow("letters of any script stay") << u"Größe"_qs << u"Größe"_qs;
}

void tst_WordFilters::replacePunctuation()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::replacePunctuation(text), expected);
}

void tst_WordFilters::replacePunctuation_isTheTableInOrder()
{
    // Texts made of the table's characters, blanks and letters, where one
    // replacement makes or hides the match of a later one: the result is
    // the table's entries replaced one after the other.
    QString alphabet = u"  ax'\u00B4\r\n"_qs;
    for (const QString &entry : punctuationTable())
        alphabet += entry;
    // A fixed seed makes the 2000 texts the same on every run, so a failure can be reproduced.
    QRandomGenerator rng(1214);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int length = rng.bounded(1, 16);
        for (int i = 0; i < length; ++i)
            text += alphabet.at(rng.bounded(alphabet.size()));
        // A reference model of the expected order: trim blanks, replace every entry in table
        // order, collapse triples then pairs, then strip one apostrophe from each end.
        QString expected = trimBlanks(text);
        for (const QString &entry : punctuationTable())
            expected.replace(entry, u" "_qs);
        // Worked example: four blanks become two after this step and one after the next.
        expected.replace(u"   "_qs, u" "_qs);
        expected.replace(u"  "_qs, u" "_qs);
        if (expected.startsWith(u'\''))
            expected.remove(0, 1);
        if (expected.endsWith(u'\''))
            expected.chop(1);
        QCOMPARE(::replacePunctuation(text), expected);
    }
}

void tst_WordFilters::removeFromDelimitedList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("middle") << u"alpha beta gamma"_qs << u"beta"_qs << u" "_qs << u"alpha gamma"_qs;
    QTest::newRow("any letter case") << u"Alpha,BETA,gamma"_qs << u"beta"_qs << u","_qs << u"Alpha,gamma"_qs;
    // Whole items are compared without regard to letter case, including case folding beyond ASCII.
    QTest::newRow("non-ASCII letter case") << u"Straße;ÉTÉ;x"_qs << u"été"_qs << u";"_qs << u"Straße;x"_qs;
    QTest::newRow("only the word") << u"beta"_qs << u"BETA"_qs << u","_qs << QString();
    // Of two adjacent copies, only one is removed and the other stays.
    QTest::newRow("neighbours: first goes") << u"a,a,b"_qs << u"a"_qs << u","_qs << u"a,b"_qs;
    // Separated copies at the first and last positions are both removed.
    QTest::newRow("first and last") << u"x;y;x"_qs << u"x"_qs << u";"_qs << u"y"_qs;
    // Only whole items match: "beta" inside "betamax" is left alone.
    QTest::newRow("part of a word stays") << u"betamax beta"_qs << u"beta"_qs << u" "_qs << u"betamax"_qs;
    QTest::newRow("absent") << u"alpha beta"_qs << u"bet"_qs << u" "_qs << u"alpha beta"_qs;
    QTest::newRow("long delimiter") << u"a, b, c"_qs << u"b"_qs << u", "_qs << u"a, c"_qs;
    QTest::newRow("empty list") << QString() << u"x"_qs << u","_qs << QString();
    QTest::newRow("word with apostrophe") << u"don't stop"_qs << u"DON'T"_qs << u" "_qs << u"stop"_qs;
}

void tst_WordFilters::removeFromDelimitedList()
{
    QFETCH(QString, list);
    QFETCH(QString, word);
    QFETCH(QString, delimiter);
    QFETCH(QString, expected);
    QCOMPARE(::removeFromDelimitedList(list, word, delimiter), expected);
}

void tst_WordFilters::noiseWords_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("noise");
    const QStringList some{u"the"_qs, u"And"_qs, u"Über"_qs};
    QTest::newRow("listed") << some << u"the"_qs << true;
    QTest::newRow("other letter case") << some << u"THE"_qs << true;
    QTest::newRow("stored in capitals") << some << u"and"_qs << true;
    QTest::newRow("non-ASCII letter case") << some << u"über"_qs << true;
    QTest::newRow("longer word") << some << u"then"_qs << false;
    QTest::newRow("part of a word") << some << u"th"_qs << false;
    QTest::newRow("empty word") << some << QString() << true;
    // A phrase counts as noise when it matches neighbouring entries in list order, so "the and" is
    // noise but "and the" is not.
    QTest::newRow("neighbours in the list") << some << u"the and"_qs << true;
    QTest::newRow("not neighbours") << some << u"and the"_qs << false;
    // A list built from an empty table still treats the empty word as noise.
    QTest::newRow("empty table, empty word") << QStringList() << QString() << true;
    QTest::newRow("empty table, a word") << QStringList() << u"the"_qs << false;
}

void tst_WordFilters::noiseWords()
{
    QFETCH(QStringList, words);
    QFETCH(QString, word);
    QFETCH(bool, noise);
    const NoiseWordList list(words);
    QCOMPARE(list.isCommonWord(word), noise);
    // Whatever the words, the list's text is expected to end with two blanks.
    QVERIFY(list.text().endsWith(u"  "_qs));
}

void tst_WordFilters::unloadedListHoldsNoNoise()
{
    // A list whose loading failed must not swallow empty items either.
    const NoiseWordList list;
    // Unlike a list built from an empty table, a default-built list treats nothing as noise, not
    // even the empty word.
    QVERIFY(!list.isCommonWord(QString()));
    QVERIFY(!list.isCommonWord(u"the"_qs));
}

void tst_WordFilters::itemFilters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("common");   // removeCommonWords
    QTest::addColumn<QString>("search");   // filterSearchWords
    QTest::newRow("numbers, empty items and noise go")
        << u" alpha , 12,, The ,beta,-1.5,1,000,2e10,.5 "_qs << u","_qs << true << u"alpha,beta"_qs << u"alpha,beta"_qs;
    QTest::newRow("only noise") << u"the,AND,of"_qs << u","_qs << true << QString() << QString();
    QTest::newRow("digit first: only the search filter drops it")
        << u"3com;x;1.2.3"_qs << u";"_qs << true << u"3com;x;1.2.3"_qs << u"x"_qs;
    QTest::newRow("noise word with an apostrophe") << u"Don't stop"_qs << u" "_qs << true << u"stop"_qs << u"stop"_qs;
    // The double blank produces an empty item, which is dropped.
    QTest::newRow("blank separator, double blanks") << u"a  b"_qs << u" "_qs << true << u"a b"_qs << u"a b"_qs;
    // The separator is found without regard to case, and the items are rejoined with the separator
    // as given, so "X" comes out as "x".
    QTest::newRow("separator found ignoring case") << u"aXbxc"_qs << u"x"_qs << true << u"axbxc"_qs << u"axbxc"_qs;
    // With no list loaded, noise words stay but empty items are still removed.
    QTest::newRow("unloaded list still drops empty items")
        << u"the,,x"_qs << u","_qs << false << u"the,x"_qs << u"the,x"_qs;
    QTest::newRow("letters of any script") << u"Café, Zoë"_qs << u","_qs << true << u"Café,Zoë"_qs << u"Café,Zoë"_qs;
}

void tst_WordFilters::itemFilters()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(bool, loaded);
    QFETCH(QString, common);
    QFETCH(QString, search);
    // Either a copy of the shared loaded list or a default-built list that holds no noise.
    const NoiseWordList noise = loaded ? someNoise() : NoiseWordList();
    QCOMPARE(removeCommonWords(text, separator, noise), common);
    QCOMPARE(filterSearchWords(text, separator, noise), search);
}

void tst_WordFilters::removeDuplicateWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Words are compared without regard to case, and the first written form is the one kept.
    QTest::newRow("first written form stays") << u"Word word WORD other"_qs << u"Word other"_qs;
    QTest::newRow("non-ASCII letter case") << u"Été été"_qs << u"Été"_qs;
    // Runs of blanks separate words, and the result is joined with single blanks with no outer
    // blanks.
    QTest::newRow("runs of blanks") << u"  a  b a "_qs << u"a b"_qs;
    QTest::newRow("empty") << QString() << QString();
}

void tst_WordFilters::removeDuplicateWords()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::removeDuplicateWords(text), expected);
}

void tst_WordFilters::buildKeywordText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Punctuation becomes blanks, the noise word "the" goes in both its forms, "42" and the
    // digit-first "3rd" go, and later case variants of "Quick" and "fox" are removed as
    // duplicates.
    QTest::newRow("a comment") << u"The 'Quick' fox, the quick FOX; 42 3rd\r\n(done)"_qs << u"Quick fox done"_qs;
    QTest::newRow("punctuation, numbers and noise only") << u"-- 42, the (and) 7.5 \u2013 of"_qs << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("inner apostrophe kept, noise word with one dropped")
        << u"It's what we don't want"_qs << u"It's what we want"_qs;
    QTest::newRow("letters of any script") << u"Café für Zoë"_qs << u"Café für Zoë"_qs;
}

void tst_WordFilters::buildKeywordText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::buildKeywordText(text, someNoise()), expected);
}

QTEST_GUILESS_MAIN(tst_WordFilters)

#include "tst_wordfilters.moc"
