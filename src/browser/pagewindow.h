#pragma once

#include "browserstate.h"
#include "panewindow.h"

#include "datastore/connection.h"
#include "datastore/library.h"

class QLabel;

namespace larkspan::browser {

class MenuTree;
class PageView;

// `fPage`: the read-only page that shows one class or procedure with its
// comment, between the docked panes.
class PageWindow final : public PaneWindow
{
    Q_OBJECT

public:
    PageWindow(BrowserState &state, MenuTree &menus, datastore::Library &lib, QWidget *parent = nullptr);
    ~PageWindow() override;

    PageView *view() const { return m_view; }

    // Opens the page record of a procedure (kind holds "c") or a class and
    // renders it; tells the user when the item is gone. True when rendered.
    bool showPage(int id, const QString &kind);
    // Fills the page from a page record. A record set without a record
    // changes nothing on the page and empties currentTopic.
    bool renderPage(const datastore::RecordSet &records);
    // Enables the page commands of the menus from the page's text, tag and selection.
    void adjustButton();

signals:
    void popupRequested(const QPoint &globalPos);

private:
    BrowserState &m_state;
    MenuTree &m_menus;
    datastore::Library &m_lib;
    PageView *m_view;
};

} // namespace larkspan::browser
