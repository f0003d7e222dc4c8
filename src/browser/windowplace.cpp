#include "windowplace.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace larkspan::browser {

namespace {

// The outermost window `window` belongs to; null when it belongs to none.
QWidget *outermostOwner(const QWidget &window)
{
    QWidget *top = nullptr;
    for (QWidget *p = window.parentWidget(); p; p = p->window()->parentWidget())
        top = p->window();
    return top;
}

QWidget *shownMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    }
    return nullptr;
}

// The window itself when it is shown, else the nearest shown window it belongs to.
QWidget *nearestShown(QWidget *window)
{
    for (QWidget *w = window; w; w = w->parentWidget()) {
        if (w->window()->isVisible())
            return w->window();
    }
    return nullptr;
}

// The frame the window manager gave the window; none before it had one.
// A shown window's is asked of its own handle, which reads it again whenever
// the window manager changes it: the widget only takes it over at its next
// move or resize, and a busy window manager that frames a window after the
// last of these leaves the widget with no frame at all.
QMargins frameMargins(const QWidget &window)
{
    if (!window.testAttribute(Qt::WA_WState_Created))
        return {};
    const auto known = [](const QMargins &m) {
        return m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0 ? m : QMargins();
    };
    if (const QWindow *handle = window.windowHandle(); handle && window.isVisible()) {
        const QMargins margins = known(handle->frameMargins());
        if (!margins.isNull())
            return margins;
    }
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return known(QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                          outer.bottom() - inner.bottom()));
}

// The window with its frame, title bar included.
QRect outerFrame(const QWidget &window)
{
    return window.geometry().marginsAdded(frameMargins(window));
}

// The frame the window has, or, for a window that was never shown and has
// no frame yet, about the one the window manager gives it: the frame of the
// window it belongs to.
QMargins expectedFrame(const QWidget &window, const QWidget *owner)
{
    const QMargins margins = frameMargins(window);
    return margins.isNull() && owner && owner != &window ? frameMargins(*owner) : margins;
}

// Puts the window's frame, of the given margins, with its top left corner at
// `corner`. Placed by its own area inside that frame: a move places the
// frame only while the window does not exist yet and keeps its size as it
// is shown; otherwise Qt takes the point for the window's own area, and the
// window manager puts the title bar above it: a title bar higher than
// placed, off the screen at its top edge.
void placeFrame(QWidget &window, const QPoint &corner, const QMargins &margins)
{
    const bool resized = window.testAttribute(Qt::WA_Resized);
    window.setGeometry(QRect(corner + QPoint(margins.left(), margins.top()), window.size()));
    // Qt still fits a window that nobody sized to its contents as it shows it.
    window.setAttribute(Qt::WA_Resized, resized);
}

// The frame moved in from the edges of the area it crosses; one larger than
// the area keeps its top left corner (and so its title bar) in it.
QRect moveInto(const QRect &area, QRect frame)
{
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width() + 1)));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height() + 1)));
    return frame;
}

// The window that had the focus handed back last.
QPointer<QWidget> &lastReturned()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

QRect fitInto(const QRect &area, QRect frame)
{
    frame.setWidth(std::min(frame.width(), area.width()));
    frame.setHeight(std::min(frame.height(), area.height()));
    return moveInto(area, frame);
}

QScreen *mainWindowScreen(const QWidget &window)
{
    QWidget *main = outermostOwner(window);
    if (!main || !main->isVisible())
        main = shownMainWindow();
    if (main && main->screen())
        return main->screen();
    return QGuiApplication::primaryScreen();
}

void placeOnScreen(QWidget &window)
{
    const QScreen *screen = mainWindowScreen(window);
    if (!screen || !window.isWindow())
        return;
    const QRect area = screen->availableGeometry();
    // A maximised window fills the screen it stands on: it only has to stand there.
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        if (!screen->geometry().contains(window.geometry().center()))
            window.move(area.topLeft());
        return;
    }
    QWidget *owner = window.parentWidget() ? window.parentWidget()->window() : shownMainWindow();
    const QMargins margins = expectedFrame(window, owner);
    const QRect own = window.geometry().marginsAdded(margins);
    const bool placed = window.testAttribute(Qt::WA_Moved) || window.testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (placed && area.contains(own))
        return;
    QRect frame = own;
    if (!placed && owner && owner != &window && owner->isVisible())
        frame.moveCenter(outerFrame(*owner).center());
    frame = fitInto(area, frame);
    if (frame.size() != own.size()) {
        window.resize(frame.size().shrunkBy(margins));
        // A window that cannot be made that small stays larger.
        frame = moveInto(area, QRect(frame.topLeft(), window.size().grownBy(margins)));
    }
    placeFrame(window, frame.topLeft(), margins);
}

void centerOverOwner(QWidget &window)
{
    QWidget *owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    if (!window.isWindow() || !owner || !owner->isVisible())
        return;
    const QMargins margins = expectedFrame(window, owner);
    QRect frame = window.geometry().marginsAdded(margins);
    frame.moveCenter(outerFrame(*owner).center());
    placeFrame(window, frame.topLeft(), margins);
}

QWidget *askingWindow(QWidget *fallback)
{
    QWidget *asking = QApplication::activeModalWidget();
    if (!asking)
        asking = QApplication::activeWindow();
    if (!asking || !asking->isVisible())
        asking = nearestShown(lastReturned());
    return asking ? asking : fallback;
}

ModalReturn::ModalReturn(QWidget *asking) : m_asking(asking) {}

ModalReturn::~ModalReturn()
{
    QWidget *back = nearestShown(m_asking);
    if (!back)
        return;
    lastReturned() = back;
    back->raise();
    back->activateWindow();
}

} // namespace larkspan::browser
