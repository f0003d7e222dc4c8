// The zoom window: its layout rule, the opening road, the write-back of the
// text it was given, its read-only keys and its pop-up menu.
#include "browser/menutree.h"
#include "browser/panelayout.h"
#include "browser/pageview.h"
#include "browser/zoomwindow.h"

#include <QTest>   // before the fixture, whose helpers verify

#include "commandfixture.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>

using namespace larkspan::browser;
using larkspan::testsupport::StartedWindow;

namespace {

// Design places in twips.
const QRect DesignText(240, 420, 9000, 5000);
// The button's right edge, 6900 + 2340 = 9240, is the text's right edge, 240 + 9000, and its top,
// 5495, lies 75 twips below the text's bottom at 5420.
const QRect DesignClose(6900, 5495, 2340, 375);

// A started window on the small library; zoom() casts whatever the registry holds under
// ZoomWindowName, giving null if that is not a ZoomWindow.
struct Zoomed : StartedWindow
{
    Zoomed() : StartedWindow(larkspan::testsupport::fillSmallLibrary, {}) {}
    ZoomWindow *zoom() { return qobject_cast<ZoomWindow *>(registry.window(ZoomWindowName)); }
};

// Runs `act` on the modal window once it is up.
void whenModal(const std::function<void(QWidget *)> &act)
{
    // A zero timeout runs `act` from the next pass of the event loop, which is the nested loop of
    // the modal window just opened; if no modal widget is active by then, `act` is skipped and the
    // test's later checks fail instead.
    QTimer::singleShot(0, [act] {
        if (QWidget *modal = QApplication::activeModalWidget())
            act(modal);
    });
}

// A text of many lines, longer than a text box shows at once.
QString longText()
{
    QString text;
    // The loop stops only once the text is past ShownTextLimit, so with "End Sub" added the result
    // is always longer than the limit, and every line but the last ends in CRLF.
    for (int i = 0; text.size() <= ShownTextLimit; ++i)
        text += u"    total = total + item"_qs + QString::number(i) + u"\r\n"_qs;
    return text + u"End Sub"_qs;
}

// Any kind other than "plain", "rich" or "line" gives a PageView, so the "page" rows get one.
std::unique_ptr<QWidget> makeBox(const QString &kind)
{
    if (kind == u"plain")
        return std::make_unique<QPlainTextEdit>();
    if (kind == u"rich")
        return std::make_unique<QTextEdit>();
    if (kind == u"line")
        return std::make_unique<QLineEdit>();
    return std::make_unique<PageView>();
}

} // namespace

class tst_Zoom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void zoomLayout_data();
    void zoomLayout();
    void resizingLaysOutTheControls();
    void unchangedTextGoesBackAsGiven_data();
    void unchangedTextGoesBackAsGiven();
    void writeTextBoxKeepsTheStoredForm();
    void longTextIsShownInPartAndKeptWhole();
    void keysNeverChangeTheText();
    void withoutATextBoxTheWindowStillCloses();
    void rightClickShowsTheZoomMenu();
};

// Worked rows: at 12000 by 9000 the text is 12000 - 480 = 11520 wide and 9000 - 1350 = 7650 high,
// and the button sits at 240 + 11520 - 2340 = 9420 across and 9000 - 855 = 8145 down.
void tst_Zoom::zoomLayout_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("text");
    QTest::addColumn<QRect>("close");

    QTest::newRow("large") << QSize(12000, 9000) << QRect(240, 420, 11520, 7650) << QRect(9420, 8145, 2340, 375);
    // A width of 1380 or less leaves the design width and the button's x alone, while the height
    // still follows; at 1381 the width follows, giving 901 and a button x of 240 + 901 - 2340 =
    // -1199.
    QTest::newRow("1380 wide keeps width") << QSize(1380, 9000) << QRect(240, 420, 9000, 7650)
                                           << QRect(6900, 8145, 2340, 375);
    QTest::newRow("1381 wide follows") << QSize(1381, 9000) << QRect(240, 420, 901, 7650)
                                       << QRect(-1199, 8145, 2340, 375);
    // Likewise a height of 1800 keeps the design height and button y, while the width follows.
    QTest::newRow("1800 high keeps height") << QSize(12000, 1800) << QRect(240, 420, 11520, 5000)
                                            << QRect(9420, 5495, 2340, 375);
    QTest::newRow("small keeps all") << QSize(1000, 1000) << DesignText << DesignClose;
}

void tst_Zoom::zoomLayout()
{
    QFETCH(QSize, window);
    QFETCH(QRect, text);
    QFETCH(QRect, close);
    // The design places go in and the new places of both controls come back; the window itself is
    // not needed.
    const ZoomLayout next = larkspan::browser::zoomLayout(window, {DesignText, DesignClose});
    QCOMPARE(next.text, text);
    QCOMPARE(next.close, close);
}

