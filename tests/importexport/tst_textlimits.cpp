// The 64,000-character limit on imported comments, code and declaration
// texts: where the cut falls and what the import report says about it.
#include "importexport/core/textlimits.h"

#include <QTest>

using namespace larkspan::importexport;

namespace {

// Every length in the data rows below is written relative to this value, so Limit + 1 means one
// character over.
constexpr qsizetype Limit = LongTextLimit;

// `length` characters of filler with `tail` written over the characters
// that end at position `endsAt` (exclusive).
QString textWith(qsizetype length, const QString &tail = {}, qsizetype endsAt = -1)
{
    QString text(length, u'x');
    // The tail's last character lands at endsAt - 1. With tail "\r\n" and endsAt Limit + 1, CR
    // sits at index Limit - 1 and LF at index Limit, so a plain cut after Limit characters would
    // fall between them. An empty tail leaves the default endsAt unused.
    if (!tail.isEmpty())
        text.replace(endsAt - tail.size(), tail.size(), tail);
    return text;
}

// A high surrogate without its low partner. In the last data row the filler after it is no
// partner, so the cut is expected to keep it.
const QString HighSurrogate = QString(QChar(0xD83D));
// One character that takes two UTF-16 code units, so like CR LF it can straddle the cut.
const QString SurrogatePair = QStringLiteral("\U0001F600");

QString procedureLine(const QString &what, const QString &name, const QString &className)
{
    // Expected log line for a cut in a procedure: a two-space indent, the kind phrase with its
    // trailing space joined straight to the name, and a CR LF end.
    return QStringLiteral("  The ") + what + name + QStringLiteral(" is too long (over 64,000 characters) in the class ")
        + className + QStringLiteral(".\r\n");
}

QString classLine(const QString &what, const QString &name, const QString &appName)
{
    // Same shape as procedureLine, but it names the application in place of the class.
    return QStringLiteral("  The ") + what + name
        + QStringLiteral(" is too long (over 64,000 characters) in the application ") + appName
        + QStringLiteral(".\r\n");
}

} // namespace

class tst_TextLimits : public QObject
{
    Q_OBJECT

private slots:
    void cutNeverSplitsALineEndOrACharacter_data();
    void cutNeverSplitsALineEndOrACharacter();
    void textsWithinTheLimitAreLeftAlone();
    void procedureCutsAreReportedEveryTime();
    void classCutsAreReportedOncePerClass();
    void onlyTheExactKindClassMeansAClass();
};

void tst_TextLimits::cutNeverSplitsALineEndOrACharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("expectedLength");

    QTest::newRow("exactly the limit") << textWith(Limit) << Limit;
    QTest::newRow("one over") << textWith(Limit + 1) << Limit;
    // CR is at Limit - 1 and LF at Limit. Keeping Limit characters would leave the CR alone, so
    // the cut backs off to Limit - 1 and drops the CR as well.
    QTest::newRow("CR LF across the cut") << textWith(Limit + 5, QStringLiteral("\r\n"), Limit + 1) << Limit - 1;
    QTest::newRow("CR LF just before the cut") << textWith(Limit + 5, QStringLiteral("\r\n"), Limit) << Limit;
    // The lone CR at Limit - 1 is followed by filler, not LF, so there is no pair to keep
    // together.
    QTest::newRow("lone CR at the cut") << textWith(Limit + 5, QStringLiteral("\r"), Limit) << Limit;
    QTest::newRow("LF CR at the cut is no pair") << textWith(Limit + 5, QStringLiteral("\n\r"), Limit + 1) << Limit;
    // The high surrogate is at Limit - 1 and the low one at Limit, so the cut backs off by one,
    // just as for CR LF.
    QTest::newRow("surrogate pair across the cut") << textWith(Limit + 5, SurrogatePair, Limit + 1) << Limit - 1;
    QTest::newRow("surrogate pair before the cut") << textWith(Limit + 5, SurrogatePair, Limit) << Limit;
    QTest::newRow("lone high surrogate at the cut") << textWith(Limit + 5, HighSurrogate, Limit) << Limit;
}

