#pragma once

#include <QObject>
#include <QString>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::browser {

class MainWindow;
class PageView;
class PaneWindow;

// The behaviour of `fBookmark`: the favorite classes and procedures, the
// title of the item on the page as the current topic, Add of that item,
// Display of a favorite on the page and Remove.
class BookmarkPane final : public QObject
{
    Q_OBJECT

public:
    BookmarkPane(PaneWindow &pane, MainWindow &main, datastore::Library &lib);

    QTreeWidget &list() const { return *m_list; }
    QLineEdit &topicBox() const { return *m_topic; }

    // The buttons and the popup's items follow the list, the topic and the page.
    void adjustButton();
    // Reads the favorites from the library again.
    void fillFavorites();
    // The same, keeping the selected row when it is still listed, and the
    // buttons in step.
    void refill();
    // The topic box shows the title of the item on the page, if any.
    void updateFavoriteTopic();

    // Makes the item on the page a favorite and selects its row.
    void add();
    // Shows the selected favorite on the page.
    void display();
    // Removes the selected favorite, also one whose item is gone.
    void remove();

    // The row keyed "c" + codeID or "f" + classID; null when not listed.
    QTreeWidgetItem *row(const QString &key) const;
    static QString keyOf(const QTreeWidgetItem *row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *selectedRow() const;
    // The page's view while the page is loaded, else null.
    const PageView *pageView() const;
    QString pageTag() const;
    bool pageHasText() const;

    MainWindow &m_main;
    datastore::Library &m_lib;
    QTreeWidget *m_list;
    QLineEdit *m_topic;
    QPushButton *m_display;
    QPushButton *m_remove;
    QPushButton *m_add;
};

// The pane's behaviour, attached to the `fBookmark` window; null for any other.
BookmarkPane *bookmarkPaneOf(QWidget *bookmarkWindow);

// Brings the favorites pane's topic in step with the page, creating the
// pane when it does not exist yet.
void updateFavoriteTopic(MainWindow &main);

} // namespace larkspan::browser
