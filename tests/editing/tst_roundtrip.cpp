// A library filled by hand through the program's own windows: two
// applications, a class, procedures created, renamed and moved, and the
// class copied into the other application. Afterwards the library is sound
// and every procedure of a class with markers has exactly one marker.
// Classes and procedures made by hand, exported and imported again into a
// fresh library, come back as the rows they were.
#include "editorfixture.h"

#include "datastore/browsequeries.h"
#include "datastore/markers.h"
#include "editing/applicationeditor.h"
#include "editing/classeditor.h"
#include "editing/codeeditor.h"
#include "editing/copydialogs.h"
#include "editing/languagechooser.h"
#include "importexport/core/pageparser.h"
#include "importexport/road/exportroad.h"
#include "importexport/road/importroad.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace larkspan;
using namespace larkspan::testsupport;

namespace {

constexpr int Yes = 6;
constexpr int No = 7;

class TestRoundTrip : public QObject
{
    Q_OBJECT

private:
    static void closeSaved(QWidget *w)
    {
        QPointer<QWidget> guard(w);
        w->close();
        QTRY_VERIFY(guard.isNull());
    }

    static int newApplication(EditorWindow &e, const QString &name)
    {
        e.action(u"mnuFileNewApp"_qs)->trigger();
        auto *d = e.window<editing::ApplicationEditor>(editing::ApplicationEditorName);
        d->txtName->setText(name);
        d->txtComment->setPlainText(u"Tools for the "_qs + name);
        d->cmdSave->click();
        const int id = d->recordID();
        closeSaved(d);
        return id;
    }

    // The procedure goes to the selected class, or, with nothing selected,
    // to the class typed into the boxes.
    static int newProcedure(EditorWindow &e, const QString &selected, const QString &name,
                            const QString &appName = {}, const QString &className = {})
    {
        e.selectNode(selected);
        e.action(u"mnuFileNewCode"_qs)->trigger();
        auto *d = e.window<editing::CodeEditor>(editing::CodeEditorName);
        if (!appName.isEmpty()) {
            d->cboAppName->setEditText(appName);
            d->cboClassName->setEditText(className);
        }
        d->txtCodeName->setText(name);
        d->txtCode->setPlainText(u"int "_qs + name + u"(int x)\n{\n  return x;\n}"_qs);
        e.t.messages.answers = {No};   // no keywords
        d->cmdSave->click();
        const int id = d->codeID();
        closeSaved(d);
        return id;
    }

    // Every procedure of the class stands once in its declaration text.
    static void verifyMarkers(EditorWindow &e, int classID)
    {
        const QString text = datastore::getClassDI(e.t.lib(), classID);
        const auto rs = datastore::openClassCodeIDsNames(e.t.lib(), classID);
        QVERIFY(rs);
        QStringList names;
        for (int r = 0; r < rs->rowCount(); ++r)
            names << rs->text(r, u"codeName");
        QCOMPARE(text.count(u"/***Procedure "_qs), names.size());
        for (const QString &name : names)
            QCOMPARE(text.count(datastore::procedureMarker(datastore::MarkerForm::Brace, name)), 1);
    }

    static int newClass(EditorWindow &e, int appID, const QString &name, const QString &language,
                        const QString &path, const QString &comment, const QString &declarations)
    {
        e.selectNode(u"a"_qs + QString::number(appID));
        e.action(u"mnuFileNewClass"_qs)->trigger();
        auto *d = e.window<editing::ClassEditor>(editing::ClassEditorName);
        d->txtClassName->setText(name);
        d->cmbLanguage->setEditText(language);
        d->txtClassPathInApp->setText(path);
        d->txtClassComment->setPlainText(comment);
        d->txtClassDI->setPlainText(declarations);
        if (comment.isEmpty())
            e.t.messages.answers = {No};   // no keywords
        d->cmdSave->click();
        const int id = d->recordID();
        closeSaved(d);
        return id;
    }

