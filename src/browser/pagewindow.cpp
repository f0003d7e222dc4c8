/*
 * Builds the page pane, a PageView under a "C&ode:" label, and keeps the page menus' states
 * current whenever the view's text, selection or mouse release changes. A right-button release
 * also asks the owner for the popup. showPage opens a procedure's or class's record and hands it
 * to renderPage, which sets the view's margin and wrapping from the shared BrowserState, stores
 * the text and records the current topic.
 */
#include "pagewindow.h"

#include "menutree.h"
#include "pagemenus.h"
#include "pagetext.h"
#include "panelayout.h"
#include "pageview.h"

#include "datastore/browsequeries.h"
#include "datastore/msgutil.h"

#include <QLabel>
#include <QVBoxLayout>

namespace larkspan::browser {

namespace {
// The place reported with the error when a rendered page has no title.
constexpr int RenderPageCode = 10699;
} // namespace

PageWindow::PageWindow(BrowserState &state, MenuTree &menus, datastore::Library &lib, QWidget *parent)
    : PaneWindow(QStringLiteral("fPage"), QStringLiteral("  Page View"), parent)
    , m_state(state)
    , m_menus(menus)
    , m_lib(lib)
    , m_view(new PageView)
{
    auto *w = new QWidget;
    auto *label = new QLabel(QStringLiteral("C&ode:"), w);
    label->setObjectName(QStringLiteral("lblResults"));
    label->setBuddy(m_view);
    m_view->setParent(w);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(2);
    label->setContentsMargins(8, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(m_view, 1);
    setWidget(w);

    connect(m_view, &QTextEdit::textChanged, this, &PageWindow::adjustButton);
    connect(m_view, &QTextEdit::selectionChanged, this, &PageWindow::adjustButton);
    // Fires after the view's own release handling, so the menu states are already updated when the
    // popup is requested.
    connect(m_view, &PageView::released, this, [this](Qt::MouseButton button, const QPoint &pos) {
        adjustButton();
        if (button == Qt::RightButton)
            emit popupRequested(pos);
    });
    adjustButton();
}

PageWindow::~PageWindow()
{
    // The text box goes after this window: losing the focus on its way out
    // empties its selection, which must not reach a half-destroyed window.
    disconnect(m_view, nullptr, this, nullptr);
}

bool PageWindow::showPage(int id, const QString &kind)
{
    // Any kind containing "c" opens a procedure record; every other kind opens a class record.
    const auto records = kind.contains(u'c') ? datastore::openMiniCode(m_lib, id)
                                             : datastore::openMiniClass(m_lib, id);
    if (!records) {
        // The data store has reported the failed query; the page stays as it was.
        return false;
    }
    if (renderPage(*records))
        return true;
    datastore::showInfoMessage(m_lib.messages(), QStringLiteral("This code snippet has been deleted."),
                               datastore::PlainTitle);
    return false;
}

bool PageWindow::renderPage(const datastore::RecordSet &records)
{
    const auto page = pageContent(records);
    if (!page) {
        m_state.currentTopic.clear();
        return false;
    }
    // With wrap set, the margin is the text's own width and the view never wraps. Otherwise it is
    // the view's width in twips (640 pixels at 96 dpi give 9600) and lines wrap at the widget.
    if (m_state.wrap)
        m_view->setLayoutMargin(getTextWidth(page->text), false);
    else
        m_view->setLayoutMargin(layout::toTwips(m_view->width(), m_view->logicalDpiX()), true);
    m_view->setStoredText(page->text);
    // The text is already shown; the error is reported, currentTopic keeps its old value, and the
    // page still counts as rendered.
    if (!page->title) {
        datastore::reportError(m_lib.messages(), RenderPageCode,
                               datastore::Error{94, QStringLiteral("Invalid use of Null (the item has no title)")});
        return true;
    }
    m_state.currentTopic = *page->title;
    return true;
}

void PageWindow::adjustButton()
{
    applyPageMenuStates(m_menus, pageFacts(m_state, m_view));
}

} // namespace larkspan::browser
