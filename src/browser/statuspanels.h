#pragma once

#include "browserstate.h"

#include <QStatusBar>

#include <array>

class QLabel;

namespace larkspan::browser {

// `StatusBar1`: five text panels, one per pane and one for the page, each
// shown raised (the pane activated last) or sunken. A click on a panel
// asks for its pane.
class StatusPanels final : public QStatusBar
{
    Q_OBJECT

public:
    enum Bevel { Inset = 1, Raised = 2 };

    explicit StatusPanels(QWidget *parent = nullptr);

    Bevel bevel(StatusPanel panel) const;
    void setBevel(StatusPanel panel, Bevel bevel);
    // Every panel inset, then the given one raised.
    void press(StatusPanel panel);
    QLabel *panel(StatusPanel panel) const;

signals:
    void panelClicked(larkspan::browser::StatusPanel panel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<QLabel *, 5> m_panels{};
};

} // namespace larkspan::browser