    // A procedure of the class, with its comment; one without a comment is
    // asked for keywords, and the answer is No.
    static void newProcedureIn(EditorWindow &e, int appID, int classID, const QString &name, const QString &comment,
                               const QString &code)
    {
        e.selectNode(u"a%1f%2"_qs.arg(appID).arg(classID));
        e.action(u"mnuFileNewCode"_qs)->trigger();
        auto *d = e.window<editing::CodeEditor>(editing::CodeEditorName);
        d->txtCodeName->setText(name);
        d->txtCodeComment->setPlainText(comment);
        d->txtCode->setPlainText(code);
        if (comment.isEmpty())
            e.t.messages.answers = {No};
        d->cmdSave->click();
        QVERIFY(d->codeID() > 0);
        closeSaved(d);
    }

    // The rows a round trip must give back, keys aside: the classes with
    // their path, language, comment, keyword and text, and the procedures
    // with their code, comment, keyword and script language. A line end after
    // the last line of a code or comment is no difference.
    static QString rowsOf(testsupport::TempLibrary &t)
    {
        QString out;
        const auto dump = [&](const QString &sql) {
            auto rs = t.db().query(sql);
            if (!rs) {
                out += u"FAILED "_qs + sql;
                return;
            }
            for (const auto &row : rs->rows()) {
                QStringList cells;
                for (const QVariant &v : row)
                    cells << (v.isNull() ? u"<null>"_qs : v.toString());
                out += cells.join(u" | "_qs) + u'\n';
            }
        };
        dump(u"SELECT a.appName, c.className, c.classPathInApp, c.languageID, "
             "rtrim(coalesce(c.classComment, ''), char(13, 10)), k.keyword FROM tblClass c "
             "JOIN tblApplication a ON a.appID = c.appID LEFT JOIN tblKeyword k ON k.keywordID = c.keywordID "
             "WHERE c.classID > 1 ORDER BY 1, 2"_qs);
        dump(u"SELECT c.className, d.codeName, rtrim(d.code, char(13, 10)), "
             "rtrim(coalesce(d.codeComment, ''), char(13, 10)), k.keyword, "
             "l.languageID FROM tblCode d JOIN tblClass c ON c.classID = d.classID "
             "LEFT JOIN tblKeyword k ON k.keywordID = d.keywordID "
             "LEFT JOIN tblCode_Link_Language l ON l.codeID = d.codeID ORDER BY 1, 2"_qs);
        // The class texts with their markers, blank lines aside.
        auto texts = t.db().query(u"SELECT className, classDI FROM tblClass WHERE classID > 1 ORDER BY 1"_qs);
        if (!texts)
            return out + u"FAILED class texts"_qs;
        for (const auto &row : texts->rows()) {
            QStringList lines = row.at(1).toString().split(u"\r\n"_qs);
            lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
            out += row.at(0).toString() + u": "_qs + lines.join(u" / "_qs) + u'\n';
        }
        return out;
    }

    // Each procedure of a written page with the language of the script
    // block its header stands in (0: none): a "<% %>" block speaks the
    // language of the page's "<%@ %>" directive, VBScript without one; a
    // "<script>" block its language attribute, JavaScript without one.
    static QMap<QString, int> procedureBlocks(const QByteArray &page)
    {
        static const QRegularExpression header(u"^\\s*(?:(?:public|private)\\s+)?(?:sub|function)\\s+(\\w+)"_qs,
                                               QRegularExpression::CaseInsensitiveOption);
        QMap<QString, int> found;
        int pageLanguage = 8;
        int block = 0;
        QByteArray closer;
        for (const QByteArray &line : page.split('\n')) {
            const QByteArray lower = line.toLower();
            if (lower.contains("<%@")) {
                if (const int named = importexport::getScriptLanguageID(importexport::getAttributeValue(line, "language")))
                    pageLanguage = named;
            } else if (block == 0 && lower.contains("<script") && !lower.contains("</script")) {
                const QByteArray language = importexport::getAttributeValue(line, "language");
                block = language.isEmpty() ? 7 : importexport::getScriptLanguageID(language);
                closer = "</script";
            } else if (block == 0 && lower.contains("<%") && !lower.contains("%>")) {
                block = pageLanguage;
                closer = "%>";
            } else if (block != 0 && lower.contains(closer)) {
                block = 0;
            } else if (const auto match = header.match(QString::fromUtf8(line)); match.hasMatch()) {
                found.insert(match.captured(1), block);
            }
        }
        return found;
    }

