/*
 * Shows a long text from a dialog's text box in a read-only page view, and writes it back into
 * that box when the window closes. zoomTextBox hides the opener, fetches the single window from
 * the registry, fills it and opens it modal through the registry. Every close goes through done,
 * which writes back once, and the finished signal then deletes the window, so the next zoom builds
 * a fresh one. textBoxText and writeTextBox read and write several kinds of box. A plain text box
 * given an overlong text keeps the whole text in widget properties. resizeEvent moves the box and
 * the button by the twips rule in zoomLayout.
 */
#include "zoomwindow.h"

#include "finddialog.h"
#include "mainwindow.h"
#include "menutree.h"
#include "panelayout.h"
#include "pageview.h"
#include "windowplace.h"
#include "windowregistry.h"

#include "datastore/library.h"
#include "datastore/msgutil.h"
#include "text/boxtext.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextDocument>

#include <optional>

namespace larkspan::browser {

namespace {

constexpr int WriteBackCode = 10680;

// Design places in twips; the resize rule moves the box's size and the
// button from here.
constexpr int LabelLeft = 240;
constexpr int LabelTop = 120;
constexpr int LabelHeight = 255;
constexpr int TextLeft = 240;
constexpr int TextTop = 420;
// Wide enough that the button ends where the text box ends.
constexpr int CloseWidth = 2340;
constexpr int CloseHeight = 375;

// CR LF pairs are replaced before lone CRs, so "a\r\nb\rc" becomes "a\nb\nc"; in the other order
// each CR LF would turn into two line breaks.
QString shownForm(const QString &stored)
{
    QString shown = stored;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

// The stored text a box was last given. The box's own plain text swaps
// characters (LF for U+2028 and U+2029, a blank for the no-break space), so
// its raw text is read beside this one: what the user did not change reads
// back exactly as given.
const char *const GivenTextProperty = "givenStoredText";

QString boxStoredText(const QWidget &box, const QTextDocument &document)
{
    return text::storedFromBox(box.property(GivenTextProperty).toString(), document.toRawText());
}

template <class Box>
void giveBox(Box &box, const QString &stored)
{
    // The stored form goes into the property and the LF form into the box together, so that
    // boxStoredText can read the box back against what it was given.
    box.setProperty(GivenTextProperty, stored);
    box.setPlainText(shownForm(stored));
}

// A box given a text too long to show whole holds that text here, shows its
// first part read-only under the notice, and hands the held text back.
const char *const HeldTextProperty = "heldWholeText";
const char *const HeldWasReadOnlyProperty = "heldWasReadOnly";

std::optional<QString> heldText(const QPlainTextEdit &box)
{
    const QVariant held = box.property(HeldTextProperty);
    // The property is valid only while an overlong text is held; writePlainTextBox clears it with
    // an empty QVariant once the text fits.
    return held.isValid() ? std::optional<QString>(held.toString()) : std::nullopt;
}

void writePlainTextBox(QPlainTextEdit &box, const QString &stored)
{
    const std::optional<QString> held = heldText(box);
    const qsizetype shown = shownLength(stored);
    // The text is held when shownLength reports fewer characters than the text has.
    if (shown < stored.size()) {
        // The same overlong text again leaves the box as it is.
        if (held && *held == stored)
            return;
        // The box's own read-only state is recorded only when a hold begins, so a second overlong
        // text does not record the read-only state the first hold set.
        if (!held)
            box.setProperty(HeldWasReadOnlyProperty, box.isReadOnly());
        const bool editable = !box.property(HeldWasReadOnlyProperty).toBool();
        box.setProperty(HeldTextProperty, stored);
        // Cleared because the box now shows only a part; textBoxText returns the held text
        // instead.
        box.setProperty(GivenTextProperty, QVariant());
        box.setPlainText(shownPartNotice(shown, stored.size(), editable) + shownForm(stored.first(shown)));
        box.setReadOnly(true);
        return;
    }
    // A text that fits again ends the hold: the box gets back its own read-only state, both
    // properties are dropped and the text is given whole.
    if (held) {
        box.setReadOnly(box.property(HeldWasReadOnlyProperty).toBool());
        box.setProperty(HeldTextProperty, QVariant());
        box.setProperty(HeldWasReadOnlyProperty, QVariant());
        giveBox(box, stored);
        return;
    }
    // An unchanged text is not given again, so the box is neither rewritten nor marked changed.
    if (boxStoredText(box, *box.document()) != stored)
        giveBox(box, stored);
}

} // namespace

// Example for a window of 12000 by 8000 twips: the box becomes 12000 - 480 = 11520 wide and 8000 -
// 1350 = 6650 high, and the button moves to left 12000 - 2580 = 9420 and top 8000 - 855 = 7145.
ZoomLayout zoomLayout(QSize windowTwips, ZoomLayout current)
{
    ZoomLayout next = current;
    const int w = windowTwips.width();
    const int h = windowTwips.height();
    if (w > 1380) {
        next.text.setWidth(w - 480);
        next.close.moveLeft(w - 2580);
    }
    if (h > 1800) {
        next.text.setHeight(h - 1350);
        next.close.moveTop(h - 855);
    }
    return next;
}

QString textBoxText(const QWidget &box)
{
    // A page view is tested first, so its own stored text is what comes back.
    if (const auto *page = qobject_cast<const PageView *>(&box))
        return page->storedText();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(&box)) {
        // A held overlong text comes back whole, not the part the box shows.
        if (const std::optional<QString> held = heldText(*plain))
            return *held;
        return boxStoredText(*plain, *plain->document());
    }
    if (const auto *rich = qobject_cast<const QTextEdit *>(&box))
        return boxStoredText(*rich, *rich->document());
    if (const auto *line = qobject_cast<const QLineEdit *>(&box))
        return line->text();
    // Any other widget is read through its user property; without one the result is an empty
    // string.
    const QMetaProperty user = box.metaObject()->userProperty();
    return user.isValid() ? user.read(&box).toString() : QString();
}

void writeTextBox(QWidget &box, const QString &stored)
{
    // Each branch compares before it writes, so handing back the text a box already holds changes
    // nothing; a widget that matches no branch and has no user property is left as it is.
    if (auto *page = qobject_cast<PageView *>(&box)) {
        if (page->storedText() != stored)
            page->setStoredText(stored);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(&box)) {
        writePlainTextBox(*plain, stored);
    } else if (auto *rich = qobject_cast<QTextEdit *>(&box)) {
        if (boxStoredText(*rich, *rich->document()) != stored)
            giveBox(*rich, stored);
    } else if (auto *line = qobject_cast<QLineEdit *>(&box)) {
        if (line->text() != stored)
            line->setText(stored);
    } else if (const QMetaProperty user = box.metaObject()->userProperty(); user.isValid()) {
        if (user.read(&box).toString() != stored)
            user.write(&box, stored);
    }
}

// The Window flag makes the dialog a window of its own although it has a parent.
ZoomWindow::ZoomWindow(const datastore::Library &lib, MenuTree &menus, WindowRegistry &registry, QWidget *parent)
    : QDialog(parent, Qt::Window)
    , m_lib(lib)
    , m_menus(menus)
    , m_registry(registry)
    , m_label(new QLabel(this))
    , m_content(new PageView(this))
    , m_close(new QPushButton(QStringLiteral("&Close"), this))
{
    setObjectName(ZoomWindowName);
    m_label->setObjectName(QStringLiteral("lblName"));
    m_content->setObjectName(QStringLiteral("txtContent"));
    m_close->setObjectName(QStringLiteral("cmdClose"));
    // Enter in the read-only text must not close the window.
    m_close->setAutoDefault(false);

    // The horizontal DPI converts both axes.
    const int dpi = logicalDpiX();
    const auto px = [dpi](int twips) { return layout::toPixels(twips, dpi); };
    m_label->setGeometry(px(LabelLeft), px(LabelTop), px(6000), px(LabelHeight));
    m_content->setGeometry(px(TextLeft), px(TextTop), px(9000), px(5000));
    // The button's right edge meets the box's: its left is 240 + 9000 - 2340 = 6900 twips, its top
    // 75 twips below the box.
    m_close->setGeometry(px(TextLeft + 9000 - CloseWidth), px(TextTop + 5000 + 75), px(CloseWidth), px(CloseHeight));
    resize(px(TextLeft + 9000 + 240), px(TextTop + 5000 + 855));

    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_content, &PageView::findNextRequested, this,
            [this] { findNextOrAsk(m_registry, FindOwner::Zoom, Modality::Modal); });
    connect(m_content, &PageView::released, this, [this](Qt::MouseButton button, const QPoint &pos) {
        if (button == Qt::RightButton)
            m_menus.menu(QStringLiteral("mnuZoomHide"))->popup(pos);
    });
    // The window is deleted after each run, so the registry's guarded pointer empties and the next
    // zoom creates a new window.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

void ZoomWindow::setLabel(const QString &caption)
{
    m_label->setText(caption);
}

void ZoomWindow::setText(const QString &text)
{
    m_content->setStoredText(text);
}

QString ZoomWindow::text() const
{
    return m_content->storedText();
}

void ZoomWindow::done(int result)
{
    // Written back before QDialog::done emits finished, so the source box holds the text before
    // the window is deleted.
    writeBack();
    QDialog::done(result);
}

void ZoomWindow::writeBack()
{
    // A second call does not write the text again.
    if (m_writtenBack)
        return;
    m_writtenBack = true;
    // The source box was never set, or has been deleted since.
    if (!m_source) {
        // The dialog's box keeps its own text; the window still closes.
        datastore::reportError(m_lib.messages(), WriteBackCode,
                               datastore::Error{91, QStringLiteral("Object variable or With block variable not set")});
        return;
    }
    writeTextBox(*m_source, text());
}

void ZoomWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int dpi = logicalDpiX();
    const auto twips = [dpi](const QRect &r) {
        return QRect(layout::toTwips(r.x(), dpi), layout::toTwips(r.y(), dpi), layout::toTwips(r.width(), dpi),
                     layout::toTwips(r.height(), dpi));
    };
    const auto pixels = [dpi](const QRect &r) {
        return QRect(layout::toPixels(r.x(), dpi), layout::toPixels(r.y(), dpi), layout::toPixels(r.width(), dpi),
                     layout::toPixels(r.height(), dpi));
    };
    const QSize size(layout::toTwips(event->size().width(), dpi), layout::toTwips(event->size().height(), dpi));
    // The current places are converted to twips so that zoomLayout can keep those it leaves
    // unchanged.
    const ZoomLayout next = zoomLayout(size, {twips(m_content->geometry()), twips(m_close->geometry())});
    m_content->setGeometry(pixels(next.text));
    m_close->setGeometry(pixels(next.close));
}

