// The recognisers that decide the script language of a page procedure.
#include "editing/core/scriptlanguage.h"

#include <QTest>

using namespace larkspan::editing;

// Data-driven tests: each _data method fills a table of code texts and whether they should be
// recognised, and the slot of the same name compares the recogniser's answer with each row.
class TestScriptLanguage : public QObject
{
    Q_OBJECT

private slots:
    void vbProcedure_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("recognised");
        // Taken together, the rows ask that the text begin with Sub or Function, optionally after
        // Public or Private. The block must be closed by the matching End line and end in exactly
        // one CRLF, with only blanks after it.
        QTest::newRow("sub with its line break") << "Sub go()\r\n  x = 1\r\nEnd Sub\r\n" << true;
        QTest::newRow("lower case") << "sub go()\r\nend sub\r\n" << true;
        QTest::newRow("public sub, blanks after") << "Public Sub go()\r\nEnd Sub\r\n   " << true;
        QTest::newRow("private function") << "Private Function f()\r\nEnd Function\r\n" << true;
        QTest::newRow("no final line break") << "Sub go()\r\nEnd Sub" << false;
        QTest::newRow("two line breaks") << "Sub go()\r\nEnd Sub\r\n\r\n" << false;
        QTest::newRow("blank before the line break") << "Sub go()\r\nEnd Sub \r\n" << false;
        // A Sub closed by End Function is rejected, so the End line must match the opening
        // keyword.
        QTest::newRow("sub closed by end function") << "Sub go()\r\nEnd Function\r\n" << false;
        QTest::newRow("tab before sub") << "\tSub go()\r\nEnd Sub\r\n" << false;
        QTest::newRow("line break before sub") << "\r\nSub go()\r\nEnd Sub\r\n" << false;
        QTest::newRow("subroutine is no sub") << "Subroutine go()\r\nEnd Sub\r\n" << false;
        QTest::newRow("empty") << "" << false;
    }

    void vbProcedure()
    {
        QFETCH(QString, code);
        QFETCH(bool, recognised);
        QCOMPARE(isVBProcedure(code), recognised);
    }

    void jsFunction_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("recognised");
        // These rows ask for lower-case "function" followed by a blank. Braces must balance once
        // braces inside double-quoted strings, escaped quotes included, are skipped. Blanks around
        // the text are allowed.
        QTest::newRow("balanced") << "function f(a) {\r\n  if (a) { return 1; }\r\n}" << true;
        QTest::newRow("brace in a string") << "function f() { return \"}\"; }" << true;
        QTest::newRow("escaped quote in a string") << "function f() { return \"\\\"}\"; }" << true;
        QTest::newRow("blanks around") << "  function f() {}  " << true;
        QTest::newRow("capital F") << "Function f() {}" << false;
        // "{ {}" leaves one brace open, so the count never returns to zero.
        QTest::newRow("one brace more") << "function f() { {}" << false;
        QTest::newRow("no brace") << "function f();" << false;
        QTest::newRow("no blank after function") << "function(){}" << false;
    }

    void jsFunction()
    {
        QFETCH(QString, code);
        QFETCH(bool, recognised);
        QCOMPARE(isJSFunction(code), recognised);
    }
};

// The tests run without an application object, calling the recognisers on plain strings.
QTEST_APPLESS_MAIN(TestScriptLanguage)
#include "tst_scriptlanguage.moc"
