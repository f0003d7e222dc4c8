// larkspan-repaintprobe: how long another program's window leaves a spot of
// itself unpainted, timed from outside, as the user sees it.
//
//   larkspan-repaintprobe X Y [--every MS] [--give-up MS]
//
// Over and over: a small window of a colour no window of the program shows
// is laid over the spot (screen coordinates X, Y) and taken away again; the
// window system leaves the uncovered spot as it was until the program below
// paints it, so the time until the spot loses the colour is how long that
// program took to answer. Each try prints one line "MS_SINCE_START WAIT_MS"
// (the time the spot was uncovered, and the wait), or "... timeout" after
// --give-up ms. It runs until it is stopped (SIGTERM, SIGINT).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRasterWindow>
#include <QScreen>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {

const QColor Probe(255, 0, 255);

volatile std::sig_atomic_t stopped = 0;

void stop(int)
{
    stopped = 1;
}

class Patch final : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(QPoint(0, 0), size()), Probe);
    }
};

bool spotIsProbe(QScreen *screen, int x, int y)
{
    const QImage pixel = screen->grabWindow(0, x, y, 1, 1).toImage();
    return !pixel.isNull() && QColor(pixel.pixel(0, 0)).rgb() == Probe.rgb();
}

// Lets the event loop in (the patch's own painting and the window system's
// requests) until `done` holds or `ms` pass; false at the time limit.
template <typename Done>
bool waitFor(Done done, qint64 ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (stopped || waited.elapsed() >= ms)
            return false;
        QCoreApplication::processEvents();
        QThread::usleep(500);
    }
    return true;
}

int numberAfter(const QStringList &args, const QString &option, int fallback)
{
    const qsizetype at = args.indexOf(option);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fputs("usage: larkspan-repaintprobe X Y [--every MS] [--give-up MS]\n", stderr);
        return 2;
    }
    const int x = args.at(1).toInt();
    const int y = args.at(2).toInt();
    const int every = numberAfter(args, QStringLiteral("--every"), 5);
    const int giveUp = numberAfter(args, QStringLiteral("--give-up"), 5000);
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);

    QScreen *screen = QGuiApplication::primaryScreen();
    Patch patch;
    // Not managed by the window manager: it takes no focus and gets no frame.
    patch.setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint
                   | Qt::WindowDoesNotAcceptFocus);
    patch.setGeometry(x - 2, y - 2, 5, 5);

    QTextStream out(stdout);
    QElapsedTimer clock;
    clock.start();
    // Where the times printed start on the system's monotonic clock, to
    // set them beside other records (a profiler's) of the same run.
    QTextStream(stderr) << "start_monotonic_ms " << clock.msecsSinceReference() << Qt::endl;
    while (!stopped) {
        patch.show();
        if (!waitFor([&] { return spotIsProbe(screen, x, y); }, 2000)) {
            patch.hide();
            continue;
        }
        patch.hide();
        QCoreApplication::processEvents();   // sends the unmap
        const qint64 uncovered = clock.elapsed();
        QElapsedTimer wait;
        wait.start();
        const bool painted = waitFor([&] { return !spotIsProbe(screen, x, y); }, giveUp);
        if (stopped)
            break;
        out << uncovered << ' ';
        if (painted)
            out << wait.elapsed();
        else
            out << "timeout";
        out << Qt::endl;
        QThread::msleep(static_cast<unsigned long>(every));
    }
    return 0;
}
