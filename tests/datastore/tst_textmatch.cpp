// The registered LIKE: its wildcards on characters (not UTF-16 units), case
// ignored for every letter, the byte-level road for plain runs giving the
// same answers as the character-level one, and the pattern limit.
#include "datastore/connection.h"
#include "datastore/textmatch.h"
#include "templibrary.h"

#include <QRandomGenerator>
#include <QTest>

#include <optional>
#include <vector>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

// Both roads of the UTF-8 matcher, and the QString entry, must agree.
std::optional<bool> agreedAnswer(const QString &pattern, const QString &text, QChar escape = QChar())
{
    const QByteArray p = pattern.toUtf8();
    const QByteArray t = text.toUtf8();
    const char32_t e = escape.unicode();
    // Each road gets the same UTF-8 bytes, so any difference comes from the path alone; a null
    // QChar stands for "no escape".
    const bool fast = likeMatchesUtf8(p.constData(), int(p.size()), t.constData(), int(t.size()), e, LikePath::Fast);
    const bool general =
        likeMatchesUtf8(p.constData(), int(p.size()), t.constData(), int(t.size()), e, LikePath::General);
    const bool entry = likeMatches(pattern, text, escape);
    // Any disagreement gives nullopt, so a caller comparing with an engaged optional fails on a
    // split answer as well as on a wrong one.
    if (fast != general || fast != entry)
        return std::nullopt;
    return fast;
}

// A matcher written the plain way, for the random comparison: the pattern
// as steps, then every way of letting % take characters (memoised).
struct Step
{
    // Star is %, Any is _, Char is a literal and List is a bracket list; ch is used only by Char,
    // negate and ranges only by List, and a single member is stored as a range whose ends are
    // equal.
    enum Kind { Star, Char, Any, List } kind;
    char32_t ch = 0;
    bool negate = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
};

std::vector<Step> steps(const std::u32string &p)
{
    std::vector<Step> out;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == U'%') {
            out.push_back({Step::Star, 0, false, {}});
        } else if (p[i] == U'_') {
            out.push_back({Step::Any, 0, false, {}});
        } else if (p[i] == U'[') {
            // j skips an optional ! after the [; a ] in the first member position is a member, so
            // the search for the closing ] starts one further on, e.g. "[]a]x" gives j = 1, close
            // = 3 and members ] and a.
            size_t j = i + 1;
            const bool negate = j < p.size() && p[j] == U'!';
            if (negate)
                ++j;
            size_t close = j < p.size() && p[j] == U']' ? j + 1 : j;
            while (close < p.size() && p[close] != U']')
                ++close;
            // With no closing ], the [ becomes a literal and reading resumes at the next
            // character, which is why "a[b" matches itself and "[[[a]" is a list opened by the
            // last two brackets.
            if (close >= p.size()) {
                out.push_back({Step::Char, U'[', false, {}});
                continue;
            }
            Step list{Step::List, 0, negate, {}};
            for (size_t k = j; k < close; ++k) {
                // A - makes a range only when a character follows it inside the list, so in "[a-]"
                // both a and - are members; a range with lo above hi, as in [z-a], never holds
                // anything.
                if (k + 2 < close && p[k + 1] == U'-') {
                    list.ranges.emplace_back(p[k], p[k + 2]);
                    k += 2;
                } else {
                    list.ranges.emplace_back(p[k], p[k]);
                }
            }
            out.push_back(list);
            // Jumping to close lets the loop's ++i step past the ].
            i = close;
        } else {
            out.push_back({Step::Char, p[i], false, {}});
        }
    }
    return out;
}

// Folding the whole pattern also folds range ends, so "[A-C]x" becomes "[a-c]x" before steps are
// built. Converting to UCS-4 makes each step consume one character rather than one UTF-16 unit.
// There is no escape handling, so callers use it only for patterns without an escape.
bool plainMatch(const QString &pattern, const QString &text)
{
    const QList<uint> p32 = pattern.toCaseFolded().toUcs4();
    const QList<uint> t32 = text.toCaseFolded().toUcs4();
    const std::vector<Step> s = steps(std::u32string(p32.begin(), p32.end()));
    const std::u32string t(t32.begin(), t32.end());
    // can[i][j]: steps from i match text from j.
    std::vector<std::vector<char>> can(s.size() + 1, std::vector<char>(t.size() + 1, 0));
    // Only the empty remainder of steps matches the empty remainder of text; every other cell in
    // the last row stays 0.
    can[s.size()][t.size()] = 1;
    for (size_t i = s.size(); i-- > 0;) {
        // j runs downward so can[i][j + 1] is already filled when a Star reads it.
        for (size_t j = t.size() + 1; j-- > 0;) {
            const Step &st = s[i];
            if (st.kind == Step::Star) {
                // A Star either matches nothing and hands over to the next step, or takes one more
                // character and stays on the same step.
                can[i][j] = can[i + 1][j] || (j < t.size() && can[i][j + 1]);
                continue;
            }
            // A non-Star step needs a character, so at the end of the text the cell stays 0.
            if (j == t.size())
                continue;
            bool one = false;
            switch (st.kind) {
            case Step::Char: one = st.ch == t[j]; break;
            case Step::Any: one = true; break;
            case Step::List: {
                bool in = false;
                for (const auto &[lo, hi] : st.ranges)
                    in = in || (lo <= t[j] && t[j] <= hi);
                // A character in no range matches only a negated list, and a character in some
                // range matches only a plain one.
                one = in != st.negate;
                break;
            }
            case Step::Star: break;
            }
            can[i][j] = one && can[i + 1][j + 1];
        }
    }
    return can[0][0];
}

} // namespace

