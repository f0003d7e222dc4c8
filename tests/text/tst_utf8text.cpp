// Texts made from UTF-8 and from characters keep a leading U+FEFF, which
// Qt's own conversions take for a byte-order mark; a source file loses its
// one mark and keeps a second.
#include "text/sourcebytes.h"
#include "text/utf8text.h"

#include <QTest>

using namespace larkspan::text;

class TestUtf8Text : public QObject
{
    Q_OBJECT

private slots:
    void textFromUtf8_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QString>("expected");
        // A single U+FEFF character, which the decoding is expected to keep rather than strip as a
        // byte-order mark.
        const QString mark(QChar(0xFEFF));
        QTest::newRow("plain") << QByteArray("abc") << QStringLiteral("abc");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("mark first") << QByteArray("\xEF\xBB\xBF" "abc") << mark + QStringLiteral("abc");
        QTest::newRow("mark alone") << QByteArray("\xEF\xBB\xBF") << mark;
        // Both leading marks survive, because this decoding strips none of them.
        QTest::newRow("two marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a") << mark + mark + u'a';
        QTest::newRow("mark inside") << QByteArray("a\xEF\xBB\xBF" "b") << u'a' + mark + u'b';
        // A malformed byte after the mark still leaves the mark in place and becomes one
        // replacement character.
        QTest::newRow("malformed after the mark")
            << QByteArray("\xEF\xBB\xBF\xFF" "a") << mark + QChar(QChar::ReplacementCharacter) + u'a';
    }

    void textFromUtf8()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QString, expected);
        QCOMPARE(larkspan::text::textFromUtf8(utf8), expected);
        // The expected text is rebuilt from its code points through textFromUcs4, so the UTF-8
        // path and the UCS-4 path must agree; the cast relies on uint and char32_t having the same
        // size.
        const QList<uint> characters = expected.toUcs4();
        QCOMPARE(textFromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), characters.size()),
                 expected);
    }

    void sourceFile_losesOneMarkOnly()
    {
        // The file starts with two marks: both decodeSourceText and the sourceBytesAsUtf8 then
        // toText path are expected to drop the first and keep the second.
        const QByteArray file("\xEF\xBB\xBF\xEF\xBB\xBF" "Sub x()");
        const QString kept = QChar(0xFEFF) + QStringLiteral("Sub x()");
        QCOMPARE(decodeSourceText(file), kept);
        QCOMPARE(toText(sourceBytesAsUtf8(file)), kept);
    }
};

QTEST_GUILESS_MAIN(TestUtf8Text)
#include "tst_utf8text.moc"