    // The procedures the page reader finds in a written page.
    static QStringList pageProcedures(const QByteArray &page, const QString &fileName, int languageID)
    {
        importexport::ParseInput input;
        input.classPath = fileName;
        input.baseName = QFileInfo(fileName).completeBaseName();
        input.languageID = languageID;
        QStringList found;
        for (const auto &step : importexport::parsePageFile(page, input).steps) {
            if (const auto *procedure = std::get_if<importexport::ProcedureStep>(&step))
                found << procedure->name;
        }
        found.sort();
        return found;
    }

private slots:
    void madeByHandComesBackFromExport()
    {
        EditorWindow e(nullptr);
        QVERIFY(e.started);
        const int app = newApplication(e, u"Shop"_qs);

        const int vb = newClass(e, app, u"Greeter"_qs, u"Visual Basic"_qs, u"Greeter.bas"_qs,
                                u"Greets the people who come in"_qs, u"Option Explicit"_qs);
        newProcedureIn(e, app, vb, u"Hello()"_qs, u"Says hello to the user"_qs,
                       u"Public Sub Hello()\n    MsgBox \"Hello\"\nEnd Sub"_qs);
        newProcedureIn(e, app, vb, u"Twice(n)"_qs, QString(), u"Public Function Twice(n)\n    Twice = 2 * n\nEnd Function"_qs);

        const int c = newClass(e, app, u"trim"_qs, u"C"_qs, u"trim.c"_qs, u"Trims strings in place"_qs,
                               u"#include <string.h>"_qs);
        newProcedureIn(e, app, c, u"trimRight(char *s)"_qs, u"Cuts the blanks at the end of s"_qs,
                       u"void trimRight(char *s)\n{\n    size_t n = strlen(s);\n    while (n > 0 && s[n - 1] == ' ')\n"
                       "        s[--n] = 0;\n}"_qs);
        newProcedureIn(e, app, c, u"isBlank(const char *s)"_qs, QString(),
                       u"int isBlank(const char *s)\n{\n    return s[strspn(s, \" \")] == 0;\n}"_qs);

        // An include file whose script block stays open to its end. A page
        // keeps its class comment as typed: here a script comment.
        const int page = newClass(e, app, u"helpers"_qs, u"ASP"_qs, u"helpers.inc"_qs,
                                  u"' Helpers for every page"_qs, u"<%\nDim greeting"_qs);
        newProcedureIn(e, app, page, u"Helper(x)"_qs, u"Doubles x"_qs,
                       u"Function Helper(x)\n    Helper = x * 2\nEnd Function\n"_qs);
        QVERIFY(e.t.messages.unexpected.isEmpty());
        const QString made = rowsOf(e.t);

        QTemporaryDir folder;
        importexport::ExportRun run;
        importexport::ExportFace exportFace;
        QVERIFY(importexport::exportApplication(e.t.lib(), app, folder.path(), false, run, exportFace));
        QVERIFY2(run.clean(), qPrintable(run.reportText()));
        QCOMPARE(run.exportedFiles.size(), 3);

        testsupport::TempLibrary fresh;
        importexport::ImportFace importFace;
        importexport::ImportRoad road(fresh.lib(), importFace);
        importexport::ImportRequest request;
        request.files = {u"Greeter.bas"_qs, u"trim.c"_qs, u"helpers.inc"_qs};
        request.appName = u"Shop"_qs;
        request.appPath = folder.path();
        request.languageText = u"Visual Basic"_qs;
        QVERIFY(road.run(request).ranToResult);
        QCOMPARE(fresh.messages.shownTexts(), QStringList{u"The code has been successfully imported."_qs});
        QCOMPARE(rowsOf(fresh), made);
    }

