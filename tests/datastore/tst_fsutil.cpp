/*
 * Exercises the file-system helpers: whether a drive, folder or file exists, splitting a path into
 * parts, and opening, creating, reading, appending to and counting the lines of text files. Every
 * helper takes a ScriptedMessages object and reports failures through it, so each test checks both
 * the returned value and exactly which message was shown. init gives every test a fresh temporary
 * folder and an empty message record, so files and reports never carry over from one test to the
 * next. Expected message texts are built with CR LF line breaks, as the helpers write them.
 */
#include "datastore/fsutil.h"
#include "datastore/msgutil.h"
#include "scriptedmessages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace larkspan::datastore;
using larkspan::testsupport::ScriptedMessages;

namespace {

// Line break used in every message text the helpers build.
const QString Nl = QStringLiteral("\r\n");

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // The marker keeps a missing file apart from an empty one, whose content is an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray utf16le(const QString &text)
{
    // The QString's UTF-16 code units in the host's byte order, matching UTF-16 LE on a
    // little-endian machine.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

} // namespace

// Each test slot runs on a fresh temporary folder and an empty message record, set up by init.
class TestFsUtil : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void refusedSelector_data();
    void refusedSelector();
    void getFromPath_data();
    void getFromPath();
    void fsObjectExists_data();
    void fsObjectExists();

    void countLines_data();
    void countLines();
    void countLinesFromPositionLeavesStreamAtEnd();
    void readLinesAndDecoding_data();
    void readLinesAndDecoding();

    void openMissingFile_data();
    void openMissingFile();
    void openFolderForReadingIsReported();
    void appendKeepsContent();
    void createTextFile_data();
    void createTextFile();
    void createRefusesExistingFileWithoutOverwrite();
    void createInMissingFolderIsReported();
    void countLinesOfWritingStreamIsReported();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Requires exactly one critical message with ErrorTitle and the code followed by CR LF, so
    // 1098 cannot match inside 10985.
    void expectOneReport(int code);

    // Replaced in every init; the previous folder is deleted along with the object it belonged to.
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedMessages m_messages;
};

void TestFsUtil::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_messages.clear();
}

void TestFsUtil::expectOneReport(int code)
{
    QCOMPARE(m_messages.shown.size(), 1);
    QCOMPARE(m_messages.last().title, ErrorTitle);
    QCOMPARE(m_messages.last().style, int(MessageService::Critical));
    QVERIFY2(m_messages.last().text.contains(QStringLiteral("BVQ Error Code: %1").arg(code) + Nl),
             qPrintable(m_messages.last().text));
}

void TestFsUtil::refusedSelector_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("correctValues");
    // The allowed values are single flags: FSObjectExists takes 1, 2 or 4, so 3 (a sum) and 0 are
    // refused; GetFromPath takes 1 to 16, refusing 3 and 32; OpenTextFile takes only 1 and 8.
    const QStringList exists{QStringLiteral("1: drive"), QStringLiteral("2: folder"), QStringLiteral("4: file")};
    const QStringList parts{QStringLiteral("1: drive name"), QStringLiteral("2: parent folder name"),
                            QStringLiteral("4: file name"), QStringLiteral("8: file name without extension"),
                            QStringLiteral("16: file extension")};
    const QStringList modes{QStringLiteral("1: for reading"), QStringLiteral("8: for appending")};
    QTest::newRow("exists, sum of two") << QStringLiteral("FSObjectExists") << 3
                                        << QStringLiteral("drive1folder2file4") << exists;
    QTest::newRow("exists, zero") << QStringLiteral("FSObjectExists") << 0 << QStringLiteral("drive1folder2file4")
                                  << exists;
    QTest::newRow("path part 3") << QStringLiteral("GetFromPath") << 3
                                 << QStringLiteral("Drive1Parent2File4Base8Ext16") << parts;
    QTest::newRow("path part 32") << QStringLiteral("GetFromPath") << 32
                                  << QStringLiteral("Drive1Parent2File4Base8Ext16") << parts;
    QTest::newRow("open for writing") << QStringLiteral("OpenTextFile") << 2 << QStringLiteral("read1Append8")
                                      << modes;
    QTest::newRow("open, negative") << QStringLiteral("OpenTextFile") << -1 << QStringLiteral("read1Append8")
                                    << modes;
}