// QTest runs each private slot as a test; semantics_data fills the table that semantics reads row
// by row.
class tst_TextMatch : public QObject
{
    Q_OBJECT

private slots:
    void semantics_data();
    void semantics();
    void randomPatternsAgree();
    void patternLimit();
    void longPlainPatternOnLongText();
    void longRunsOfBrackets();
};

void tst_TextMatch::semantics_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escape");
    QTest::addColumn<bool>("expected");

    const QString smile = u"\U0001F600"_qs;      // one character, two UTF-16 units, four bytes
    const QString gothic = u"\U00010330"_qs;     // another one beyond the BMP
    struct Row
    {
        const char *tag;
        QString pattern, text;
        bool expected;
        // An empty escape means the row has no escape. It is the last member so that rows without
        // one can leave it out.
        QString escape = {};
    };
    const Row rows[] = {
        // Letter case, beyond ASCII.
        {"accented letters", u"%ÉCOLE%"_qs, u"une école"_qs, true},
        {"Greek with final sigma", u"ΣΟΦΟΣ"_qs, u"σοφος"_qs, true},
        {"Greek final sigma letter", u"%ς"_qs, u"ΟΔΟΣ"_qs, true},
        {"Cyrillic", u"%привет%"_qs, u"ПРИВЕТ мир"_qs, true},
        {"Kelvin sign is k", u"%kelvin%"_qs, u"\u212Aelvin"_qs, true},
        {"Deseret capital", u"%\U00010428%"_qs, u"x\U00010400y"_qs, true},
        {"sharp s is not ss", u"%STRASSE%"_qs, u"straße"_qs, false},
        {"plain miss", u"%xyz%"_qs, u"abc"_qs, false},
        // The runs between %.
        {"prefix", u"abc%"_qs, u"ABCdef"_qs, true},
        {"prefix miss", u"abc%"_qs, u"xabc"_qs, false},
        {"suffix", u"%def"_qs, u"abcDEF"_qs, true},
        {"suffix miss", u"%def"_qs, u"defx"_qs, false},
        {"whole", u"abc"_qs, u"ABC"_qs, true},
        {"whole longer text", u"abc"_qs, u"abcd"_qs, false},
        {"percent alone", u"%"_qs, u""_qs, true},
        {"empty pattern, empty text", u""_qs, u""_qs, true},
        {"empty pattern, some text", u""_qs, u"a"_qs, false},
        {"percent runs", u"%%a%%"_qs, u"xax"_qs, true},
        {"runs in order", u"%ab%cd%"_qs, u"cd ab cd"_qs, true},
        {"runs out of order", u"%cd%ab"_qs, u"ab cd"_qs, false},
        {"last run after the middle", u"%ab%ab"_qs, u"xabyabab"_qs, true},
        {"last run overlaps the middle", u"a%aa"_qs, u"aa"_qs, false},
        {"first and last share nothing", u"ab%ba"_qs, u"aba"_qs, false},
        {"first and last meet", u"ab%ba"_qs, u"abba"_qs, true},
        // _ and lists: one character each, whatever its size.
        {"underscore", u"a_c"_qs, u"abc"_qs, true},
        {"underscore is not zero", u"a_c"_qs, u"ac"_qs, false},
        {"underscore takes a pair", u"Z_Z"_qs, u"Z"_qs + smile + u"Z"_qs, true},
        {"two underscores are not one pair", u"Z__Z"_qs, u"Z"_qs + smile + u"Z"_qs, false},
        {"underscore after a pair", u"%"_qs + smile + u"_"_qs, u"x"_qs + smile + gothic, true},
        {"list", u"[bc]at"_qs, u"Cat"_qs, true},
        {"list miss", u"[bc]at"_qs, u"rat"_qs, false},
        {"negated list", u"[!bc]at"_qs, u"rat"_qs, true},
        {"negated list miss", u"[!bc]at"_qs, u"bat"_qs, false},
        {"range", u"v[0-9]"_qs, u"v7"_qs, true},
        {"range folds", u"[A-C]x"_qs, u"bX"_qs, true},
        {"list holds a pair", u"a[x"_qs + smile + u"]b"_qs, u"a"_qs + smile + u"b"_qs, true},
        {"negated list takes a pair", u"a[!x]b"_qs, u"a"_qs + smile + u"b"_qs, true},
        {"range beyond the BMP", u"[\U00010300-\U0001034F]"_qs, gothic, true},
        {"bracket first is a member", u"[]a]x"_qs, u"]x"_qs, true},
        {"bracket keeps percent", u"100[%]"_qs, u"100%"_qs, true},
        {"bracket keeps percent, miss", u"100[%]"_qs, u"1000"_qs, false},
        {"open bracket alone is literal", u"a[b"_qs, u"a[b"_qs, true},
        {"brackets opening a list", u"[[[a]"_qs, u"a"_qs, true},
        {"empty range", u"[z-a]"_qs, u"m"_qs, false},
        {"negated empty range", u"[!z-a]"_qs, u"m"_qs, true},
        {"overlapping ranges", u"[a-dc-f]"_qs, u"E"_qs, true},
        {"ranges and members", u"[x-z0b-c]"_qs, u"a"_qs, false},
        {"wildcards in a middle run", u"%a_c%"_qs, u"xxabbcaXc"_qs, true},
        {"wildcards in the last run", u"%[0-9]_"_qs, u"v1.2a"_qs, true},
        {"wildcards in the last run, miss", u"%[0-9]_"_qs, u"v1.a2"_qs, false},
        // An escape character.
        {"escaped percent", u"100\\%"_qs, u"100%"_qs, true, u"\\"_qs},
        {"escaped percent is no wildcard", u"100\\%"_qs, u"1000"_qs, false, u"\\"_qs},
        {"escaped underscore", u"a\\_b"_qs, u"a_b"_qs, true, u"\\"_qs},
        {"escaped underscore miss", u"a\\_b"_qs, u"axb"_qs, false, u"\\"_qs},
        {"escape at the end", u"ab\\"_qs, u"ab\\"_qs, true, u"\\"_qs},
        {"escape is a letter", u"%x%%"_qs, u"50%"_qs, true, u"x"_qs},
    };
    // The stream order must follow the column order, pattern, text, escape, expected, which
    // differs from the order of the Row members.
    for (const Row &row : rows)
        QTest::newRow(row.tag) << row.pattern << row.text << row.escape << row.expected;
}