    // Procedures added by hand to a page, one in the page's own script
    // language and two in the other, one of them picked in the language
    // dialog where the code is not recognised: written out and read back by
    // the page reader, each stands in a script block of its own language,
    // whatever blocks the page already has.
    void pageProceduresRunInTheirOwnScript_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("declarations");
        QTest::addColumn<QString>("picked");   // in the language dialog
        const QString asp = u"ASP"_qs;
        const QString html = u"HTML"_qs;
        const QString javaScript = u"JavaScript"_qs;
        QTest::newRow("VBScript page") << asp << u"<%\nDim total\n%>\n<html><body><%= total %></body></html>"_qs
                                       << javaScript;
        QTest::newRow("VBScript page without a block") << asp << u"<html><body>Hello</body></html>"_qs << javaScript;
        QTest::newRow("VBScript page with a JScript server script")
            << asp
            << u"<%\nDim total\n%>\n<script runat=\"server\" language=\"JScript\">\nvar count = 0;\n</script>\n"
               "<html></html>"_qs
            << javaScript;
        QTest::newRow("JScript page") << asp << u"<%@ Language=\"JScript\" %>\n<%\nvar total = 0;\n%>\n<html></html>"_qs
                                      << javaScript;
        // A language the user added in the dialog, named as the page's
        // script tags name JavaScript.
        QTest::newRow("VBScript page, JScript added in the dialog")
            << asp << u"<%\nDim total\n%>\n<html></html>"_qs << u"JScript"_qs;
        QTest::newRow("HTML page with a script block")
            << html << u"<html><head><script language=\"JavaScript\">\nvar x;\n</script></head><body></body></html>"_qs
            << javaScript;
        QTest::newRow("HTML page without a script block") << html << u"<html><body>Hello</body></html>"_qs << javaScript;
    }

    void pageProceduresRunInTheirOwnScript()
    {
        QFETCH(QString, language);
        QFETCH(QString, declarations);
        QFETCH(QString, picked);
        EditorWindow e(nullptr);
        QVERIFY(e.started);
        e.registry.scripts.insert(editing::LanguageChooserName, [picked](QWidget *w) {
            auto *chooser = qobject_cast<editing::LanguageChooser *>(w);
            QVERIFY(chooser);
            if (chooser->lstLanguage->findItems(picked, Qt::MatchExactly).isEmpty()) {
                chooser->txtLanguage->setText(picked);
                chooser->cmdAdd->click();
            }
            const auto items = chooser->lstLanguage->findItems(picked, Qt::MatchExactly);
            QCOMPARE(items.size(), 1);
            chooser->lstLanguage->setCurrentItem(items.first());
            chooser->cmdOK->click();
        });
        const int app = newApplication(e, u"Site"_qs);
        const bool asp = language == u"ASP"_qs;
        const QString fileName = asp ? u"default.asp"_qs : u"default.htm"_qs;
        const int page = newClass(e, app, u"default"_qs, language, fileName, QString(), declarations);
        newProcedureIn(e, app, page, u"Hello()"_qs, QString(), u"Sub Hello()\n    Document.Write \"Hello\"\nEnd Sub\n"_qs);
        newProcedureIn(e, app, page, u"twice(n)"_qs, QString(), u"function twice(n) {\n    return 2 * n;\n}"_qs);
        newProcedureIn(e, app, page, u"half(n)"_qs, QString(),
                       u"// Halves n\nfunction half(n) {\n    return n / 2;\n}"_qs);
        QCOMPARE(e.registry.modalOpened.count(editing::LanguageChooserName), 1);
        QVERIFY(e.t.messages.unexpected.isEmpty());

        QTemporaryDir folder;
        importexport::ExportRun run;
        importexport::ExportFace exportFace;
        QVERIFY(importexport::exportApplication(e.t.lib(), app, folder.path(), false, run, exportFace));
        QVERIFY2(run.clean(), qPrintable(run.reportText()));
        QFile written(folder.filePath(fileName));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        QCOMPARE(pageProcedures(bytes, fileName, asp ? 6 : 9),
                 (QStringList{u"Hello()"_qs, u"half(n)"_qs, u"twice(n)"_qs}));
        const QMap<QString, int> expected{{u"Hello"_qs, 8}, {u"twice"_qs, 7}, {u"half"_qs, 7}};
        QVERIFY2(procedureBlocks(bytes) == expected, bytes.constData());
    }