void registerZoomWindow(MainWindow &main, const datastore::Library &lib)
{
    WindowRegistry &registry = main.registry();
    MenuTree &menus = main.menus();
    registry.registerWindow(ZoomWindowName,
                            [&main, &lib, &menus, &registry] { return new ZoomWindow(lib, menus, registry, &main); });
    // Once the main window is gone, an empty factory makes fZoom unregistered, so nothing builds a
    // window from the references the first factory captured.
    QObject::connect(&main, &QObject::destroyed, [&registry] { registry.registerWindow(ZoomWindowName, {}); });
}

void zoomTextBox(WindowRegistry &registry, QWidget &opener, QWidget &box, const QString &caption,
                 const QString &label, const QString &text)
{
    // The opener, shown again, is in front with the focus when the zoom ends.
    const ModalReturn back(&opener);
    // The ModalReturn above is destroyed only after opener.show() at the end, so it finds the
    // opener shown and brings it to the front.
    opener.hide();
    // The cast yields null when fZoom is not registered; then only the opener is shown again.
    if (auto *zoom = qobject_cast<ZoomWindow *>(registry.window(ZoomWindowName))) {
        zoom->setWindowTitle(caption);
        zoom->setLabel(label);
        zoom->setText(text);
        // Set before open, so that placeOnScreen only has to keep the maximised window on the main
        // window's screen.
        zoom->setWindowState(zoom->windowState() | Qt::WindowMaximized);
        zoom->setSourceTextBox(&box);
        // The modal open runs until the window closes; by then done has written the text back into
        // box.
        registry.open({ZoomWindowName, caption, Modality::Modal});
    }
    opener.show();
}

} // namespace larkspan::browser
