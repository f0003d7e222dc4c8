// ASP and HTML pages through the whole import: parser, applier and library
// rows, the .inc files that prove not to be ASP, and the page written back.
#include "importfixture.h"

#include "importexport/road/codeexport.h"

#include <QRegularExpression>
#include <QTest>

using namespace larkspan;
using namespace importtest;
using datastore::MessageService;
using testsupport::TempLibrary;

namespace {

// Joins the lines with CRLF and ends the last one with CRLF as well, then encodes the text as
// UTF-8. For example, {"a", "b"} becomes "a\r\nb\r\n". This matches the line endings that the
// stored texts below are compared against.
QByteArray page(const QStringList &lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// A page that mixes a JavaScript function inside a script tag with an ASP block holding a
// commented Sub. The page therefore yields two procedures whose stored language IDs differ from
// each other and from the class's.
const QByteArray ShopPage = page({
    QStringLiteral("<!-- Shop page -->"),
    QStringLiteral("<html>"),
    QStringLiteral("<script language=\"JavaScript\">"),
    QStringLiteral("function show(id) {"),
    QStringLiteral("  document.getElementById(id).style.display = \"\";"),
    QStringLiteral("}"),
    QStringLiteral("</script>"),
    QStringLiteral("<%"),
    QStringLiteral("' Adds an item."),
    QStringLiteral("Sub AddItem(price)"),
    QStringLiteral("  total = total + price"),
    QStringLiteral("End Sub"),
    QStringLiteral("%>"),
    QStringLiteral("</html>"),
});

// A well-formed .inc body with one ASP block and the single procedure Good().
const QByteArray GoodInclude = page({QStringLiteral("<%"), QStringLiteral("Sub Good()"), QStringLiteral("End Sub"),
                                     QStringLiteral("%>")});

// Strips every whitespace character, so "a b\r\n" becomes "ab". Exported text can then be compared
// with the source whatever the indentation or line breaks.
QString withoutBlanks(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// Exports into a temporary folder and reads the file back before `out` is destroyed, which removes
// the folder. On failure it returns a marker text, so a QCOMPARE shows a readable mismatch instead
// of an empty string.
QString exportClass(TempLibrary &t, const QString &name)
{
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("export.asp"));
    if (!importexport::exportStoredClass(t.lib(), path, classIDOf(t, name)))
        return QStringLiteral("<export failed>");
    return readText(path);
}

} // namespace

// Every slot builds its own TempLibrary and SourceFolder, so no library state carries from one
// test to the next.
class tst_PageImport : public QObject
{
    Q_OBJECT

private slots:
    void pageStoresScriptLanguagesAndExportsBack();
    void reimportKeepsOneMarkerPerProcedure();
    void incFileThatIsNoPage_storesNothingAndKeepsEarlierClass();
};

void tst_PageImport::pageStoresScriptLanguagesAndExportsBack()
{
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("shop/Shop.asp"), ShopPage);
    RecordingFace face;
    const auto result = importFiles(t, face, folder.path(), {QStringLiteral("shop/Shop.asp")}, QStringLiteral("Site"));
    QCOMPARE(t.messages.shownTexts(), QStringList{QStringLiteral("The code has been successfully imported.")});
    QCOMPARE(result.classes, 1);
    QCOMPARE(result.procedures, 2);

    // The classID > 1 filter leaves out the library's lowest row, so the single expected row is
    // the class made from Shop.asp.
    auto cls = t.db().query(QStringLiteral("SELECT className, classPathInApp, classComment, classDI, languageID "
                                           "FROM tblClass WHERE classID > 1"));
    QVERIFY(cls.ok());
    QCOMPARE(cls->rowCount(), 1);
    QCOMPARE(cls->text(0, u"className"), QStringLiteral("Shop"));
    QCOMPARE(cls->text(0, u"classPathInApp"), QStringLiteral("shop/Shop.asp"));
    // The leading HTML comment goes to classComment, with its CRLF kept.
    QCOMPARE(cls->text(0, u"classComment"), QStringLiteral("<!-- Shop page -->\r\n"));
    // In the stored body each procedure's code is replaced by a <!--**Procedure name**--> marker
    // inside its own script block. The surrounding HTML stays as it was, with no trailing CRLF
    // after </html>.
    QCOMPARE(cls->text(0, u"classDI"),
             QStringLiteral("<html>\r\n<script language=\"JavaScript\">\r\n<!--**Procedure show(id)**-->\r\n</script>\r\n"
                            "<%\r\n<!--**Procedure AddItem(price)**-->\r\n%>\r\n</html>"));
    QCOMPARE(cls->integer(0, u"languageID"), 6);

    auto codes = t.db().query(QStringLiteral("SELECT d.codeName, d.codeComment, l.languageID FROM tblCode d "
                                             "JOIN tblCode_Link_Language l ON l.codeID = d.codeID ORDER BY d.codeID"));
    QVERIFY(codes.ok());
    QCOMPARE(codes->rowCount(), 2);
    QCOMPARE(codes->text(0, u"codeName"), QStringLiteral("show(id)"));
    QCOMPARE(codes->integer(0, u"languageID"), 7);
    QCOMPARE(codes->text(1, u"codeName"), QStringLiteral("AddItem(price)"));
    // The VBScript comment line just above the Sub is stored as that procedure's codeComment.
    QCOMPARE(codes->text(1, u"codeComment"), QStringLiteral("' Adds an item.\r\n"));
    QCOMPARE(codes->integer(1, u"languageID"), 8);

