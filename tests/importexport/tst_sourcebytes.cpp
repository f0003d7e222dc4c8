// How source files are read: encodings, line ends, and the 1-based text
// routines every parser uses (none may read past a text's end).
#include "importexport/core/bytetext.h"
#include "importexport/core/languages.h"
#include "text/sourcebytes.h"

#include <QTest>

using namespace larkspan::importexport;
using namespace larkspan::text;

// A data-driven Qt test: each *_data slot fills named columns, and QTest runs every row through
// the slot of the same name, which fetches the values with QFETCH.
class tst_SourceBytes : public QObject
{
    Q_OBJECT

private slots:
    void encodingsBecomeUtf8_data();
    void encodingsBecomeUtf8();
    void onlyTextIsASource_data();
    void onlyTextIsASource();
    void brokenUtf16_data();
    void brokenUtf16();
    void windows1252BothWays();
    void formOfAFile_data();
    void formOfAFile();
    void everyLineEndEndsALine_data();
    void everyLineEndEndsALine();
    void positionsAreOneBasedAndClamped_data();
    void positionsAreOneBasedAndClamped();
    void trimAllBytesKeepsLettersOfAnyScript_data();
    void trimAllBytesKeepsLettersOfAnyScript();
    void extensionTable_data();
    void extensionTable();
};

// Each row pairs raw bytes with the text they must decode to; both decoding routes checked below
// must give that same text.
void tst_SourceBytes::encodingsBecomeUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // One string with an accented Latin letter and a euro sign, so every encoding row holds a
    // character outside ASCII and one outside Latin-1.
    const QString accented = QStringLiteral("Jos\u00e9 \u20ac");
    QTest::newRow("plain UTF-8") << accented.toUtf8() << accented;
    QTest::newRow("UTF-8 mark dropped") << QByteArray("\xEF\xBB\xBF") + accented.toUtf8() << accented;
    // Not valid UTF-8, so the bytes are read as Windows-1252, where 0xE9 gives the accented e and
    // 0x80 the euro sign.
    QTest::newRow("Windows-1252") << QByteArray("Jos\xE9 \x80") << accented;
    QTest::newRow("UTF-16 LE with mark") << QByteArray("\xFF\xFEJ\0o\0s\0\xE9\0 \0\xAC\x20", 14) << accented;
    QTest::newRow("UTF-16 BE with mark") << QByteArray("\xFE\xFF\0J\0o\0s\0\xE9\0 \x20\xAC", 14) << accented;
    const QString line = QStringLiteral("Sub Jos\u00e9() ' \u20ac\r\n");
    // There is no mark here, so the decoder must recognise UTF-16 from the bytes alone. The size
    // is doubled because each QChar takes two bytes.
    QTest::newRow("UTF-16 LE without mark") << QByteArray(reinterpret_cast<const char *>(line.utf16()), line.size() * 2)
                                            << line;
    // The big-endian form is built by hand, with the high byte of each character first.
    QByteArray bigEndian;
    for (const QChar c : line)
        bigEndian.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    QTest::newRow("UTF-16 BE without mark") << bigEndian << line;
    // A single NUL among 19 bytes is not enough to be read as UTF-16, so the text stays 8-bit and
    // the NUL comes through as a character.
    QTest::newRow("a few NULs make no UTF-16") << QByteArray("Sub A()\0\r\nEnd Sub\r\n", 19)
                                               << QStringLiteral("Sub A()") + QChar(0) + QStringLiteral("\r\nEnd Sub\r\n");
    // Each of these three rows is malformed UTF-8. As in the Windows-1252 row, every byte then
    // becomes one character, so n bytes give n characters.
    QTest::newRow("overlong form is no UTF-8") << QByteArray("a\xC0\xAF") << QStringLiteral("a\u00c0\u00af");
    QTest::newRow("cut character is no UTF-8") << QByteArray("a\xE2\x82") << QStringLiteral("a\u00e2\u201a");
    QTest::newRow("surrogate is no UTF-8") << QByteArray("\xED\xA0\x80") << QStringLiteral("\u00ed\u00a0\u20ac");
}

