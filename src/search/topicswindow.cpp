/*
 * Builds the Topics Found window: a three-column list of topics with Display and Cancel buttons,
 * registered with the window registry under its object name so the browser can create it on the
 * main widget. Display runs from the button, from a double-click on a row, or from Return or Enter
 * pressed in the list, which the event filter catches. It reads the current row's topic key,
 * closes the window and then hands that key to the browser's topic display.
 */
#include "topicswindow.h"

#include "browser/browserservices.h"
#include "browser/helpviewer.h"
#include "browser/pagetext.h"
#include "browser/topicdisplay.h"
#include "browser/windowregistry.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace larkspan::search {

namespace {

constexpr int ColumnWidth = 167;   // 2500 twips
constexpr int TopicsDisplayCode = 10672;

// Gives the new button an object name as well as its caption; the ampersand in the caption marks
// the button's access key.
QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// Qt::Window makes this a top-level window even though it has a parent widget.
TopicsWindow::TopicsWindow(browser::BrowserServices &services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_services(services), m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("fTopicsFound"));
    setWindowTitle(QStringLiteral("Topics Found"));
    auto *label = new QLabel(QStringLiteral("&Select a topic, then click Display."), this);
    label->setObjectName(QStringLiteral("lblTpcsFnd"));
    // With the list as the label's buddy, the label's access key moves focus to the list.
    label->setBuddy(m_list);
    m_list->setObjectName(QStringLiteral("lstVwTopic"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels(
        {QStringLiteral("Procedure Names"), QStringLiteral("Class"), QStringLiteral("Application")});
    // All three columns get the same width; the window's width below is three columns plus 40
    // pixels.
    for (int c = 0; c < 3; ++c)
        m_list->header()->resizeSection(c, ColumnWidth);
    QPushButton *displayButton = button(QStringLiteral("cmdDisplay"), QStringLiteral("&Display"), this);
    QPushButton *cancel = button(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(displayButton);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(3 * ColumnWidth + 40, 260);

    connect(displayButton, &QPushButton::clicked, this, &TopicsWindow::display);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TopicsWindow::display);
    m_list->installEventFilter(this);
    browser::installHelpKey(*this, services.library(), QString());
}

bool TopicsWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Return or Enter in the list runs display and is consumed by returning true; every other
    // event goes on to the base filter.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            display();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TopicsWindow::display()
{
    // A current row that is not selected counts as no row, so nothing is displayed and the window
    // stays open.
    QTreeWidgetItem *row = m_list->currentItem();
    if (!row || !row->isSelected())
        return;
    // The key is read from the row before the window closes; the topic is then displayed with the
    // window already closed.
    const QString key = browser::topicKeyOf(row);
    close();
    browser::displayTopic(m_services, key, TopicsDisplayCode);
}

void registerTopicsWindow(browser::BrowserServices &services)
{
    // Each time the registry asks, the factory creates a new window parented to the browser's main
    // widget.
    services.registry().registerWindow(QStringLiteral("fTopicsFound"), [&services] {
        return new TopicsWindow(services, services.mainWidget());
    });
}

} // namespace larkspan::search