void TestFsUtil::refusedSelector()
{
    QFETCH(QString, function);
    QFETCH(int, value);
    QFETCH(QString, argument);
    QFETCH(QStringList, correctValues);

    // Targets that exist (or would be created), so only the selector can
    // explain an empty result.
    const QString file = path(QStringLiteral("here.txt"));
    writeBytes(file, "x");
    const QString missing = path(QStringLiteral("not-created.txt"));
    if (function == QLatin1String("FSObjectExists")) {
        QCOMPARE(FSObjectExists(m_messages, file, value), false);
    } else if (function == QLatin1String("GetFromPath")) {
        QCOMPARE(GetFromPath(m_messages, file, value), QString());
    } else {
        // create is true, yet the refused mode stops the open before any file is made.
        QVERIFY(!OpenTextFile(m_messages, missing, value, true, TextFormat::Ascii));
        QVERIFY(!QFile::exists(missing));
    }

    // arg(argument, function) fills %2 and %3 in one pass after %1 has taken the value.
    const QString expected = QStringLiteral("You have provided '%1' as the argument '%2' for the function '%3' "
                                            "It is not correct.")
                                 .arg(value).arg(argument, function)
        + Nl + Nl + QStringLiteral("The correct values are:") + Nl + Nl + correctValues.join(Nl) + Nl + Nl
        + QStringLiteral("Please type a correct value for this argument.");
    QCOMPARE(m_messages.shown.size(), 1);
    QCOMPARE(m_messages.last().title, ErrorTitle);
    QCOMPARE(m_messages.last().style, int(MessageService::Critical));
    QCOMPARE(m_messages.last().text, expected);
}

void TestFsUtil::getFromPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("extension");
    // An absolute path has / as its drive and a relative path has none; the parent is everything
    // before the last component.
    QTest::newRow("absolute file") << QStringLiteral("/home/u/src/main.cpp") << QStringLiteral("/")
                                   << QStringLiteral("/home/u/src") << QStringLiteral("main.cpp")
                                   << QStringLiteral("main") << QStringLiteral("cpp");
    QTest::newRow("relative, no dot") << QStringLiteral("src/Makefile") << QString() << QStringLiteral("src")
                                      << QStringLiteral("Makefile") << QStringLiteral("Makefile") << QString();
    // A trailing separator is ignored, so the last folder counts as the file name.
    QTest::newRow("trailing separator") << QStringLiteral("/home/u/src/") << QStringLiteral("/")
                                        << QStringLiteral("/home/u") << QStringLiteral("src")
                                        << QStringLiteral("src") << QString();
    QTest::newRow("under the root") << QStringLiteral("/etc") << QStringLiteral("/") << QStringLiteral("/")
                                    << QStringLiteral("etc") << QStringLiteral("etc") << QString();
    // The root path has a drive and nothing else.
    QTest::newRow("the root") << QStringLiteral("/") << QStringLiteral("/") << QString() << QString() << QString()
                              << QString();
    // The extension starts after the last dot, so a.tar.gz gives base a.tar and extension gz.
    QTest::newRow("two dots") << QStringLiteral("a.tar.gz") << QString() << QString() << QStringLiteral("a.tar.gz")
                              << QStringLiteral("a.tar") << QStringLiteral("gz");
    QTest::newRow("dot in a folder name only") << QStringLiteral("lib.d/readme") << QString()
                                               << QStringLiteral("lib.d") << QStringLiteral("readme")
                                               << QStringLiteral("readme") << QString();
    // A leading dot is still taken as the start of the extension, leaving an empty base name.
    QTest::newRow("hidden file") << QStringLiteral("/u/.profile") << QStringLiteral("/") << QStringLiteral("/u")
                                 << QStringLiteral(".profile") << QString() << QStringLiteral("profile");
    // The doubled separator counts as one, so the parent is a and not a/.
    QTest::newRow("doubled separator") << QStringLiteral("a//b.txt") << QString() << QStringLiteral("a")
                                       << QStringLiteral("b.txt") << QStringLiteral("b") << QStringLiteral("txt");
    QTest::newRow("empty") << QString() << QString() << QString() << QString() << QString() << QString();
}

