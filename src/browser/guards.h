#pragma once

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace larkspan::browser {

// The hourglass pointer for the life of the guard.
class BusyCursor final
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// A widget that does not repaint for the life of the guard, so that a
// large change is drawn once, complete.
class UpdatesLock final
{
public:
    explicit UpdatesLock(QWidget *widget) : m_widget(widget), m_wasEnabled(widget && widget->updatesEnabled())
    {
        if (m_widget)
            m_widget->setUpdatesEnabled(false);
    }
    ~UpdatesLock()
    {
        if (m_widget && m_wasEnabled)
            m_widget->setUpdatesEnabled(true);
    }
    UpdatesLock(const UpdatesLock &) = delete;
    UpdatesLock &operator=(const UpdatesLock &) = delete;

private:
    QPointer<QWidget> m_widget;
    bool m_wasEnabled;
};

} // namespace larkspan::browser
