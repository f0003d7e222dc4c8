// Brace-language files through the whole import: parser, applier and library
// rows, the overwrite answers, and the class written back by the code file
// writer. One small hand-written file per language.
#include "importfixture.h"

#include "importexport/road/codeexport.h"

#include <QRegularExpression>
#include <QTest>

using namespace larkspan;
using namespace importtest;
using testsupport::TempLibrary;

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}

int classIDOf(TempLibrary &t, const QString &name)
{
    return t.scalar(QStringLiteral("SELECT classID FROM tblClass WHERE className = ?1"), {name}).toInt();
}

// Compares with a golden file of the fixtures; on a difference the actual
// text is left in the temporary folder for a look with diff (never in the
// source tree).
void compareWithGolden(const QByteArray &actual, const QString &golden)
{
    // Compares bytes, so line ends and encoding count as well as the text.
    if (actual == fixtureBytes(golden))
        return;
    // Named after the golden file's last part plus .actual, in the system temporary folder, and
    // overwritten on each failure; QFAIL returns only from this function, so the calling test goes
    // on to its later checks.
    const QString path = QDir::temp().filePath(QFileInfo(golden).fileName() + QStringLiteral(".actual"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(actual);
    QFAIL(qPrintable(golden + QStringLiteral(" differs; the actual text is in ") + path));
}

// The text without blanks and line ends.
QString nonBlank(const QString &text)
{
    QString out;
    // For example, "int f(int x)\n{" gives "intf(intx){".
    for (const QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}

void importOne(TempLibrary &t, SourceFolder &folder, RecordingFace &face, const QString &name, const QByteArray &bytes)
{
    // Writes one file at the top of the folder and imports it alone as application Demo; the
    // import's result is not looked at.
    folder.write(name, bytes);
    importFiles(t, face, folder.path(), {name}, QStringLiteral("Demo"));
}

// The text's non-blank lines in order, each without its trailing blanks:
// indentation counts, line ends and blank lines do not.
QStringList nonBlankLines(const QString &text)
{
    QStringList lines;
    // Splits at CR LF, lone CR or LF, so texts with different line ends give the same list; for
    // example, "  a \r\n\r\nb" gives "  a" and "b".
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

// A C file whose one function and whose declarations are each far longer
// than 64,000 characters.
QByteArray longCFile()
{
    QByteArray text = "/* Long: every line comes back. */\n#include <string.h>\n";
    // Each declaration has about 28 to 35 characters, so 3000 of them come to more than 84,000;
    // the 3000 lines of the sum loop are longer still.
    for (int i = 0; i < 3000; ++i)
        text += "static const int table" + QByteArray::number(i) + " = " + QByteArray::number(i * 7) + ";\n";
    text += "\nint sum(void)\n{\n    int s = 0;\n";
    for (int i = 0; i < 3000; ++i)
        text += "    s += table" + QByteArray::number(i) + " * " + QByteArray::number(i % 13) + ";\n";
    text += "    return s;\n}\n";
    return text;
}

QString exportClass(TempLibrary &t, const QString &className, const QString &fileName)
{
    // The folder, and the file written into it, are removed when out goes out of scope, after the
    // text has been read.
    QTemporaryDir out;
    const QString path = out.filePath(fileName);
    if (!importexport::exportStoredClass(t.lib(), path, classIDOf(t, className)))
        return QStringLiteral("<not exported>");
    return readFile(path);
}

} // namespace

class tst_BraceImport : public QObject
{
    Q_OBJECT

private slots:
    // A fixed English locale, so locale-dependent formatting gives the same text on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void fixtureImportsAsExactRowsAndExportsBack_data();
    void fixtureImportsAsExactRowsAndExportsBack();
    void crLfWindows1252VariantGivesIdenticalRows();
    void reimportAnsweredNo_addsOnlyTheNewProcedureAndItsMarker();
    void reimportAnsweredYes_withoutClassComment_replacesKeywordRow();
    void fileNamedOnlyByExtension_isReportedAndSkipped();
    void exportGivesBackEveryLine_data();
    void exportGivesBackEveryLine();
};

void tst_BraceImport::fixtureImportsAsExactRowsAndExportsBack_data()
{
    // Each row gives a fixture file under brace/, the class name the import should make and its
    // number of procedures; the header keeps its extension in the class name and has no
    // procedures.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("procedures");
    QTest::newRow("C") << QStringLiteral("sample.c") << QStringLiteral("sample") << 3;
    QTest::newRow("C++") << QStringLiteral("sample.cpp") << QStringLiteral("sample") << 5;
    QTest::newRow("JavaScript") << QStringLiteral("sample.js") << QStringLiteral("sample") << 3;
    QTest::newRow("Java") << QStringLiteral("Shape.java") << QStringLiteral("Shape") << 2;
    QTest::newRow("C#") << QStringLiteral("Point.cs") << QStringLiteral("Point") << 1;
    QTest::newRow("header") << QStringLiteral("sample.h") << QStringLiteral("sample.h") << 0;
}

void tst_BraceImport::fixtureImportsAsExactRowsAndExportsBack()
{
    QFETCH(QString, file);
    QFETCH(QString, className);
    QFETCH(int, procedures);
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    const QByteArray source = fixtureBytes(QStringLiteral("brace/") + file);
    // Written under src/, so the stored classPathInApp must keep the folder part relative to the
    // application path.
    folder.write(QStringLiteral("src/") + file, source);
    const auto result = importFiles(t, face, folder.path(), {QStringLiteral("src/") + file}, QStringLiteral("Demo"));
    QVERIFY(result.ranToResult);
    QCOMPARE(t.messages.shownTexts(), QStringList{QStringLiteral("The code has been successfully imported.")});
    QCOMPARE(result.classes, 1);
    QCOMPARE(result.procedures, procedures);
    QCOMPARE(t.scalar(QStringLiteral("SELECT classPathInApp FROM tblClass WHERE className = ?1"), {className}).toString(),
             QStringLiteral("src/") + file);
    compareWithGolden(libraryDump(t).toUtf8(), QStringLiteral("brace/") + file + QStringLiteral(".rows"));

    const QString written = exportClass(t, className, file);
    compareWithGolden(written.toUtf8(), QStringLiteral("brace/") + file + QStringLiteral(".exported"));
    // Written back, the file holds every character of its source but
    // blanks and line ends: the parts that went into comments and
    // procedures come back where they stood.
    QCOMPARE(nonBlank(written), nonBlank(QString::fromUtf8(source)));
}

void tst_BraceImport::crLfWindows1252VariantGivesIdenticalRows()
{
    // Puts one non-ASCII letter into an author name, so the two variants differ in encoding as
    // well as in line ends; the later contains check proves the letter survived.
    const QByteArray utf8Lf = fixtureBytes(QStringLiteral("brace/sample.c")).replace("Ana Lopez", "Ana López");
    QString dumps[2];
    const QByteArray variants[2] = {utf8Lf, asCrLfWindows1252(utf8Lf)};
    for (int i = 0; i < 2; ++i) {
        // Each variant gets a fresh library, so the two dumps can be compared as they are.
        TempLibrary t;
        SourceFolder folder;
        RecordingFace face;
        importOne(t, folder, face, QStringLiteral("sample.c"), variants[i]);
        dumps[i] = libraryDump(t);
    }
    QVERIFY(dumps[0].contains(QStringLiteral("López")));
    QCOMPARE(dumps[1], dumps[0]);
}

void tst_BraceImport::reimportAnsweredNo_addsOnlyTheNewProcedureAndItsMarker()
{
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    const QByteArray source = fixtureBytes(QStringLiteral("brace/sample.c"));
    importOne(t, folder, face, QStringLiteral("sample.c"), source);
    const QString rows = libraryDump(t);
    const QString before = classDI(t, QStringLiteral("sample"));

    // Answered No, a second import of the unchanged file leaves every row as it was.
    t.messages.answers = {datastore::MessageService::No};
    importOne(t, folder, face, QStringLiteral("sample.c"), source);
    QCOMPARE(libraryDump(t), rows);

    t.messages.answers = {datastore::MessageService::No};
    // The same file with one function appended: answered No, only the new procedure is added, so
    // sample's three stored procedures become four.
    importOne(t, folder, face, QStringLiteral("sample.c"), source + "\nint twice(int n)\n{\n    return 2 * n;\n}\n");
    QVERIFY(t.messages.unexpected.isEmpty());
    QCOMPARE(t.count(QStringLiteral("tblCode")), 4);
    // The new function's marker follows the marker of the one before it in
    // the file; the text after that stays after it.
    const QString last = QStringLiteral("/***Procedure f(int x)***/") + CrLf;
    // The expected text is the old one with the new marker and its CR LF inserted just after f's
    // marker line; the QVERIFY below makes sure that line was there, since indexOf would otherwise
    // give -1.
    QString expected = before;
    expected.insert(before.indexOf(last) + last.size(), QStringLiteral("/***Procedure twice(int n)***/") + CrLf);
    QVERIFY(before.contains(last));
    QCOMPARE(classDI(t, QStringLiteral("sample")), expected);
    // The file keeps its LF line ends; the stored code has CR LF.
    const QString written = exportClass(t, QStringLiteral("sample"), QStringLiteral("sample.c"));
    // Each stored code, with CR LF turned back into LF, must appear exactly once in the written
    // file, so no procedure is dropped or written twice.
    auto codes = t.db().query(QStringLiteral("SELECT code FROM tblCode"));
    QVERIFY(codes.ok());
    for (const auto &row : codes->rows())
        QCOMPARE(written.count(row.at(0).toString().replace(CrLf, QStringLiteral("\n"))), 1);
}

void tst_BraceImport::reimportAnsweredYes_withoutClassComment_replacesKeywordRow()
{
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    const QByteArray source = fixtureBytes(QStringLiteral("brace/sample.c"));
    importOne(t, folder, face, QStringLiteral("sample.c"), source);
    const int oldKeyword = t.scalar(QStringLiteral("SELECT keywordID FROM tblClass WHERE className = 'sample'")).toInt();
    QVERIFY(oldKeyword > 0);

    // The same file without its top comment: the class keeps no keyword row.
    const qsizetype end = source.indexOf("*/\n") + 3;
    // Answered Yes, the class is replaced, and its old keyword row is deleted rather than left
    // behind.
    t.messages.answers = {datastore::MessageService::Yes};
    importOne(t, folder, face, QStringLiteral("sample.c"), source.sliced(end));
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tblKeyword WHERE keywordID = ?1"), {oldKeyword}).toInt(), 0);
    QCOMPARE(t.scalar(QStringLiteral("SELECT keywordID FROM tblClass WHERE className = 'sample'")).toInt(), 0);
    // Two class rows, the library's first one and sample, and three procedures: the procedures
    // were replaced, not added.
    QCOMPARE(t.count(QStringLiteral("tblClass")), 2);
    QCOMPARE(t.count(QStringLiteral("tblCode")), 3);
}

void tst_BraceImport::fileNamedOnlyByExtension_isReportedAndSkipped()
{
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    // A file whose name is only an extension gives no class name: both are listed in the one
    // report, and nothing is stored beyond the library's first class row.
    folder.write(QStringLiteral(".h"), "int f(int x);\n");
    folder.write(QStringLiteral(".c"), "int f(int x)\n{\n    return x;\n}\n");
    importFiles(t, face, folder.path(), {QStringLiteral(".h"), QStringLiteral(".c")}, QStringLiteral("Demo"));
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1);
    QCOMPARE(t.count(QStringLiteral("tblCode")), 0);
    QCOMPARE(face.reports.size(), 1);
    QCOMPARE(face.reports.first().count(QStringLiteral("  Class name is missing.\r\n")), 2);
}

void tst_BraceImport::exportGivesBackEveryLine_data()
{
    // Each row gives a file name, its bytes and the procedure names expected in codeID order.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("names");
    const auto fixture = [](const QString &name) { return fixtureBytes(QStringLiteral("brace/") + name); };
    QTest::newRow("a separator block met again") << QStringLiteral("separators.c") << fixture(u"separators.c"_qs)
                                                 << QStringList{u"next(void)"_qs, u"reset(void)"_qs};
    QTest::newRow("a line comment on the first code line")
        << QStringLiteral("trailing.c") << fixture(u"trailing.c"_qs) << QStringList{u"twice(int n)"_qs};
    QTest::newRow("a block comment on the first code line")
        << QStringLiteral("trailing.cpp") << fixture(u"trailing.cpp"_qs)
        << QStringList{u"size(const std::vector<int> &v)"_qs};
    QTest::newRow("texts over 64,000 characters") << QStringLiteral("long.c") << longCFile()
                                                  << QStringList{u"sum(void)"_qs};
    QTest::newRow("C# methods and their names")
        << QStringLiteral("Money.cs") << fixture(u"Money.cs"_qs)
        << QStringList{u"Cents()"_qs, u"OldCents()"_qs, u"Convert<T, U>(T token)"_qs,
                       u"Check(string name = \"\", int tries = 3 > 2 ? 1 : 0)"_qs, u"operator decimal(Money m)"_qs};
    QTest::newRow("strings over lines, regular expressions, braces in parameters")
        << QStringLiteral("spans.js") << fixture(u"spans.js"_qs)
        << QStringList{u"escape(s)"_qs, u"render({title, body} = {title: '', body: ''})"_qs, u"last()"_qs};
    QTest::newRow("extern \"C\" guard, #if 0, a returned function pointer, continued strings")
        << QStringLiteral("linkage.c") << fixture(u"linkage.c"_qs) << QStringList{u"pick(int n)"_qs, u"run(int argc)"_qs};
}

// Imported and written back, a file gives every non-blank line it had, in
// its order and with its indentation, and its procedures are named by
// their signatures.
void tst_BraceImport::exportGivesBackEveryLine()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, source);
    QFETCH(QStringList, names);
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    importOne(t, folder, face, file, source);
    // No report at all: every file here must import without a problem line.
    QCOMPARE(face.reports, QStringList());
    auto rows = t.db().query(QStringLiteral("SELECT codeName FROM tblCode ORDER BY codeID"));
    QVERIFY(rows.ok());
    QStringList stored;
    for (const auto &row : rows->rows())
        stored << row.at(0).toString();
    QCOMPARE(stored, names);
    // completeBaseName drops only the last extension, so Money.cs gives class Money and
    // trailing.cpp gives class trailing.
    const QString className = QFileInfo(file).completeBaseName();
    QCOMPARE(nonBlankLines(exportClass(t, className, file)), nonBlankLines(QString::fromUtf8(source)));
}

// Runs without a GUI application, since the import road and the export need no windows.
QTEST_GUILESS_MAIN(tst_BraceImport)
#include "tst_braceimport.moc"