    // Export rebuilds the page from the comment, the body and the procedures. Apart from
    // whitespace, it must match the imported page exactly.
    QCOMPARE(withoutBlanks(exportClass(t, QStringLiteral("Shop"))), withoutBlanks(QString::fromUtf8(ShopPage)));
}

// Answered Yes the page text replaces the stored one; answered No only a
// new procedure's marker is added: the page written back holds every
// procedure once.
void tst_PageImport::reimportKeepsOneMarkerPerProcedure()
{
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("Shop.asp"), ShopPage);
    RecordingFace face;
    importFiles(t, face, folder.path(), {QStringLiteral("Shop.asp")}, QStringLiteral("Site"));
    const QString firstText = classDI(t, QStringLiteral("Shop"));

    // Queued answer for the prompt that the repeated import raises.
    t.messages.answers = {MessageService::Yes};
    importFiles(t, face, folder.path(), {QStringLiteral("Shop.asp")}, QStringLiteral("Site"));
    // With Yes, the same page text replaces the stored body unchanged, and no second language link
    // is added per procedure.
    QCOMPARE(classDI(t, QStringLiteral("Shop")), firstText);
    QCOMPARE(t.count(QStringLiteral("tblCode_Link_Language")), 2);

    QByteArray grown = ShopPage;
    // Inserts a third Sub just before the closing %> of the ASP block.
    grown.replace("%>\r\n</html>", "Sub Empty()\r\nEnd Sub\r\n%>\r\n</html>");
    folder.write(QStringLiteral("Shop.asp"), grown);
    t.messages.answers = {MessageService::No};
    importFiles(t, face, folder.path(), {QStringLiteral("Shop.asp")}, QStringLiteral("Site"));
    // The three procedures are show, AddItem and Empty; the earlier two are not stored twice.
    QCOMPARE(t.count(QStringLiteral("tblCode")), 3);
    const QString written = exportClass(t, QStringLiteral("Shop"));
    // Each procedure appearing once in the export shows that answering No added only Empty's
    // marker and did not repeat the old ones.
    QCOMPARE(written.count(QStringLiteral("function show(id)")), 1);
    QCOMPARE(written.count(QStringLiteral("Sub AddItem(price)")), 1);
    QCOMPARE(written.count(QStringLiteral("Sub Empty()")), 1);
}

// An .inc file with a nameless header is no ASP page: nothing of it is
// stored, the class an earlier import stored under its name stays, later
// .inc files are reported without being read, and the files imported
// before it still count.
void tst_PageImport::incFileThatIsNoPage_storesNothingAndKeepsEarlierClass()
{
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("Header.inc"), GoodInclude);
    RecordingFace face;
    importFiles(t, face, folder.path(), {QStringLiteral("Header.inc")}, QStringLiteral("Site"));
    const QString before = libraryDump(t);
    // The dump line proves that the first import stored Header with Good().
    QVERIFY2(before.contains(QStringLiteral("Header | Good() | ")), qPrintable(before));

    // The unclosed "Sub Broken(a" is what makes this version of Header.inc fail to parse as ASP.
    folder.write(QStringLiteral("Header.inc"), page({QStringLiteral("<%"), QStringLiteral("Sub Better()"),
                                                     QStringLiteral("End Sub"), QStringLiteral("Sub Broken(a"),
                                                     QStringLiteral("%>")}));
    folder.write(QStringLiteral("Footer.inc"), GoodInclude);
    folder.write(QStringLiteral("Shop.asp"), ShopPage);
    t.messages.clear();
    t.messages.answers = {MessageService::Yes};
    // Shop.asp comes first, so it is imported before the bad .inc file stops the remaining .inc
    // files.
    const auto result = importFiles(t, face, folder.path(),
                                    {QStringLiteral("Shop.asp"), QStringLiteral("Header.inc"), QStringLiteral("Footer.inc")},
                                    QStringLiteral("Site"));
    // One problem each for Header.inc and Footer.inc; the report gives both the same
    // unsupported-extension wording.
    QCOMPARE(result.problems, 2);
    QCOMPARE(face.reports.size(), 1);
    QCOMPARE(face.reports.first(),
             QStringLiteral("The following error(s) occurred during code import:\r\n\r\n"
                            "  Header.inc was not imported as its extension is not supported.\r\n"
                            "  Footer.inc was not imported as its extension is not supported.\r\n"
                            "\r\nThe following files were successfully imported:\r\n\r\n  Shop.asp\r\n"));
    QCOMPARE(t.count(QStringLiteral("tblClass")), 3);   // the reserved class, Header and Shop
    // Exactly one of the two names is present: Good() from the earlier import stays, and Better()
    // was never stored.
    QCOMPARE(t.scalar(QStringLiteral("SELECT COUNT(*) FROM tblCode WHERE codeName IN ('Better()', 'Good()')")).toInt(), 1);
    // Footer.inc holds valid content, yet it was skipped without being read.
    QCOMPARE(classIDOf(t, QStringLiteral("Footer")), 0);

    // The next import reads .inc files again.
    t.messages.answers = {MessageService::Yes};
    // A fresh import call reads Footer.inc, which shows that the skip lasted only for the earlier
    // import.
    importFiles(t, face, folder.path(), {QStringLiteral("Footer.inc")}, QStringLiteral("Site"));
    QVERIFY(classIDOf(t, QStringLiteral("Footer")) != 0);
}

QTEST_GUILESS_MAIN(tst_PageImport)
#include "tst_pageimport.moc"
