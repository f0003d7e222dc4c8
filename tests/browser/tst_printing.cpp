// File > Print Results: the print dialog offers the selection when there
// is one, the page prints the range the dialog chose, Cancel prints
// nothing. The printer is a PDF file whose pages are counted. What goes on
// paper wraps at the paper's width, also from a page that does not wrap.
#include "browser/pageview.h"
#include "browser/printing.h"
#include "commandfixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTest>

using namespace larkspan::browser;
using larkspan::datastore::MessageService;
using larkspan::testsupport::ScriptedMessages;
using larkspan::testsupport::StartedWindow;
using larkspan::testsupport::TempLibrary;

namespace {

// Enough lines that the whole procedure prints on at least three pages, which the range tests
// compare against.
constexpr int LongLines = 240;

// Procedure 5 runs over several printed pages; its first line is "' line 1".
void addLongProcedure(TempLibrary &t)
{
    // Starts from the small library and adds procedure 5, its lines stored with CRLF between them.
    larkspan::testsupport::fillSmallLibrary(t);
    QStringList lines;
    for (int i = 1; i <= LongLines; ++i)
        lines << u"' line %1"_qs.arg(i);
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, classID) VALUES (5, 'long', ?1, 2)"_qs,
           {lines.join(u"\r\n"_qs)});
}

// Counts page objects by scanning the PDF's text for /Type /Page not followed by a letter, which
// leaves out the /Pages tree node. Returns -1 when the file cannot be opened.
int pdfPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(u"/Type\\s*/Page(?![a-zA-Z])"_qs);
    // Latin-1 maps each byte to one character, so binary streams in the file cannot disturb the
    // decoding.
    return static_cast<int>(QString::fromLatin1(file.readAll()).count(page));
}

// The real print dialog takes the focus, and the page drops its selection
// when it loses the focus; this one does the same to the box it is given.
class FocusTakingDialog final : public MessageService
{
public:
    // Wraps the scripted messages and the page's text box. Every call except printDialog is passed
    // through unchanged.
    FocusTakingDialog(ScriptedMessages &inner, QTextEdit &box) : m_inner(inner), m_box(box) {}
    int messageBox(const QString &p, int s, const QString &t) override { return m_inner.messageBox(p, s, t); }
    std::optional<QString> inputBox(const QString &p, const QString &t, const QString &i) override
    {
        return m_inner.inputBox(p, t, i);
    }
    std::optional<QString> openFileName(const QString &t, const QString &f, const QString &x) override
    {
        return m_inner.openFileName(t, f, x);
    }
    std::optional<QStringList> openFileNames(const QString &t, const QString &f, const QString &x) override
    {
        return m_inner.openFileNames(t, f, x);
    }
    std::optional<QString> saveFileName(const QString &t, const QString &p, const QString &f) override
    {
        return m_inner.saveFileName(t, p, f);
    }
    std::optional<QString> folderName(const QString &t, const QString &f, const QString &h) override
    {
        return m_inner.folderName(t, f, h);
    }
    void showHelp(const QString &url) override { m_inner.showHelp(url); }
    int printDialog(QPrinter *printer, bool &selectionOnly) override
    {
        // Records whether a selection was offered, then clears the box's selection before the
        // scripted dialog answers. The page printed afterwards therefore shows whether the range
        // was taken before the dialog ran.
        offered = selectionOnly;
        QTextCursor c = m_box.textCursor();
        c.clearSelection();
        m_box.setTextCursor(c);
        return m_inner.printDialog(printer, selectionOnly);
    }
    bool offered = false;

private:
    ScriptedMessages &m_inner;
    QTextEdit &m_box;
};

} // namespace

class tst_Printing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void printsTheRangeTheDialogChose_data();
    void printsTheRangeTheDialogChose();
    void selectionPrintsLessThanTheWholePage();
    void cancelPrintsNothing();
    void selectionSurvivesTheDialogTakingTheFocus();
    void unwritableOutputIsReported();
    void longLinesWrapOnPaper();

private:
    QTemporaryDir m_out;
};

void tst_Printing::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_out.isValid());
}

void tst_Printing::printsTheRangeTheDialogChose_data()
{
    QTest::addColumn<int>("selected");             // characters selected from the start; 0: none
    QTest::addColumn<std::optional<bool>>("choice"); // the range the user picks; none: as offered
    QTest::addColumn<bool>("wholePage");

    // No selection: the dialog offers none and the whole procedure is printed.
    QTest::newRow("nothing selected") << 0 << std::optional<bool>() << true;
    // Eight characters from the start fit on one page.
    QTest::newRow("selection, as preselected") << 8 << std::optional<bool>() << false;
    QTest::newRow("selection, user picks selection") << 8 << std::optional<bool>(true) << false;
    // The user switches to all pages, so the whole page count is expected despite the selection.
    QTest::newRow("selection, user picks all pages") << 8 << std::optional<bool>(false) << true;
    // 1500 characters span more than one printed page but less than the whole procedure.
    QTest::newRow("selection over several pages") << 1500 << std::optional<bool>() << false;
}

