#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace larkspan::browser {

class WindowRegistry;

// The bar arithmetic of the shared progress window: the bar restarts from
// the step once it has passed 95, and never leaves 0 to 100.
float steppedProgress(float value, float step);

// Where a window goes so that it is centred across the screen and about
// the middle of the screen's upper 85 percent (whole pixels; halves round
// to the even neighbour).
QPoint centeredPosition(QSize screen, QSize window);
void centerWindow(QWidget &window);

// For work that does not let the event loop in: waits, half a second at
// most, until the window system shows a window just shown, letting none of
// the user's input in meanwhile. Until then nothing drawn in the window
// reaches the screen; from then on its controls repaint themselves.
void paintWhenShown(QWidget &window);

// `fProgressBar1`: the one modeless progress window of long operations.
class ProgressWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressWindow(QWidget *parent = nullptr);

    float value() const { return m_value; }
    void setValue(float value);
    void step(float step) { setValue(steppedProgress(m_value, step)); }
    void setTitle(const QString &title);
    QString titleLine() const;

private:
    QLabel *m_title;
    QProgressBar *m_bar;
    float m_value = 0;
};

// What the loaders and the data store's long operations drive.
class ProgressPort
{
public:
    virtual ~ProgressPort() = default;
    virtual void showProgressWindow(const QString &title) = 0;
    virtual void stepProgressBar(float step) = 0;
    // The same step, times over in a row.
    virtual void stepProgressBarTimes(float step, qsizetype times)
    {
        for (qsizetype i = 0; i < times; ++i)
            stepProgressBar(step);
    }
    virtual void setProgressValue(float value) = 0;
    virtual void hideProgressWindow() = 0;
    virtual void unloadProgressWindow() = 0;
};

// The progress window as the registry's single instance `fProgressBar1`:
// created on first use (hidden, when only stepped), dropped on unload so
// the next operation starts again at 0.
class ProgressHost final : public ProgressPort
{
public:
    static inline const QString WindowName = QStringLiteral("fProgressBar1");

    explicit ProgressHost(WindowRegistry &registry) : m_registry(registry) {}

    void showProgressWindow(const QString &title) override;
    void stepProgressBar(float step) override;
    // Finds the window once for the whole run.
    void stepProgressBarTimes(float step, qsizetype times) override;
    void setProgressValue(float value) override;
    void hideProgressWindow() override;
    void unloadProgressWindow() override;

    // Null while the window is not loaded.
    ProgressWindow *loaded() const;

private:
    ProgressWindow *window();
    WindowRegistry &m_registry;
};

// Unloads the progress window when it goes out of scope, whatever road the
// operation took.
class ProgressScope final
{
public:
    ProgressScope(ProgressPort &port, const QString &title) : m_port(port) { m_port.showProgressWindow(title); }
    ~ProgressScope() { m_port.unloadProgressWindow(); }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;
    void step(float step) { m_port.stepProgressBar(step); }
    void step(float step, qsizetype times) { m_port.stepProgressBarTimes(step, times); }

private:
    ProgressPort &m_port;
};

} // namespace larkspan::browser
