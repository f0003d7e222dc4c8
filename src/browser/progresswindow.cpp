#include "progresswindow.h"

#include "windowplace.h"
#include "windowregistry.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace larkspan::browser {

namespace {

constexpr int ShowWaitMs = 500;

// Ends the wait once the window system has shown the window; the window
// paints itself as that event goes on to it.
class ExposeWatch final : public QObject
{
public:
    explicit ExposeWatch(QEventLoop &wait) : m_wait(wait) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            m_wait.quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop &m_wait;
};

} // namespace

float steppedProgress(float value, float step)
{
    const float next = value <= 95.0f ? value + step : step;
    // The bar's range is 0 to 100; a step that would leave it stops at its end.
    if (next > 100.0f)
        return 100.0f;
    if (next < 0.0f)
        return 0.0f;
    return next;
}

QPoint centeredPosition(QSize screen, QSize window)
{
    // lrint rounds halves to the even neighbour in the default rounding mode.
    const long top = std::lrint(screen.height() * 0.85) / 2 - std::lrint(double(window.height())) / 2;
    const long left = std::lrint(double(screen.width())) / 2 - std::lrint(double(window.width())) / 2;
    return QPoint(static_cast<int>(left), static_cast<int>(top));
}

void centerWindow(QWidget &window)
{
    const QScreen *screen = mainWindowScreen(window);
    if (!screen)
        return;
    const QRect area = screen->geometry();
    window.move(area.topLeft() + centeredPosition(area.size(), window.frameGeometry().size()));
}

void paintWhenShown(QWidget &window)
{
    QWindow *handle = window.windowHandle();
    if (!handle || !window.isVisible() || handle->isExposed())
        return;
    QEventLoop wait;
    ExposeWatch watch(wait);
    handle->installEventFilter(&watch);
    QTimer::singleShot(ShowWaitMs, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    handle->removeEventFilter(&watch);
}

// A dialog of the window it belongs to: the window manager keeps it above
// that window, also while the user works there.
ProgressWindow::ProgressWindow(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_title(new QLabel(this))
    , m_bar(new QProgressBar(this))
{
    setObjectName(ProgressHost::WindowName);
    setWindowTitle(QStringLiteral("Action in Progress.  Please wait..."));
    m_title->setObjectName(QStringLiteral("lblTitle"));
    auto *total = new QLabel(QStringLiteral("Progress:"), this);
    total->setObjectName(QStringLiteral("lblTotal"));
    m_bar->setObjectName(QStringLiteral("prgTotal"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(total);
    layout->addWidget(m_bar);
    setFixedSize(360, 110);
}

void ProgressWindow::setValue(float value)
{
    m_value = std::clamp(value, 0.0f, 100.0f);
    // The bar repaints itself only when its whole-number value changes, so
    // thousands of small steps cost a hundred repaints at most.
    m_bar->setValue(static_cast<int>(m_value));
}

void ProgressWindow::setTitle(const QString &title)
{
    m_title->setText(title + QStringLiteral(" , please wait..."));
}

QString ProgressWindow::titleLine() const
{
    return m_title->text();
}

ProgressWindow *ProgressHost::window()
{
    return qobject_cast<ProgressWindow *>(m_registry.window(WindowName));
}

ProgressWindow *ProgressHost::loaded() const
{
    return qobject_cast<ProgressWindow *>(m_registry.loaded(WindowName));
}

void ProgressHost::showProgressWindow(const QString &title)
{
    ProgressWindow *w = window();
    if (!w)
        return;
    // Over the window whose work it shows, when that is shown: a window in
    // the middle of the screen may stand half outside a main window placed
    // elsewhere, as if it belonged to none.
    const QWidget *owner = w->parentWidget();
    if (owner && owner->window()->isVisible()) {
        centerOverOwner(*w);
    } else {
        centerWindow(*w);
        w->move(w->x(), w->y() + w->frameGeometry().height());
    }
    placeOnScreen(*w);
    w->setTitle(title);
    w->show();
    w->repaint();
}

void ProgressHost::stepProgressBar(float step)
{
    if (ProgressWindow *w = window())
        w->step(step);
}

void ProgressHost::stepProgressBarTimes(float step, qsizetype times)
{
    if (ProgressWindow *w = window()) {
        for (qsizetype i = 0; i < times; ++i)
            w->step(step);
    }
}

void ProgressHost::setProgressValue(float value)
{
    if (ProgressWindow *w = window())
        w->setValue(value);
}

void ProgressHost::hideProgressWindow()
{
    if (ProgressWindow *w = loaded())
        w->hide();
}

void ProgressHost::unloadProgressWindow()
{
    m_registry.unload(WindowName);
}

} // namespace larkspan::browser