void tst_TextMatch::semantics()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(QString, escape);
    QFETCH(bool, expected);

    // Only the first character of the escape column is used.
    const QChar e = escape.isEmpty() ? QChar() : escape.at(0);
    QCOMPARE(agreedAnswer(pattern, text, e), std::optional<bool>(expected));
    // plainMatch knows no escape, so escape rows are checked only by the three roads and by
    // SQLite.
    if (escape.isEmpty())
        QCOMPARE(plainMatch(pattern, text), expected);

    // The same through SQLite's LIKE operator.
    TempLibrary t;
    QVERIFY(t.ok());
    // The text is bound as ?2 and the pattern as ?1; the expression yields 1 or 0.
    if (escape.isEmpty())
        QCOMPARE(t.scalar(u"SELECT ?2 LIKE ?1"_qs, {pattern, text}).toInt(), expected ? 1 : 0);
    else
        QCOMPARE(t.scalar(u"SELECT ?2 LIKE ?1 ESCAPE ?3"_qs, {pattern, text, escape}).toInt(), expected ? 1 : 0);
}

void tst_TextMatch::randomPatternsAgree()
{
    // Small alphabets make matches likely and every wildcard frequent.
    const QStringList patternParts{u"a"_qs, u"A"_qs, u"b"_qs, u"é"_qs, u"\U0001F600"_qs, u"%"_qs, u"_"_qs,
                                   u"[ab]"_qs, u"[!a]"_qs, u"[a-é]"_qs, u"["_qs, u"]"_qs, u"k"_qs};
    // The Kelvin sign folds to k: an ASCII pattern matches it only in the folded text.
    const QStringList textParts{u"a"_qs, u"B"_qs, u"É"_qs, u"\U0001F600"_qs, u"["_qs, u"]"_qs, u"c"_qs, u"K"_qs,
                                u"\u212A"_qs};
    // A fixed seed makes every round repeatable, and a failure message prints the pattern and text
    // that caused it.
    QRandomGenerator random(20261214);
    for (int round = 0; round < 4000; ++round) {
        QString pattern;
        // bounded(7) gives 0 to 6 parts, so empty patterns occur; texts get 0 to 8 parts.
        for (int n = random.bounded(7); n > 0; --n)
            pattern += patternParts.at(random.bounded(patternParts.size()));
        QString text;
        for (int n = random.bounded(9); n > 0; --n)
            text += textParts.at(random.bounded(textParts.size()));
        // No escape is passed, so plainMatch can serve as the reference here.
        const auto answer = agreedAnswer(pattern, text);
        QVERIFY2(answer.has_value(), qPrintable(pattern + u" / "_qs + text));
        QVERIFY2(*answer == plainMatch(pattern, text), qPrintable(pattern + u" / "_qs + text));
    }
}