void tst_Zoom::resizingLaysOutTheControls()
{
    Zoomed s;
    ZoomWindow *zoom = s.zoom();
    auto *close = zoom->findChild<QPushButton *>(u"cmdClose"_qs);
    QLineEdit box;
    zoom->setSourceTextBox(&box);
    zoom->show();
    zoom->resize(800, 600);
    // Both sizes are worked in twips, so the pixel values are rounded through layout's
    // conversions.
    QCOMPARE(zoom->content()->width(), layout::toPixels(layout::toTwips(800) - 480));
    QCOMPARE(close->y(), layout::toPixels(layout::toTwips(600) - 855));
    // The button ends where the text box ends.
    QCOMPARE(close->geometry().right(), zoom->content()->geometry().right());
    const QRect text = zoom->content()->geometry();
    const QPoint button = close->pos();
    // Both sizes are at or under the 1380 and 1800 twip thresholds, so the controls keep the
    // places of the 800 by 600 layout.
    zoom->resize(90, 110);   // 1350 by 1650 twips: too small to follow
    QCOMPARE(zoom->content()->geometry(), text);
    QCOMPARE(close->pos(), button);
}

void tst_Zoom::unchangedTextGoesBackAsGiven_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("multi-line box") << u"plain"_qs << u"Sub a()\r\n  b\r\nEnd Sub\r\n"_qs;
    QTest::newRow("rich box") << u"rich"_qs << u"' comment\r\n' more"_qs;
    QTest::newRow("one-line box") << u"line"_qs << u"Option Explicit"_qs;
    // Lone CR, lone LF and trailing blank lines are tried only on a page, whose stored text keeps
    // them as given.
    QTest::newRow("stored text with odd line ends") << u"page"_qs << u"a\rb\r\nc\nd\r\n\r\n"_qs;
    QTest::newRow("long text in a multi-line box") << u"plain"_qs << longText();
    QTest::newRow("long text on a page") << u"page"_qs << longText();
}

void tst_Zoom::unchangedTextGoesBackAsGiven()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    Zoomed s;
    QWidget opener;
    opener.show();
    std::unique_ptr<QWidget> box = makeBox(kind);
    box->setParent(&opener);
    // The box must already give back the text unchanged before the zoom round starts, or the later
    // comparisons would prove nothing.
    writeTextBox(*box, text);
    QCOMPARE(textBoxText(*box), text);
    // Only the spy matching the box's kind watches a real object; the others get a null object and
    // stay empty, so the sum below counts changes on whichever kind is used.
    QSignalSpy plainChanged(qobject_cast<QPlainTextEdit *>(box.get()), &QPlainTextEdit::textChanged);
    QSignalSpy richChanged(qobject_cast<QTextEdit *>(box.get()), &QTextEdit::textChanged);
    QSignalSpy lineChanged(qobject_cast<QLineEdit *>(box.get()), &QLineEdit::textChanged);

    bool openerHidden = false;
    QString shown;
    // Runs inside the zoom window's modal loop: records what it shows, then clicks Close, which
    // lets zoomTextBox return.
    whenModal([&](QWidget *w) {
        auto *zoom = qobject_cast<ZoomWindow *>(w);
        QVERIFY(zoom);
        openerHidden = !opener.isVisible();
        QCOMPARE(zoom->windowTitle(), u"Class Comment"_qs);
        QCOMPARE(zoom->findChild<QLabel *>(u"lblName"_qs)->text(), u"Class/Module Comment"_qs);
        QVERIFY(zoom->windowState() & Qt::WindowMaximized);
        shown = zoom->text();
        zoom->findChild<QPushButton *>(u"cmdClose"_qs)->click();
    });
    // Blocks until the zoom window closes; the opener is hidden while it is up, and the box's
    // current text is passed as the text to show.
    zoomTextBox(s.registry, opener, *box, u"Class Comment"_qs, u"Class/Module Comment"_qs, textBoxText(*box));

    QVERIFY(openerHidden);
    QVERIFY(opener.isVisible());
    QCOMPARE(shown, text);
    QCOMPARE(textBoxText(*box), text);
    // The box was not rewritten, so its dialog sees no change.
    QCOMPARE(plainChanged.count() + richChanged.count() + lineChanged.count(), 0);
    if (auto *page = qobject_cast<PageView *>(box.get()))
        QCOMPARE(page->storedText(), text);
    // Closing only schedules deletion, so deferred deletes are flushed before asking whether the
    // registry still holds the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!s.registry.loaded(ZoomWindowName));   // closing unloaded it
    QVERIFY(s.t.messages.shown.isEmpty());
}

void tst_Zoom::writeTextBoxKeepsTheStoredForm()
{
    QPlainTextEdit box;
    box.setPlainText(u"old"_qs);
    writeTextBox(box, u"a\r\nb\r\n"_qs);
    // The widget holds LF line ends while textBoxText still returns the CRLF form it was given.
    QCOMPARE(box.toPlainText(), u"a\nb\n"_qs);
    QCOMPARE(textBoxText(box), u"a\r\nb\r\n"_qs);
}