// The form a file is written back in: its encoding, its mark, and the line
// end that ends most of its lines (CR LF among equals).
void tst_SourceBytes::formOfAFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("form");

    QTest::newRow("Windows-1252, CR LF") << QByteArray("Caf\xE9\r\n") << "windows-1252 crlf";
    QTest::newRow("UTF-8 without a mark, LF") << QByteArray("Jos\xC3\xA9\n") << "utf-8 lf";
    // A mark in front turns pure ASCII content into utf-8 bom; no form reads ascii bom, and that
    // text is also refused when parsed below.
    QTest::newRow("ASCII behind a UTF-8 mark") << QByteArray("\xEF\xBB\xBFx\r\n") << "utf-8 bom crlf";
    QTest::newRow("ASCII alone, CR") << QByteArray("a\rb\r") << "ascii cr";
    QTest::newRow("UTF-16 LE with a mark") << QByteArray("\xFF\xFEx\0\r\0\n\0", 8) << "utf-16le bom crlf";
    QTest::newRow("UTF-16 BE without a mark") << QByteArray("\0x\0\n\0y\0\n", 8) << "utf-16be lf";
    // Two LF ends against one CR LF, so LF wins. The final "d" has no line end and adds nothing to
    // either count.
    QTest::newRow("mixed line ends: the most") << QByteArray("a\nb\nc\r\nd") << "ascii lf";
    // One end of each kind: the tie goes to CR LF.
    QTest::newRow("mixed line ends, as many of each") << QByteArray("a\nb\r\n") << "ascii crlf";
    // With no line end, the form names only the encoding.
    QTest::newRow("no line end") << QByteArray("x") << "ascii";
}

void tst_SourceBytes::formOfAFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, form);
    // The form is found from the bytes alone. It is then checked both ways: as text, and parsed
    // back from that text to the same value.
    const SourceForm found = sourceFormOf(bytes);
    QCOMPARE(sourceFormText(found), form);
    QCOMPARE(sourceFormFromText(form), std::optional<SourceForm>(found));
    // Parsing refuses an empty text, a mark on ASCII, an unknown encoding, a mark placed after the
    // line end, and two line ends. The optional is empty for each of these.
    for (const char *unknown : {"", "ascii bom lf", "utf-9 lf", "utf-8 lf bom", "utf-8 crlf lf"})
        QVERIFY2(!sourceFormFromText(QString::fromLatin1(unknown)), unknown);
}

void tst_SourceBytes::encodingsBecomeUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Both routes run on every row, so the byte-level decoder and the QString decoder must agree.
    QCOMPARE(QString::fromUtf8(sourceBytesAsUtf8(bytes)), text);
    QCOMPARE(decodeSourceText(bytes), text);
}

// UTF-16 whose bytes its text cannot give back: a surrogate without its
// partner, or a byte left over at the end.
void tst_SourceBytes::brokenUtf16_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("broken");
    // Two prefixes, each a mark and two whole characters; every row appends its tail to one of
    // them.
    const QByteArray le("\xFF\xFE" "a\0b\0", 6);
    const QByteArray be("\xFE\xFF" "\0a\0b", 6);
    // A whole surrogate pair followed by a line end must not be flagged, in either byte order.
    QTest::newRow("whole, little endian") << le + QByteArray("\x3D\xD8\x00\xDE\r\0\n\0", 8) << false;
    QTest::newRow("whole, big endian") << be + QByteArray("\xD8\x3D\xDE\x00\0\n", 6) << false;
    // A high surrogate followed by an ordinary letter; the next row puts one at the very end, with
    // nothing after it.
    QTest::newRow("high surrogate alone") << le + QByteArray("\x3D\xD8z\0", 4) << true;
    QTest::newRow("high surrogate last") << be + QByteArray("\xD8\x3D", 2) << true;
    QTest::newRow("low surrogate alone") << le + QByteArray("\x00\xDEz\0", 4) << true;
    QTest::newRow("odd last byte") << le + QByteArray("z", 1) << true;
    // There is no mark, but the bytes are still taken as little-endian UTF-16, and the eleventh
    // byte is left over.
    QTest::newRow("odd last byte without a mark") << QByteArray("a\0b\0c\0d\0\n\0x", 11) << true;
    // Bytes that are not UTF-16 at all are never called broken.
    QTest::newRow("not UTF-16") << QByteArray("Jos\xE9\r\n") << false;
}

void tst_SourceBytes::brokenUtf16()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, broken);
    QCOMPARE(hasBrokenUtf16(bytes), broken);
}

void tst_SourceBytes::onlyTextIsASource_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("text");
    const QString line = QStringLiteral("int f(void) { return 1; }\r\n");
    const QByteArray utf16(reinterpret_cast<const char *>(line.utf16()), line.size() * 2);
    QTest::newRow("UTF-8") << QStringLiteral("int caf\u00e9;\r\n").toUtf8() << true;
    QTest::newRow("Windows-1252") << QByteArray("int caf\xE9;\r\n") << true;
    QTest::newRow("UTF-16 without mark") << utf16 << true;
    QTest::newRow("UTF-16 with mark") << QByteArray("\xFF\xFE", 2) + utf16 << true;
    // An empty file counts as text.
    QTest::newRow("empty") << QByteArray() << true;
    // A binary header containing zero bytes is refused even when source text follows it.
    QTest::newRow("executable") << QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0>\0", 20) + "int main;" << false;
    // These bytes decode to a text with a NUL above, yet they are refused here: one NUL in 8-bit
    // text is enough.
    QTest::newRow("one NUL in a text") << QByteArray("Sub A()\0\r\nEnd Sub\r\n", 19) << false;
    // The two zero bytes after whole characters form one U+0000 character, which also makes UTF-16
    // input fail the check.
    QTest::newRow("NUL character in UTF-16") << QByteArray("\xFF\xFE", 2) + utf16 + QByteArray(2, '\0') + utf16 << false;
}