void TestFsUtil::getFromPath()
{
    QFETCH(QString, path);
    QFETCH(QString, drive);
    QFETCH(QString, parent);
    QFETCH(QString, file);
    QFETCH(QString, base);
    QFETCH(QString, extension);
    QCOMPARE(GetFromPath(m_messages, path, PathDrive), drive);
    QCOMPARE(GetFromPath(m_messages, path, PathParentFolder), parent);
    QCOMPARE(GetFromPath(m_messages, path, PathFileName), file);
    QCOMPARE(GetFromPath(m_messages, path, PathBaseName), base);
    QCOMPARE(GetFromPath(m_messages, path, PathExtension), extension);
    QVERIFY(m_messages.shown.isEmpty());
}

void TestFsUtil::fsObjectExists_data()
{
    QTest::addColumn<QString>("name");   // below the fixture folder; "" = the folder itself
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("exists");
    QTest::newRow("file as file") << QStringLiteral("f.txt") << true << int(FSFile) << true;
    QTest::newRow("file as folder") << QStringLiteral("f.txt") << true << int(FSFolder) << false;
    QTest::newRow("folder as folder") << QStringLiteral("sub") << true << int(FSFolder) << true;
    QTest::newRow("folder as file") << QStringLiteral("sub") << true << int(FSFile) << false;
    QTest::newRow("missing file") << QStringLiteral("none.txt") << true << int(FSFile) << false;
    QTest::newRow("missing folder") << QStringLiteral("none") << true << int(FSFolder) << false;
    // The drive of an absolute path exists even though the file below it does not.
    QTest::newRow("drive of an absolute path") << QStringLiteral("none/x.txt") << true << int(FSDrive) << true;
    QTest::newRow("relative path has no drive") << QStringLiteral("f.txt") << false << int(FSDrive) << false;
}

void TestFsUtil::fsObjectExists()
{
    QFETCH(QString, name);
    QFETCH(bool, absolute);
    QFETCH(int, kind);
    QFETCH(bool, exists);
    writeBytes(path(QStringLiteral("f.txt")), "x");
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    const QString target = absolute ? path(name) : name;
    QCOMPARE(FSObjectExists(m_messages, target, kind), exists);
    // An empty path exists as no kind, and none of these calls may show a message.
    QCOMPARE(FSObjectExists(m_messages, QString(), kind), false);
    QVERIFY(m_messages.shown.isEmpty());
}

void TestFsUtil::countLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lines");
    // A final line without a break counts, and a break at the very end adds no line.
    QTest::newRow("two lines, no final break") << QByteArray("a\r\nb") << 2;
    QTest::newRow("empty file") << QByteArray() << 0;
    QTest::newRow("final CR LF") << QByteArray("a\r\nb\r\n") << 2;
    QTest::newRow("LF ends") << QByteArray("a\nb\n") << 2;
    // A lone CR also ends a line.
    QTest::newRow("lone CR ends") << QByteArray("a\rb") << 2;
    QTest::newRow("one empty line") << QByteArray("\r\n") << 1;
    QTest::newRow("blank line kept") << QByteArray("a\r\n\r\n") << 2;
    // LF ends a, CR LF then ends an empty line, and b follows, making 3.
    QTest::newRow("LF then CR LF") << QByteArray("a\n\r\nb") << 3;
    // A UTF-8 BOM on its own is not a line.
    QTest::newRow("UTF-8 BOM only") << QByteArray("\xEF\xBB\xBF") << 0;
}

void TestFsUtil::countLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, lines);
    const QString file = path(QStringLiteral("count.txt"));
    writeBytes(file, bytes);
    // OpenTextFile takes the path, mode, whether to create the file, and format; it returns an
    // empty pointer on failure.
    auto stream = OpenTextFile(m_messages, file, ForReading, false, TextFormat::Ascii);
    QVERIFY(stream);
    QCOMPARE(CountLines(m_messages, *stream), lines);
    QVERIFY(m_messages.shown.isEmpty());
}

void TestFsUtil::countLinesFromPositionLeavesStreamAtEnd()
{
    const QString file = path(QStringLiteral("count.txt"));
    writeBytes(file, "one\r\ntwo\r\nthree\r\n");
    auto stream = OpenTextFile(m_messages, file, ForReading, false, TextFormat::Ascii);
    QVERIFY(stream);
    QCOMPARE(stream->readLine(), QStringLiteral("one"));
    // Counting starts at the stream's position and consumes the rest: after one is read, 2 lines
    // remain, and a second count returns 0.
    QCOMPARE(CountLines(m_messages, *stream), 2);
    QVERIFY(stream->atEndOfStream());
    QCOMPARE(stream->readLine(), QString());
    QCOMPARE(CountLines(m_messages, *stream), 0);
}