void tst_Zoom::longTextIsShownInPartAndKeptWhole()
{
    const QString text = longText();
    // The shown part is cut at a line end, never past the limit.
    const qsizetype shown = shownLength(text);
    QVERIFY(shown <= ShownTextLimit);
    QVERIFY(text.first(shown).endsWith(u"\r\n"_qs));   // whole lines only

    QPlainTextEdit box;
    writeTextBox(box, text);
    // A text too long to show whole makes the box read-only, with a notice ahead of the part
    // shown.
    QVERIFY(box.isReadOnly());
    QVERIFY(box.toPlainText().startsWith(u"[This text has "_qs));
    QVERIFY(box.toPlainText().contains(u"saving keeps it whole"_qs));
    QVERIFY(box.toPlainText().endsWith(text.first(shown).replace(u"\r\n"_qs, u"\n"_qs)));
    QCOMPARE(textBoxText(box), text);
    // A text that fits makes the box editable again.
    writeTextBox(box, u"a\r\nb"_qs);
    QVERIFY(!box.isReadOnly());
    QCOMPARE(box.toPlainText(), u"a\nb"_qs);
    QCOMPARE(textBoxText(box), u"a\r\nb"_qs);

    // A page's notice does not mention saving; selectStored counts positions in the stored text,
    // so 4 and 5 select "total" after the first line's four spaces, past the notice.
    PageView page;
    page.setStoredText(text);
    QCOMPARE(page.storedText(), text);
    QCOMPARE(page.shownText(), QStringView(text).first(shown));
    QVERIFY(page.toPlainText().startsWith(u"[This text has "_qs));
    QVERIFY(!page.toPlainText().contains(u"saving"_qs));
    // Positions are those of the stored text, the notice aside.
    page.selectStored(4, 5);
    QCOMPARE(page.textCursor().selectedText(), u"total"_qs);
    QCOMPARE(page.selectionStart(), 4);
    QCOMPARE(page.selectionLength(), 5);
}

void tst_Zoom::keysNeverChangeTheText()
{
    Zoomed s;
    ZoomWindow *zoom = s.zoom();
    const QString text = u"Sub a()\r\nEnd Sub"_qs;
    zoom->setText(text);
    PageView *content = zoom->content();
    // Typing, the editing keys, paste and cut all leave both the stored text and the shown LF form
    // as they were.
    QTest::keyClicks(content, u"xyz"_qs);
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Tab})
        QTest::keyClick(content, key);
    QTest::keyClick(content, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(content, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(zoom->text(), text);
    QCOMPARE(content->toPlainText(), u"Sub a()\nEnd Sub"_qs);
}

void tst_Zoom::withoutATextBoxTheWindowStillCloses()
{
    Zoomed s;
    // A QPointer turns null once the window is deleted, which the check below relies on.
    QPointer<ZoomWindow> zoom = s.zoom();
    zoom->setText(u"text"_qs);
    zoom->show();
    zoom->findChild<QPushButton *>(u"cmdClose"_qs)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!zoom);
    // Closing with no source text box shows exactly one message, whose text carries 10680.
    QCOMPARE(s.t.messages.shown.size(), 1);
    QVERIFY(s.t.messages.shown.first().text.contains(u"10680"_qs));
}

void tst_Zoom::rightClickShowsTheZoomMenu()
{
    Zoomed s;
    ZoomWindow *zoom = s.zoom();
    zoom->setText(u"text"_qs);
    QMenu *menu = s.w->menus().menu(u"mnuZoomHide"_qs);
    QWidget box;
    // Starts true so that, if the modal callback never ran, the check on it fails.
    bool leftShowed = true;
    bool rightShowed = false;
    bool rightUsable = false;
    whenModal([&](QWidget *) {
        QWidget *viewport = zoom->content()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton);
        leftShowed = menu->isVisible();
        QTest::mouseClick(viewport, Qt::RightButton);
        rightShowed = menu->isVisible();
        // The menu belongs to the main window, which the modal zoom window
        // blocks; as a pop-up it still takes the input.
        rightUsable = QApplication::activePopupWidget() == menu;
        menu->hide();
        zoom->reject();
    });
    zoom->setSourceTextBox(&box);
    // exec runs the modal loop in which the whenModal callback fires; its reject ends the loop.
    zoom->exec();
    QVERIFY(!leftShowed);
    QVERIFY(rightShowed);
    QVERIFY(rightUsable);
    // The three zoom menu items must be enabled while the zoom window is up.
    for (const char16_t *item : {u"mnuZoomHideSelect", u"mnuZoomHideCopy", u"mnuZoomHideFind"})
        QVERIFY(s.action(QString::fromUtf16(item))->isEnabled());
}

QTEST_MAIN(tst_Zoom)
#include "tst_zoom.moc"