void tst_Printing::printsTheRangeTheDialogChose()
{
    QFETCH(int, selected);
    QFETCH(std::optional<bool>, choice);
    QFETCH(bool, wholePage);

    StartedWindow s(addLongProcedure);
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    QVERIFY(w.openOnPage(5, u"c"_qs));
    PageView *view = w.page()->view();
    // A whole-procedure print made first gives the page count the later print is compared with.
    const QString reference = m_out.filePath(u"reference.pdf"_qs);
    s.t.messages.printAnswers = {MessageService::Ok};
    s.t.messages.printToFile = reference;
    QCOMPARE(printTextBox(s.t.messages, *view).outcome, PrintOutcome::Printed);
    const int wholePages = pdfPages(reference);
    QVERIFY2(wholePages >= 3, qPrintable(QString::number(wholePages)));

    view->selectStored(0, selected);
    const QString pdf = m_out.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".pdf"_qs);
    // The log is cleared so the counts below see only what the menu command produced.
    s.t.messages.clear();
    s.t.messages.printAnswers = {MessageService::Ok};
    s.t.messages.printToFile = pdf;
    // An empty optional leaves the range the dialog was opened with.
    s.t.messages.printSelectionOnly = choice;

    QVERIFY(s.action(u"mnuFilePrint"_qs)->isEnabled());
    s.action(u"mnuFilePrint"_qs)->trigger();
    QCOMPARE(s.t.messages.shown.size(), 1);   // the print dialog, no box
    QCOMPARE(s.t.messages.shown.first().style, -5);
    QVERIFY(s.t.messages.unexpected.isEmpty());
    // The file must exist and be non-empty before its pages are counted.
    QVERIFY(QFileInfo(pdf).size() > 0);
    const int pages = pdfPages(pdf);
    if (wholePage)
        QCOMPARE(pages, wholePages);
    else if (selected > 1000)
        QVERIFY2(pages > 1 && pages < wholePages, qPrintable(QString::number(pages)));
    else
        QCOMPARE(pages, 1);
}

void tst_Printing::selectionPrintsLessThanTheWholePage()
{
    StartedWindow s(addLongProcedure);
    QVERIFY(s.started);
    PageView *view = s.w->page()->view();
    QVERIFY(s.w->openOnPage(5, u"c"_qs));
    ScriptedMessages &messages = s.t.messages;
    // A directory of this test's own, so the file listing below sees only its output.
    QTemporaryDir out;

    const QString whole = out.filePath(u"whole.pdf"_qs);
    messages.printAnswers = {MessageService::Ok};
    messages.printToFile = whole;
    QCOMPARE(printTextBox(messages, *view).outcome, PrintOutcome::Printed);

    const QString part = out.filePath(u"part.pdf"_qs);
    view->selectStored(0, 8);
    messages.printAnswers = {MessageService::Ok};
    messages.printToFile = part;
    QCOMPARE(printTextBox(messages, *view).outcome, PrintOutcome::Printed);

    QVERIFY(QFileInfo(part).size() > 0);
    QVERIFY2(QFileInfo(part).size() < QFileInfo(whole).size(),
             qPrintable(u"%1 >= %2"_qs.arg(QFileInfo(part).size()).arg(QFileInfo(whole).size())));
    // Fewer pages as well as fewer bytes: the selection is printed on its own and not inside the
    // whole document.
    QVERIFY(pdfPages(part) < pdfPages(whole));
    // Nothing but the two chosen files was written.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), (QStringList{u"part.pdf"_qs, u"whole.pdf"_qs}));
    QCOMPARE(view->selectionLength(), 8);   // the page keeps its selection
}

void tst_Printing::cancelPrintsNothing()
{
    StartedWindow s(addLongProcedure);
    QVERIFY(s.started);
    QVERIFY(s.w->openOnPage(5, u"c"_qs));
    s.w->page()->view()->selectStored(0, 8);
    const QString pdf = m_out.filePath(u"cancelled.pdf"_qs);
    s.t.messages.clear();
    // The scripted dialog answers Cancel, so no file may be created and no box may follow.
    s.t.messages.printAnswers = {MessageService::Cancel};
    s.t.messages.printToFile = pdf;
    s.action(u"mnuFilePrint"_qs)->trigger();
    QVERIFY(!QFileInfo::exists(pdf));
    QCOMPARE(s.t.messages.shown.size(), 1);   // the dialog itself; no message after it
    QVERIFY(s.t.messages.unexpected.isEmpty());
}