void TestFsUtil::readLinesAndDecoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("lines");
    const int ascii = int(TextFormat::Ascii);
    // ASCII format still decodes UTF-8 when every byte is valid UTF-8, and otherwise falls back to
    // Windows-1252.
    QTest::newRow("mixed line ends") << QByteArray("one\r\ntwo\nthree\rfour") << ascii
                                     << QStringList{QStringLiteral("one"), QStringLiteral("two"),
                                                    QStringLiteral("three"), QStringLiteral("four")};
    QTest::newRow("UTF-8 BOM dropped") << QByteArray("\xEF\xBB\xBFx = 1") << ascii
                                       << QStringList{QStringLiteral("x = 1")};
    QTest::newRow("valid UTF-8") << QByteArray("' \xC3\xA9t\xC3\xA9 \xE2\x82\xAC") << ascii
                                 << QStringList{QStringLiteral("' \u00e9t\u00e9 \u20ac")};
    QTest::newRow("Windows-1252") << QByteArray("' \xE9t\xE9 \x80 \x93q\x94") << ascii
                                  << QStringList{QStringLiteral("' \u00e9t\u00e9 \u20ac \u201cq\u201d")};
    // One invalid byte anywhere switches the whole file, so the valid pair C3 A9 in the first line
    // becomes two characters.
    QTest::newRow("one bad byte makes the whole file Windows-1252")
        << QByteArray("\xC3\xA9\r\n\xE9") << ascii << QStringList{QStringLiteral("\u00c3\u00a9"), QStringLiteral("\u00e9")};
    // A sequence cut off at the end counts as invalid and also falls back.
    QTest::newRow("UTF-8 cut off at the end") << QByteArray("a\xC3") << ascii << QStringList{QStringLiteral("a\u00c3")};
    // SystemDefault decodes the same way as Ascii here.
    QTest::newRow("system default reads like ASCII") << QByteArray("\xE9") << int(TextFormat::SystemDefault)
                                                     << QStringList{QStringLiteral("\u00e9")};
    // The FF FE BOM is dropped, and UTF-16 LE lines split on CR LF like the others.
    QTest::newRow("Unicode with BOM") << QByteArray("\xFF\xFE") + utf16le(QStringLiteral("\u03a9\r\nz"))
                                      << int(TextFormat::Unicode)
                                      << QStringList{QStringLiteral("\u03a9"), QStringLiteral("z")};
}

void TestFsUtil::readLinesAndDecoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QFETCH(QStringList, lines);
    const QString file = path(QStringLiteral("source.bas"));
    writeBytes(file, bytes);
    auto stream = OpenTextFile(m_messages, file, ForReading, false, TextFormat(format));
    QVERIFY(stream);
    QStringList read;
    while (!stream->atEndOfStream())
        read << stream->readLine();
    QCOMPARE(read, lines);
}

void TestFsUtil::openMissingFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("create");
    QTest::newRow("read") << int(ForReading) << false;
    QTest::newRow("read, create") << int(ForReading) << true;
    QTest::newRow("append") << int(ForAppending) << false;
    QTest::newRow("append, create") << int(ForAppending) << true;
}

void TestFsUtil::openMissingFile()
{
    QFETCH(int, mode);
    QFETCH(bool, create);
    const QString file = path(QStringLiteral("missing.txt"));
    auto stream = OpenTextFile(m_messages, file, mode, create, TextFormat::Ascii);
    // Only create gives a stream, and only then does the file exist; without it, error 10989 is
    // reported.
    QCOMPARE(bool(stream), create);
    QCOMPARE(QFile::exists(file), create);
    if (create) {
        QVERIFY(m_messages.shown.isEmpty());
        QCOMPARE(readBytes(file), QByteArray());
        // A newly created file opened for reading is already at its end.
        if (mode == ForReading)
            QVERIFY(stream->atEndOfStream());
    } else {
        expectOneReport(10989);
    }
}

void TestFsUtil::openFolderForReadingIsReported()
{
    // A folder with a file's name cannot be opened for reading, and create does not help because
    // the path exists.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.txt")));
    QVERIFY(!OpenTextFile(m_messages, path(QStringLiteral("folder.txt")), ForReading, true, TextFormat::Ascii));
    expectOneReport(10989);
}

