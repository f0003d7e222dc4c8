/*
 * Shows a status bar of five framed caption panels that stand for the panes and the page, and
 * turns a left click on one into a panelClicked signal carrying its StatusPanel value. A panel's
 * bevel is held only in its label's frame shadow: Raised reads as raised and any other shadow
 * reads as Inset. press sinks all five panels and then raises one.
 */
#include "statuspanels.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace larkspan::browser {

namespace {
constexpr int PanelWidth = 96;   // 1440 twips at 96 dpi
}

StatusPanels::StatusPanels(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    setSizeGripEnabled(true);
    const QString captions[] = {QStringLiteral("Table of Contents"), QStringLiteral("Search"),
                                QStringLiteral("Page View"), QStringLiteral("Index"), QStringLiteral("Bookmark")};
    for (int i = 0; i < 5; ++i) {
        auto *label = new QLabel(captions[i], this);
        label->setObjectName(QStringLiteral("statusPanel%1").arg(i + 1));
        label->setFrameShape(QFrame::Panel);
        label->setLineWidth(1);
        label->setAlignment(Qt::AlignCenter);
        label->setMargin(3);
        // Each panel is at least PanelWidth wide, and wider when its caption plus 8 pixels needs
        // more room.
        label->setMinimumWidth(std::max(PanelWidth, label->sizeHint().width() + 8));
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        m_panels[i] = label;
        addWidget(label);
        // Every panel starts inset; the enum values run 1 to 5, one above the array index.
        setBevel(static_cast<StatusPanel>(i + 1), Inset);
    }
}

QLabel *StatusPanels::panel(StatusPanel panel) const
{
    // Holds only for values 1 to 5, since the value less one indexes m_panels.
    return m_panels[static_cast<int>(panel) - 1];
}

StatusPanels::Bevel StatusPanels::bevel(StatusPanel p) const
{
    return panel(p)->frameShadow() == QFrame::Raised ? Raised : Inset;
}

void StatusPanels::setBevel(StatusPanel p, Bevel bevel)
{
    panel(p)->setFrameShadow(bevel == Raised ? QFrame::Raised : QFrame::Sunken);
}

void StatusPanels::press(StatusPanel p)
{
    for (int i = 1; i <= 5; ++i)
        setBevel(static_cast<StatusPanel>(i), Inset);
    setBevel(p, Raised);
}

bool StatusPanels::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release over one of the five labels is taken and consumed; every other
    // event goes on to the base class.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < 5; ++i) {
            if (watched == m_panels[i]) {
                emit panelClicked(static_cast<StatusPanel>(i + 1));
                return true;
            }
        }
    }
    return QStatusBar::eventFilter(watched, event);
}

} // namespace larkspan::browser