void tst_SourceBytes::onlyTextIsASource()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, text);
    QCOMPARE(isTextSource(bytes), text);
}

// Every byte read as Windows-1252 is written back as the same byte; a
// character the code page lacks has no byte.
void tst_SourceBytes::windows1252BothWays()
{
    // All 256 byte values, so every position of the code page must come back unchanged.
    QByteArray every(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        every[b] = char(b);
    QCOMPARE(toWindows1252(fromWindows1252(every)), std::optional<QByteArray>(every));
    // Characters beyond ASCII go back to their single code-page bytes.
    QCOMPARE(toWindows1252(QStringLiteral("Caf\u00e9 \u20ac \u0178")), std::optional<QByteArray>("Caf\xE9 \x80 \x9F"));
    // Refused: a Greek letter, U+0080 (whose byte 0x80 reads as the euro sign), and a line
    // separator after a plain letter. The last shows that one bad character refuses the whole
    // string.
    for (const QString &beyond : {QStringLiteral("\u03a9"), QStringLiteral("\u0080"), QStringLiteral("x\u2028")})
        QVERIFY2(!toWindows1252(beyond), qPrintable(beyond));
}

void tst_SourceBytes::everyLineEndEndsALine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("lines");

    // An empty text has no lines, not one empty line.
    QTest::newRow("empty") << QByteArray() << QList<QByteArray>{};
    QTest::newRow("no line end") << QByteArray("a") << QList<QByteArray>{"a"};
    QTest::newRow("mixed ends") << QByteArray("a\r\nb\nc\rd") << QList<QByteArray>{"a", "b", "c", "d"};
    QTest::newRow("final end adds no line") << QByteArray("a\r\n") << QList<QByteArray>{"a"};
    // LF followed by CR is not a pair: each one ends a line, so an empty line lies between them.
    QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << QList<QByteArray>{"a", "", "b"};
    // Two CR LF ends give two empty lines; the last end adds no further line.
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << QList<QByteArray>{"", ""};
}

void tst_SourceBytes::everyLineEndEndsALine()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, lines);
    // The reader yields each line without its end. lineCount and countLines must both match the
    // number of lines read.
    LineReader reader(text);
    QList<QByteArray> read;
    while (!reader.atEnd())
        read << reader.next().toByteArray();
    QCOMPARE(read, lines);
    QCOMPARE(reader.lineCount(), lines.size());
    QCOMPARE(countLines(text), lines.size());
    // Reading past the end yields an empty line rather than failing.
    QVERIFY(reader.next().isEmpty());
}

void tst_SourceBytes::positionsAreOneBasedAndClamped_data()
{
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<qsizetype>("got");
    QTest::addColumn<qsizetype>("expected");

    // Positions in this text: "(" at 8 and 14, ")" at 10 and 16. Its length is 16.
    const QByteArray t("Sub Foo(a) ' (b)");
    QTest::newRow("inStr first") << QByteArray("inStr") << inStr(t, "(") << qsizetype(8);
    // The search starts at position 9, past the first "(", so the second one at 14 is found.
    QTest::newRow("inStr from start") << QByteArray("inStr") << inStr(t, "(", 9) << qsizetype(14);
    // A start beyond the text finds nothing and gives 0, the value for no match.
    QTest::newRow("inStr start past end") << QByteArray("inStr") << inStr(t, "(", 99) << qsizetype(0);
    // A start below 1 is treated as 1.
    QTest::newRow("inStr start below 1") << QByteArray("inStr") << inStr(t, "S", -5) << qsizetype(1);
    // The search ignores case, so "foo" matches "Foo" at position 5.
    QTest::newRow("inStr no case") << QByteArray("inStrNoCase") << inStrNoCase(t, "foo") << qsizetype(5);
    QTest::newRow("needle longer than text") << QByteArray("inStr") << inStr("ab", "abc") << qsizetype(0);
    QTest::newRow("inStrRev") << QByteArray("inStrRev") << inStrRev(t, ")") << qsizetype(16);
    QTest::newRow("inStrRev none") << QByteArray("inStrRev") << inStrRev(t, "]") << qsizetype(0);
    QTest::newRow("mid past end") << QByteArray("mid") << mid(t, 50, 3).size() << qsizetype(0);
    // From position 15 only "b)" is left, so a length of 99 is cut to 2.
    QTest::newRow("mid long length") << QByteArray("mid") << mid(t, 15, 99).size() << qsizetype(2);
    // A start of 0 is clamped to 1, giving the first three bytes.
    QTest::newRow("mid start 0") << QByteArray("mid") << mid(t, 0, 3).size() << qsizetype(3);
    QTest::newRow("left negative") << QByteArray("left") << left(t, -1).size() << qsizetype(0);
    // A length beyond the text gives the whole text.
    QTest::newRow("right too long") << QByteArray("right") << right(t, 99).size() << t.size();
}