void TestFsUtil::appendKeepsContent()
{
    const QString file = path(QStringLiteral("report.txt"));
    writeBytes(file, "first\r\n");
    {
        auto stream = OpenTextFile(m_messages, file, ForAppending, false, TextFormat::Ascii);
        QVERIFY(stream);
        // ASCII format writes Ω as UTF-8 (CE A9) and ends the line with CR LF after the existing
        // content.
        QVERIFY(stream->writeLine(QStringLiteral("second \u03a9")).ok());
        stream->close();
    }
    QCOMPARE(readBytes(file), QByteArray("first\r\nsecond \xCE\xA9\r\n"));

    // A new Unicode file gets its BOM once, however often it is appended to.
    const QString wide = path(QStringLiteral("wide.txt"));
    // The second open finds the file already there, so only the first write brings the BOM.
    for (const QString &line : {QStringLiteral("a"), QStringLiteral("b")}) {
        auto stream = OpenTextFile(m_messages, wide, ForAppending, true, TextFormat::Unicode);
        QVERIFY(stream);
        QVERIFY(stream->writeLine(line).ok());
    }
    QCOMPARE(readBytes(wide), QByteArray("\xFF\xFE") + utf16le(QStringLiteral("a\r\nb\r\n")));
    QVERIFY(m_messages.shown.isEmpty());
}

void TestFsUtil::createTextFile_data()
{
    QTest::addColumn<bool>("unicode");
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("' \u00e9 \u20ac \u03a9\r\nSub x()\r\n");
    // ANSI output is UTF-8 without a BOM, while Unicode output is UTF-16 LE after FF FE.
    QTest::newRow("ANSI is written as UTF-8") << false << text.toUtf8();
    QTest::newRow("Unicode is UTF-16 LE with a BOM") << true << QByteArray("\xFF\xFE") + utf16le(text);
}

void TestFsUtil::createTextFile()
{
    QFETCH(bool, unicode);
    QFETCH(QByteArray, bytes);
    const QString file = path(QStringLiteral("out.bas"));
    // The old content must be replaced entirely, since overwrite is true.
    writeBytes(file, "old content that must go");
    {
        // CreateTextFile takes the path, whether to overwrite, and whether to write Unicode.
        auto stream = CreateTextFile(m_messages, file, true, unicode);
        QVERIFY(stream);
        QVERIFY(stream->write(QStringLiteral("' \u00e9 \u20ac \u03a9")).ok());
        // writeLine with no text writes only the CR LF.
        QVERIFY(stream->writeLine().ok());
        QVERIFY(stream->writeLine(QStringLiteral("Sub x()")).ok());
    }
    QCOMPARE(readBytes(file), bytes);

    // What the export writes, the import reads back unchanged.
    auto back = OpenTextFile(m_messages, file, ForReading, false, unicode ? TextFormat::Unicode : TextFormat::Ascii);
    QVERIFY(back);
    // readAll keeps the CR LF breaks, so the text written comes back exactly.
    QCOMPARE(back->readAll(), QStringLiteral("' \u00e9 \u20ac \u03a9\r\nSub x()\r\n"));
    QVERIFY(m_messages.shown.isEmpty());
}

void TestFsUtil::createRefusesExistingFileWithoutOverwrite()
{
    const QString file = path(QStringLiteral("keep.txt"));
    writeBytes(file, "precious");
    // Without overwrite an existing file is refused with 10986 and keeps its content.
    QVERIFY(!CreateTextFile(m_messages, file, false, false));
    expectOneReport(10986);
    QCOMPARE(readBytes(file), QByteArray("precious"));
}

void TestFsUtil::createInMissingFolderIsReported()
{
    const QString file = path(QStringLiteral("no/such/folder/x.txt"));
    // Missing folders are not created; the failure is reported as 10986.
    QVERIFY(!CreateTextFile(m_messages, file, true, false));
    expectOneReport(10986);
}

void TestFsUtil::countLinesOfWritingStreamIsReported()
{
    auto stream = CreateTextFile(m_messages, path(QStringLiteral("w.txt")), true, false);
    QVERIFY(stream);
    // Counting a stream opened for writing returns 0 and reports 10985.
    QCOMPARE(CountLines(m_messages, *stream), 0);
    expectOneReport(10985);
}

QTEST_GUILESS_MAIN(TestFsUtil)
#include "tst_fsutil.moc"
