// A text box's text read back in the stored form: what the user did not
// change keeps its stored characters, what the user typed keeps every
// character, block breaks as CR LF.
#include "text/boxtext.h"

#include <QTest>

using namespace larkspan::text;

class tst_BoxText : public QObject
{
    Q_OBJECT

private slots:
    void readBack_data();
    void readBack();
};

namespace {

// A stored text holding what a box's plain text would swap or lose.
const QString Odd = u"Sub parse()\r\n  s = \"a\u00a0b\"\u2028t = 1\u2029u = 2\nv = 3\rEnd Sub"_qs;

} // namespace

void tst_BoxText::readBack_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("raw");   // the box's raw text now, '|' for a block break
    QTest::addColumn<QString>("expected");

    const auto raw = [](QString text) { return text.replace(u'|', QChar(0x2029)); };
    const QString oddRaw = boxRawText(Odd);
    QTest::newRow("untouched") << Odd << oddRaw << Odd;
    QTest::newRow("a line typed at the end")
        << Odd << oddRaw + raw(u"|' x\u00a0y\u2028z"_qs) << Odd + u"\r\n' x\u00a0y\u2028z"_qs;
    QTest::newRow("a word typed in the middle")
        << Odd << QString(oddRaw).replace(u"t = 1"_qs, u"t = 10"_qs) << QString(Odd).replace(u"t = 1"_qs, u"t = 10"_qs);
    QTest::newRow("a line break typed beside a lone LF")
        << u"a\nb"_qs << raw(u"a||b"_qs) << u"a\n\r\nb"_qs;
    QTest::newRow("a line removed") << u"a\r\nb\r\nc"_qs << raw(u"a|c"_qs) << u"a\r\nc"_qs;
    QTest::newRow("all replaced") << u"old\u2029text"_qs << raw(u"new|text|"_qs) << u"new\r\ntext\r\n"_qs;
    QTest::newRow("a box never given a text") << QString() << raw(u"typed|\u00a0"_qs) << u"typed\r\n\u00a0"_qs;
    QTest::newRow("emptied") << Odd << QString() << QString();
}

void tst_BoxText::readBack()
{
    QFETCH(QString, given);
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    QCOMPARE(storedFromBox(given, raw), expected);
}

QTEST_GUILESS_MAIN(tst_BoxText)
#include "tst_boxtext.moc"