void tst_SourceBytes::positionsAreOneBasedAndClamped()
{
    // The calls ran while the rows were built, so only their results are compared here.
    QFETCH(qsizetype, got);
    QFETCH(qsizetype, expected);
    QCOMPARE(got, expected);
}

void tst_SourceBytes::trimAllBytesKeepsLettersOfAnyScript_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");

    QTest::newRow("empty") << QString() << QString();
    // Tabs, line ends, spaces and DEL are all trimmed, leaving nothing.
    QTest::newRow("controls only") << QStringLiteral("\t\r\n \x7f") << QString();
    QTest::newRow("accented ends stay") << QStringLiteral(" \u00c9mile Jos\u00e9\t") << QStringLiteral("\u00c9mile Jos\u00e9");
    // No-break and ideographic spaces, which take more than one byte in UTF-8, are trimmed as
    // blanks too.
    QTest::newRow("no-break spaces go") << QStringLiteral("\u00a0x\u00a0\u3000") << QStringLiteral("x");
    QTest::newRow("inner blanks stay") << QStringLiteral("  a   b ") << QStringLiteral("a   b");
    // Printable ASCII punctuation at both ends is kept.
    QTest::newRow("tilde and bang stay") << QStringLiteral("!~") << QStringLiteral("!~");
    QTest::newRow("one character") << QStringLiteral("   z") << QStringLiteral("z");
}

void tst_SourceBytes::trimAllBytesKeepsLettersOfAnyScript()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    // Trimming works on the UTF-8 bytes, so multi-byte letters at either end must survive whole.
    const QByteArray bytes = text.toUtf8();
    QCOMPARE(QString::fromUtf8(trimAllBytes(bytes)), trimmed);
}

void tst_SourceBytes::extensionTable_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("incNotSupported");
    QTest::addColumn<int>("languageID");
    QTest::addColumn<QString>("name");

    // Extension lookup ignores case.
    QTest::newRow("bas any case") << QStringLiteral("BaS") << false << 1 << QStringLiteral("Visual Basic");
    QTest::newRow("dsr") << QStringLiteral("dsr") << false << 1 << QStringLiteral("Visual Basic");
    QTest::newRow("vbi") << QStringLiteral("vbi") << false << 8 << QStringLiteral("VBScript");
    QTest::newRow("inc") << QStringLiteral("inc") << false << 6 << QStringLiteral("ASP");
    // With incNotSupported set, inc maps to 0. The name lookup takes no such flag and still gives
    // ASP.
    QTest::newRow("inc after a non-ASP one") << QStringLiteral("INC") << true << 0 << QStringLiteral("ASP");
    QTest::newRow("html") << QStringLiteral("html") << false << 9 << QStringLiteral("HTML");
    // An extension can have an ID and still no name.
    QTest::newRow("hpp has no name") << QStringLiteral("hpp") << false << 4 << QString();
    QTest::newRow("cs") << QStringLiteral("cs") << false << 2 << QStringLiteral("C#");
    QTest::newRow("h") << QStringLiteral("h") << false << 10 << QStringLiteral("C/C++ Header");
    QTest::newRow("hh") << QStringLiteral("hh") << false << 11 << QStringLiteral("C++ Header");
    // An unknown or empty extension gives 0 and an empty name.
    QTest::newRow("other") << QStringLiteral("txt") << false << 0 << QString();
    QTest::newRow("none") << QString() << false << 0 << QString();
}

void tst_SourceBytes::extensionTable()
{
    QFETCH(QString, extension);
    QFETCH(bool, incNotSupported);
    QFETCH(int, languageID);
    QFETCH(QString, name);
    QCOMPARE(getLanguageIdByExt(extension, incNotSupported), languageID);
    QCOMPARE(getLanguageNameByExt(extension), name);
}

QTEST_GUILESS_MAIN(tst_SourceBytes)
#include "tst_sourcebytes.moc"
