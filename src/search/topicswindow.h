#pragma once

#include <QWidget>

class QTreeWidget;

namespace larkspan::browser {
class BrowserServices;
}

namespace larkspan::search {

// `fTopicsFound`, "Topics Found": the items that carry one index word, as
// the index pane lists them in `lstVwTopic`; the user displays one and the
// window closes.
class TopicsWindow final : public QWidget
{
    Q_OBJECT

public:
    TopicsWindow(browser::BrowserServices &services, QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }
    // The selected topic on the page, or its application in the editor;
    // then the window closes. Nothing happens while no row is selected.
    void display();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    browser::BrowserServices &m_services;
    QTreeWidget *m_list;
};

void registerTopicsWindow(browser::BrowserServices &services);

} // namespace larkspan::search