void tst_TextLimits::cutNeverSplitsALineEndOrACharacter()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, expectedLength);

    const QString cut = cutLongText(text);
    QCOMPARE(cut.size(), expectedLength);
    // The cut is only ever a prefix of the input, never a rewrite of it.
    QVERIFY(text.startsWith(cut));

    // checkTextLengths cuts comments and code texts alike.
    ImportState state;
    QString comment = text;
    QString code = text;
    // Both strings are changed in place and must come back equal to the prefix cutLongText gives.
    checkTextLengths(state, QStringLiteral("p"), comment, code, QStringLiteral("function"), QStringLiteral("C"));
    QCOMPARE(comment, cut);
    QCOMPARE(code, cut);
}

void tst_TextLimits::textsWithinTheLimitAreLeftAlone()
{
    ImportState state;
    // A log that already holds a line shows that a call with nothing to cut neither appends nor
    // clears.
    state.importLog = QStringLiteral("earlier\r\n");
    QString comment = textWith(Limit);
    QString code;
    checkTextLengths(state, QStringLiteral("Form1"), comment, code, QStringLiteral("class"), QStringLiteral("App"));
    QCOMPARE(comment.size(), Limit);
    QVERIFY(code.isEmpty());
    QCOMPARE(state.importLog, QStringLiteral("earlier\r\n"));
    QVERIFY(!state.fileLoggedProblem);
}

void tst_TextLimits::procedureCutsAreReportedEveryTime()
{
    ImportState state;
    // Two rounds with the same procedure and class are both logged, so procedure cuts are not
    // merged.
    for (int round = 0; round < 2; ++round) {
        QString comment = textWith(Limit + 1);
        QString code = textWith(Limit + 1);
        checkTextLengths(state, QStringLiteral("Sub Load()"), comment, code, QStringLiteral("function"),
                         QStringLiteral("O'Brien's Form"));
    }
    // In each round the comment line comes before the code line.
    const QString pair = procedureLine(QStringLiteral("comment of the procedure "), QStringLiteral("Sub Load()"),
                                       QStringLiteral("O'Brien's Form"))
        + procedureLine(QStringLiteral("procedure "), QStringLiteral("Sub Load()"), QStringLiteral("O'Brien's Form"));
    QCOMPARE(state.importLog, pair + pair);
    QVERIFY(state.fileLoggedProblem);
}

void tst_TextLimits::classCutsAreReportedOncePerClass()
{
    ImportState state;
    const auto cutClass = [&state](const QString &name, const QString &app, bool withComment) {
        QString comment = withComment ? textWith(Limit + 1) : QString();
        QString text = textWith(Limit + 1);
        checkTextLengths(state, name, comment, text, QStringLiteral("class"), app);
        QCOMPARE(text.size(), Limit);
    };

    // The declaration text of one class grows with every procedure appended.
    cutClass(QStringLiteral("Form1"), QStringLiteral("App"), true);
    // Clearing the flag stands for moving on to the next file. The second Form1 cut adds no line,
    // since the final log holds Form1's lines only once.
    state.fileLoggedProblem = false;   // the next file
    cutClass(QStringLiteral("Form1"), QStringLiteral("App"), true);
    QVERIFY2(state.fileLoggedProblem, "a cut marks the file even when its line is already there");
    // A name that begins like an earlier one is another class.
    cutClass(QStringLiteral("Form"), QStringLiteral("App"), false);

    // Three lines in all: the second Form1 call adds none, and Form logs only its class line
    // because its comment was empty.
    QCOMPARE(state.importLog, classLine(QStringLiteral("comment of the class "), QStringLiteral("Form1"), QStringLiteral("App"))
                                  + classLine(QStringLiteral("class "), QStringLiteral("Form1"), QStringLiteral("App"))
                                  + classLine(QStringLiteral("class "), QStringLiteral("Form"), QStringLiteral("App")));
}

void tst_TextLimits::onlyTheExactKindClassMeansAClass()
{
    ImportState state;
    QString comment;
    QString code = textWith(Limit + 1);
    // "Class" with a capital C is not the class kind, so the cut is logged with the procedure
    // wording and Owner in the class slot; the empty comment adds no line.
    checkTextLengths(state, QStringLiteral("Main"), comment, code, QStringLiteral("Class"), QStringLiteral("Owner"));
    QCOMPARE(state.importLog, procedureLine(QStringLiteral("procedure "), QStringLiteral("Main"), QStringLiteral("Owner")));
}

QTEST_GUILESS_MAIN(tst_TextLimits)
#include "tst_textlimits.moc"