    // An imported VB module changed to C in the class editor: its class
    // text takes the markers of C, so the export still writes every
    // procedure, and says it exported the file whole.
    void languageChangeKeepsEveryProcedure()
    {
        QTemporaryDir source;
        QFile module(source.filePath(u"Tools.bas"_qs));
        QVERIFY(module.open(QIODevice::WriteOnly));
        module.write("Attribute VB_Name = \"Tools\"\r\nOption Explicit\r\n\r\nPublic Sub One()\r\nEnd Sub\r\n\r\n"
                     "Public Function Two()\r\n    Two = 2\r\nEnd Function\r\n");
        module.close();
        EditorWindow e([&](testsupport::TempLibrary &t) {
            importexport::ImportFace importFace;
            importexport::ImportRoad road(t.lib(), importFace);
            importexport::ImportRequest request;
            request.files = {u"Tools.bas"_qs};
            request.appName = u"Kit"_qs;
            request.appPath = source.path();
            request.languageText = u"Visual Basic"_qs;
            QVERIFY(road.run(request).ranToResult);
        });
        QVERIFY(e.started);
        const int app = e.t.scalar(u"SELECT appID FROM tblApplication WHERE appName = 'Kit'"_qs).toInt();
        const int tools = e.t.scalar(u"SELECT classID FROM tblClass WHERE className = 'Tools'"_qs).toInt();
        e.selectNode(u"a%1f%2"_qs.arg(app).arg(tools));
        e.action(u"mnuEditClass"_qs)->trigger();
        auto *d = e.window<editing::ClassEditor>(editing::ClassEditorName);
        d->cmbLanguage->setEditText(u"C"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"Changes to the class information have been successfully saved."_qs);
        const QString text = datastore::getClassDI(e.t.lib(), tools);
        QVERIFY2(text.contains(u"\r\n/***Procedure One()***/\r\n"_qs) && text.contains(u"/***Procedure Two()***/"_qs)
                     && !text.contains(u"'***"_qs),
                 qPrintable(text));
        // The box shows the markers as stored, so a later save keeps them.
        QCOMPARE(d->txtClassDI->toPlainText(), QString(text).replace(u"\r\n"_qs, u"\n"_qs));
        closeSaved(d);

        QTemporaryDir folder;
        importexport::ExportRun run;
        importexport::ExportFace exportFace;
        QVERIFY(importexport::exportApplication(e.t.lib(), app, folder.path(), false, run, exportFace));
        QVERIFY2(run.clean(), qPrintable(run.reportText()));
        QFile written(folder.filePath(u"Tools.bas"_qs));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        QVERIFY2(bytes.contains("Public Sub One()") && bytes.contains("Public Function Two()"), bytes.constData());
    }