void tst_TextMatch::patternLimit()
{
    TempLibrary t;
    QVERIFY(t.ok());
    const QString text = u"x"_qs.repeated(1000);
    // The limit counts bytes: 50,000 of them pass.
    const QString atLimit = u"%"_qs + u"x"_qs.repeated(LikePatternLimit - 2) + u"%"_qs;
    QVERIFY(likePatternFits(atLimit));
    QCOMPARE(t.scalar(u"SELECT ?2 LIKE ?1"_qs, {atLimit, text}).toInt(), 0);

    // The first is one ASCII byte over. In the second, each é takes two UTF-8 bytes, so
    // LikePatternLimit / 2 + 1 of them exceeds the limit by bytes although it has only about half
    // that many characters.
    for (const QString &tooLong : {atLimit + u"x"_qs, u"é"_qs.repeated(LikePatternLimit / 2 + 1)}) {
        QVERIFY(!likePatternFits(tooLong));
        auto rs = t.db().query(u"SELECT ?2 LIKE ?1"_qs, {tooLong, text});
        // The too-long pattern makes the query fail with the matcher's own message, not a false
        // result.
        QVERIFY(!rs);
        QCOMPARE(rs.error().description, likePatternTooLongText());
    }
    // The connection goes on.
    QCOMPARE(t.scalar(u"SELECT ?2 LIKE ?1"_qs, {u"%X%"_qs, text}).toInt(), 1);
}

void tst_TextMatch::longPlainPatternOnLongText()
{
    // The shape that froze the program: a long plain run against a long text
    // that almost holds it at every position. Each run is searched in one
    // pass, so this finishes at once (a run compared at every position would
    // take 50,000 x 200,000 steps).
    TempLibrary t;
    QVERIFY(t.ok());
    const QString text = u"a"_qs.repeated(200000);
    // The pattern is exactly LikePatternLimit bytes. The run needs a b after LikePatternLimit - 3
    // a's, and the text has only a's, so it fails. Appending B makes it match because case is
    // ignored.
    const QString pattern = u"%"_qs + u"a"_qs.repeated(LikePatternLimit - 3) + u"b%"_qs;
    QCOMPARE(t.scalar(u"SELECT ?2 LIKE ?1"_qs, {pattern, text}).toInt(), 0);
    QCOMPARE(t.scalar(u"SELECT ?2 LIKE ?1"_qs, {pattern, text + u"B"_qs}).toInt(), 1);
}

void tst_TextMatch::longRunsOfBrackets()
{
    // Unclosed [ by the ten thousand, and a list of as many members: read
    // in one pass and searched, these finish at once (each [ looking for
    // its ] to the end, or each character walking the list, took seconds).
    TempLibrary t;
    QVERIFY(t.ok());
    // Every [ is unclosed and so literal, and the pattern stays ten bytes under the limit. A
    // pattern equal to the text therefore matches, while the version needing an x finds none.
    const QString brackets = u"["_qs.repeated(LikePatternLimit - 10);
    QCOMPARE(t.scalar(u"SELECT ?2 LIKE ?1"_qs, {brackets, brackets}).toInt(), 1);
    QCOMPARE(t.scalar(u"SELECT ?2 LIKE ?1"_qs, {u"%"_qs + brackets + u"x%"_qs, brackets + brackets}).toInt(), 0);
    QString members;
    // The members are every second code point from U+4E00, as many as a quarter of the limit.
    for (char16_t c = 0x4E00; members.size() < LikePatternLimit / 4; c += 2)
        members += QChar(c);
    const QString list = u"%["_qs + members + u"]%"_qs;
    // U+4E01 lies at an odd offset from U+4E00, so it is never a member and the first query gives
    // 0. 0x4E00 + 64 is at an even offset and is among the members, so appending it gives 1.
    const QString text = u"\u4E01"_qs.repeated(100000);
    QCOMPARE(t.scalar(u"SELECT ?2 LIKE ?1"_qs, {list, text}).toInt(), 0);
    QCOMPARE(t.scalar(u"SELECT ?2 LIKE ?1"_qs, {list, text + QChar(0x4E00 + 64)}).toInt(), 1);
}

// This builds main with a non-GUI application object and runs every test slot.
QTEST_GUILESS_MAIN(tst_TextMatch)
#include "tst_textmatch.moc"
