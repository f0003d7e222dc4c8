#pragma once

#include <QPointer>
#include <QRect>

class QScreen;
class QWidget;

namespace larkspan::browser {

// Where the program's windows open, and which one is in front after a
// modal box or dialog. Every window of the program opens through these two,
// so that none opens where the user cannot see it and none is left behind
// another once a box it asked has closed.

// The frame rectangle `frame` made to lie wholly in `area`: its size cut to
// the area's, then moved in from the edges it crosses. A frame that lies in
// the area already comes back unchanged.
QRect fitInto(const QRect &area, QRect frame);

// The screen that holds the program's main window (the outermost window the
// window belongs to, else a main window that is shown); the primary screen
// when there is none.
QScreen *mainWindowScreen(const QWidget &window);

// Places a top-level window before it is shown: it opens wholly on the free
// area of the screen that holds the main window. A window keeps the place
// it had (where the user left it, or where its opener put it) when that
// place lies wholly there; otherwise it opens centred over the window it
// belongs to and moved in from the screen's edges, and a window larger than
// the screen is made smaller. The place is the frame's, title bar included.
void placeOnScreen(QWidget &window);

// Puts a top-level window, frame included, centred over the window it
// belongs to, as a dialog of that window stands; a window that belongs to
// none, or to one not shown, keeps its place. placeOnScreen then keeps it on
// the screen.
void centerOverOwner(QWidget &window);

// The window a modal box or dialog asked now belongs to: the modal dialog
// that runs, else the active window, else the window that was last handed
// the focus back by a closing box or dialog (or the nearest shown window it
// belongs to, when it has gone), else the fallback. Right after a box has
// closed no window is active until the window manager has given the focus
// back, and a box asked then still belongs to the window that asked before.
QWidget *askingWindow(QWidget *fallback);

// Held while a modal box or dialog runs: when it ends, the window that
// asked for it (or, when that has gone, the nearest shown window it belongs
// to) is on top of the others again, with the focus.
class ModalReturn final
{
public:
    explicit ModalReturn(QWidget *asking);
    ~ModalReturn();
    ModalReturn(const ModalReturn &) = delete;
    ModalReturn &operator=(const ModalReturn &) = delete;

    QWidget *window() const { return m_asking; }

private:
    QPointer<QWidget> m_asking;
};

} // namespace larkspan::browser