void tst_Printing::selectionSurvivesTheDialogTakingTheFocus()
{
    StartedWindow s(addLongProcedure);
    QVERIFY(s.started);
    PageView *view = s.w->page()->view();
    QVERIFY(s.w->openOnPage(5, u"c"_qs));
    view->selectStored(0, 8);
    // Prints through the focus-taking dialog instead of the plain script.
    FocusTakingDialog dialog(s.t.messages, *view);
    const QString pdf = m_out.filePath(u"focus.pdf"_qs);
    s.t.messages.printAnswers = {MessageService::Ok};
    s.t.messages.printToFile = pdf;
    QCOMPARE(printTextBox(dialog, *view).outcome, PrintOutcome::Printed);
    QVERIFY(dialog.offered);
    // One page even though the dialog cleared the selection before answering.
    QCOMPARE(pdfPages(pdf), 1);

    // Without a selection the dialog is not offered one.
    view->selectStored(0, 0);
    s.t.messages.printAnswers = {MessageService::Ok};
    QCOMPARE(printTextBox(dialog, *view).outcome, PrintOutcome::Printed);
    QVERIFY(!dialog.offered);
    // The same output file is written again, and its page count shows the whole procedure was
    // printed.
    QVERIFY(pdfPages(pdf) >= 3);
}

void tst_Printing::unwritableOutputIsReported()
{
    StartedWindow s(addLongProcedure);
    QVERIFY(s.started);
    QVERIFY(s.w->openOnPage(1, u"c"_qs));
    s.t.messages.clear();
    s.t.messages.printAnswers = {MessageService::Ok};
    // A file in a folder that does not exist, so the PDF painter cannot start.
    s.t.messages.printToFile = m_out.filePath(u"no such folder/page.pdf"_qs);
    // Both expected warnings are declared here so they do not fail the test.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"error 10482"_qs));
    s.action(u"mnuFilePrint"_qs)->trigger();
    // Two entries: the print dialog and the error box after it, whose title and text are checked.
    QCOMPARE(s.t.messages.shown.size(), 2);
    QCOMPARE(s.t.messages.last().title, u"Larkspan Error Message"_qs);
    QVERIFY(s.t.messages.last().text.contains(u"10482"_qs));
}

void tst_Printing::longLinesWrapOnPaper()
{
    // A page that does not wrap (the Wrap item unchecked) with a long line
    // of words and a longer one without a blank.
    const QString words = u"Private Function IsValidName(ByVal strName As String, ByVal blnStrict As Boolean, "
                          "ByVal lngLimit As Long) As Boolean"_qs;
    // 150 characters without a blank, more than twice the paper width used below, so this line can
    // only be broken mid-word.
    const QString unbroken = QString(150, u'x');
    StartedWindow s([&](TempLibrary &t) {
        larkspan::testsupport::fillSmallLibrary(t);
        t.exec(u"UPDATE tblWindowSize SET wrap = 1"_qs);
        t.exec(u"INSERT INTO tblCode (codeID, codeName, code, classID) VALUES (5, 'long', ?1, 2)"_qs,
               {words + u"\r\n"_qs + unbroken + u"\r\nEnd Function"_qs});
    });
    QVERIFY(s.started);
    QVERIFY(s.w->openOnPage(5, u"c"_qs));
    PageView *view = s.w->page()->view();
    // The page itself is shown without wrapping.
    QCOMPARE(view->lineWrapMode(), QTextEdit::NoWrap);

    // Laid out at a paper's width, every line fits and every character is
    // on some line: the whole page and a selection alike.
    view->selectStored(0, int(words.size() + 2 + unbroken.size()));
    // The stored offsets count the CRLF as two characters, so the selection ends right after the
    // unbroken line. Its fragment is printed as a range.
    const QTextDocumentFragment selection = view->textCursor().selection();
    // Runs once with no range (the whole page) and once with the selection's fragment.
    for (const QTextDocumentFragment *range : {static_cast<const QTextDocumentFragment *>(nullptr), &selection}) {
        const std::unique_ptr<QTextDocument> paper = printDocument(*view, range);
        // A paper width of 60 x-advances is narrower than both long lines: the words line is over
        // 60 characters and the unbroken one is 150.
        const qreal width = QFontMetricsF(paper->defaultFont()).horizontalAdvance(u'x') * 60;
        paper->setTextWidth(width);
        QVERIFY(paper->size().width() > 0);   // lays the whole document out
        // Wrapping on paper must change only the layout, not the text.
        QCOMPARE(paper->toPlainText().left(words.size()), words);
        int lines = 0;
        for (QTextBlock block = paper->begin(); block.isValid(); block = block.next()) {
            int laidOut = 0;
            for (int i = 0; i < block.layout()->lineCount(); ++i) {
                const QTextLine line = block.layout()->lineAt(i);
                // Half a pixel of slack allows for fractional glyph advances.
                QVERIFY2(line.naturalTextWidth() <= width + 0.5,
                         qPrintable(u"%1 > %2"_qs.arg(line.naturalTextWidth()).arg(width)));
                laidOut += line.textLength();
                ++lines;
            }
            // A block's length counts its separator, so the lines must cover all but one character
            // and drop none.
            QCOMPARE(laidOut, block.length() - 1);
        }
        // At 60 characters per line the words line needs at least two lines and the 150 x's at
        // least three, so five or more in all.
        QVERIFY2(lines >= 5, qPrintable(QString::number(lines)));   // both long lines were broken
    }
    // The page itself still does not wrap.
    QCOMPARE(view->document()->defaultTextOption().wrapMode(), QTextOption::NoWrap);
}

QTEST_MAIN(tst_Printing)
#include "tst_printing.moc"