    void libraryFilledByHand()
    {
        EditorWindow e(nullptr);
        QVERIFY(e.started);
        const int shop = newApplication(e, u"Shop"_qs);
        const int depot = newApplication(e, u"Depot"_qs);
        QVERIFY(shop > 1 && depot > shop);

        // A C class in Shop, then two procedures: one in it, one waiting in
        // "Application Undefined".
        e.selectNode(u"a"_qs + QString::number(shop));
        e.action(u"mnuFileNewClass"_qs)->trigger();
        auto *cls = e.window<editing::ClassEditor>(editing::ClassEditorName);
        cls->txtClassName->setText(u"Cart"_qs);
        cls->cmbLanguage->setEditText(u"C"_qs);
        cls->txtClassComment->setPlainText(u"The shopping cart"_qs);
        cls->cmdSave->click();
        const int cart = cls->recordID();
        closeSaved(cls);
        const QString cartKey = u"a%1f%2"_qs.arg(shop).arg(cart);
        QVERIFY(e.tree().contains(cartKey));

        const int add = newProcedure(e, cartKey, u"add"_qs);
        const int remove =
            newProcedure(e, QString(), u"remove"_qs, u"Application Undefined"_qs, u"Class/Module Undefined"_qs);
        QVERIFY(e.tree().contains(u"a1f1c"_qs + QString::number(remove)));
        QVERIFY(add > 0 && remove > add);
        QCOMPARE(e.t.scalar(u"SELECT classID FROM tblCode WHERE codeID = ?1"_qs, {remove}).toInt(), 1);

        // Edit: rename one.
        e.selectNode(cartKey + u"c"_qs + QString::number(add));
        e.action(u"mnuEditCode"_qs)->trigger();
        auto *code = e.window<editing::CodeEditor>(editing::CodeEditorName);
        code->txtCodeName->setText(u"addItem"_qs);
        e.t.messages.answers = {Yes};
        code->cmdSave->click();
        closeSaved(code);

        // Move the waiting one into the cart.
        e.selectNode(u"a1f1c"_qs + QString::number(remove));
        e.action(u"mnuEditCode"_qs)->trigger();
        code = e.window<editing::CodeEditor>(editing::CodeEditorName);
        code->cboAppName->setEditText(u"Shop"_qs);
        code->cboClassName->setEditText(u"Cart"_qs);
        e.t.messages.answers = {Yes};
        code->cmdSave->click();
        closeSaved(code);
        QCOMPARE(e.t.scalar(u"SELECT classID FROM tblCode WHERE codeID = ?1"_qs, {remove}).toInt(), cart);
        QVERIFY(e.tree().contains(cartKey + u"c"_qs + QString::number(remove)));
        QVERIFY(!e.tree().contains(u"a1f1c"_qs + QString::number(remove)));
        verifyMarkers(e, cart);

        // Copy the class into Depot from Depot's own editor.
        e.selectNode(u"a"_qs + QString::number(depot));
        e.action(u"mnuEditApp"_qs)->trigger();
        auto *app = e.window<editing::ApplicationEditor>(editing::ApplicationEditorName);
        QCOMPARE(app->recordID(), depot);
        app->cmdClass->click();
        auto *copy = e.window<editing::CopyDialog>(editing::AddClassDialogName);
        QVERIFY(copy && copy->isVisible());
        QCOMPARE(copy->receivingName(), u"Depot"_qs);
        QVERIFY(copy->sourceTree->selectNode(cartKey));
        copy->cmdCopy->click();
        copy->close();
        closeSaved(app);
        const int copied = e.t.scalar(u"SELECT classID FROM tblClass WHERE appID = ?1"_qs, {depot}).toInt();
        QVERIFY(copied > cart);
        QCOMPARE(e.t.scalar(u"SELECT COUNT(*) FROM tblCode WHERE classID = ?1"_qs, {copied}).toInt(), 2);
        verifyMarkers(e, copied);

        QVERIFY(e.t.messages.unexpected.isEmpty());
        e.verifySound();
    }
};

} // namespace

QTEST_MAIN(TestRoundTrip)
#include "tst_roundtrip.moc"
