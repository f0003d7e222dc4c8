// The program-wide trim: what counts as blank at the two ends of a text.
#include "text/texttrim.h"

#include <QTest>

using namespace larkspan::text;

class TestTextTrim : public QObject
{
    Q_OBJECT

private slots:
    void trimAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blanks only") << QStringLiteral("    ") << QString();
        // Tab, CR and LF count as blank, so text made only of them trims to empty.
        QTest::newRow("controls only") << QStringLiteral("\t\r\n\r\n\t") << QString();
        QTest::newRow("single char") << QStringLiteral("x") << QStringLiteral("x");
        QTest::newRow("single char after blanks") << QStringLiteral("   x") << QStringLiteral("x");
        QTest::newRow("single char before blanks") << QStringLiteral("x \t") << QStringLiteral("x");
        QTest::newRow("inner runs kept") << QStringLiteral("  a   b\t c  ") << QStringLiteral("a   b\t c");
        // DEL and NUL at the ends are removed too, so control characters count as blank, not just
        // whitespace.
        QTest::newRow("DEL and NUL") << QStringLiteral("\x7f\0a\x7f").replace(u'\0', QChar(0)) << QStringLiteral("a");
        QTest::newRow("no-break space") << QStringLiteral("name\u00a0") << QStringLiteral("name");
        // Unicode spaces such as the ideographic space and the em space count as blank at both
        // ends.
        QTest::newRow("ideographic space") << QStringLiteral("\u3000name\u2003") << QStringLiteral("name");
        // Punctuation at the ends is never blank, even marks that look faint.
        QTest::newRow("tilde and bang stay") << QStringLiteral("!x~") << QStringLiteral("!x~");
        QTest::newRow("accented letters stay") << QStringLiteral(" José García ") << QStringLiteral("José García");
        QTest::newRow("leading accent stays") << QStringLiteral("Écrit") << QStringLiteral("Écrit");
        QTest::newRow("other scripts stay") << QStringLiteral("\tЖук 字 ") << QStringLiteral("Жук 字");
        // The emoji is two UTF-16 units; the trim must keep both halves of the pair together.
        QTest::newRow("surrogate pair stays") << QStringLiteral(" \U0001F600 ") << QStringLiteral("\U0001F600");
    }

    void trimAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The copy checks afterwards that trimAll leaves its argument unchanged.
        const QString before = text;
        QCOMPARE(larkspan::text::trimAll(text), expected);
        QCOMPARE(text, before);
    }

    void positions()
    {
        // In "  ab " the first non-blank is at index 2 and the end is 4, one past 'b', so the kept
        // span is [2, 4).
        QCOMPARE(firstNonBlankPos(u"  ab "), 2);
        QCOMPARE(lastNonBlankEnd(u"  ab "), 4);
        // For blank-only text the start is the length (3) and the end is 0, so the start lies past
        // the end and the span holds nothing.
        QCOMPARE(firstNonBlankPos(u"   "), 3);
        QCOMPARE(lastNonBlankEnd(u"   "), 0);
    }
};

QTEST_GUILESS_MAIN(TestTextTrim)
#include "tst_texttrim.moc"
