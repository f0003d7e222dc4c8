#include "contentspane.h"

#include "browserservices.h"
#include "keyedtree.h"
#include "menutree.h"
#include "nodekeys.h"
#include "pageview.h"
#include "pagewindow.h"
#include "panewindow.h"
#include "treenodes.h"
#include "windowregistry.h"

#include "datastore/library.h"
#include "datastore/lookups.h"
#include "datastore/msgutil.h"
#include "text/namelimits.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStyledItemDelegate>

namespace larkspan::browser {

const QString ContentsPane::UndefinedAppName = QStringLiteral("Application Undefined");
const QString ContentsPane::UndefinedClassName = QStringLiteral("Class/Module Undefined");

namespace {

const QString ApplicationWindow = QStringLiteral("fApplication");
// The pane's opening of the selected item (a double-click, Enter).
constexpr int OpenSelectedCode = 10244;

bool isReservedName(const QString &text)
{
    return text.compare(ContentsPane::UndefinedAppName, Qt::CaseInsensitive) == 0
        || text.compare(ContentsPane::UndefinedClassName, Qt::CaseInsensitive) == 0;
}

// Label editing in place goes through the pane's two checks: no editor
// opens for a label that may not change, and a typed label reaches the
// tree only when the library took the new name.
class LabelEditDelegate final : public QStyledItemDelegate
{
public:
    LabelEditDelegate(ContentsPane &pane, KeyedTree &tree) : QStyledItemDelegate(&tree), m_pane(pane), m_tree(tree) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        if (!m_pane.canEditLabel(m_tree.itemFromIndex(index)))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // An editor's text is committed once. A refusal box takes the focus
        // from the editor, whose focus loss commits once more, and an editor
        // still open after its refusal must not store its text later, when
        // it closes or loses the focus: the user was told that nothing was
        // stored.
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line || line->property(CommittedProperty).toBool())
            return;
        line->setProperty(CommittedProperty, true);
        const QString text = line->text();
        if (m_pane.afterLabelEdit(m_tree.itemFromIndex(index), text)) {
            // The label keeps the stored name; the edit is over. What
            // committed the editor (Enter, Tab, a focus loss, another node
            // made current) closes it right after this; a commit that left
            // it open has it closed from the event loop, once.
            closeLater(line, index);
            return;
        }
        model->setData(index, text, Qt::EditRole);
    }

private:
    void closeLater(QLineEdit *line, const QModelIndex &index) const
    {
        auto *self = const_cast<LabelEditDelegate *>(this);
        QMetaObject::invokeMethod(
            self,
            [self, editor = QPointer<QLineEdit>(line), at = QPersistentModelIndex(index)] {
                if (editor && self->m_tree.indexWidget(at) == editor)
                    emit self->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            },
            Qt::QueuedConnection);
    }

    static constexpr const char *CommittedProperty = "larkspanCommitted";

    ContentsPane &m_pane;
    KeyedTree &m_tree;
};

} // namespace

ContentsPane::ContentsPane(PaneWindow &pane, BrowserServices &services, MenuTree &menus)
    : QObject(&pane)
    , m_services(services)
    , m_menus(menus)
    , m_lib(services.library())
    , m_tree(contentsTree(&pane))
{
    setObjectName(QStringLiteral("fContentsBehaviour"));
    Q_ASSERT(m_tree);
    // Edits start from Rename or F2 only, both through startLabelEdit.
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setItemDelegate(new LabelEditDelegate(*this, *m_tree));
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);

    // A click, or a move of the selection by the keyboard, makes the node
    // the current selection; a click on the node already selected does so
    // again, since another pane may have changed the selection meanwhile.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &ContentsPane::click);
    connect(m_tree, &QTreeWidget::itemClicked, this, &ContentsPane::click);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &ContentsPane::openSelected);
}

QString ContentsPane::selectedItemKey() const
{
    const QString key = m_tree->selectedKey();
    return isPlaceholderKey(key) ? QString() : key;
}

void ContentsPane::adjustButton()
{
    MenuTree &menus = m_menus;
    const auto enable = [&menus](std::initializer_list<const char16_t *> names, bool on) {
        for (const char16_t *name : names)
            menus.setEnabled(QString::fromUtf16(name), on);
    };
    const auto caption = [&menus](const char16_t *name, const QString &text) {
        menus.setCaption(QString::fromUtf16(name), text);
    };
    // The popup's Edit, Delete and Export name the node's kind.
    const auto captionKind = [&caption](const QString &kind) {
        caption(u"mnuClassHideEdit", QStringLiteral("Edit ") + kind);
        caption(u"mnuClassHideDelete", QStringLiteral("Delete ") + kind);
        caption(u"mnuClassHideExport", QStringLiteral("Export ") + kind);
    };
    // What Add New and the two Add Existing items add below the node.
    const auto captionAdd = [&caption](const QString &added) {
        caption(u"mnuClassHideAdd", QStringLiteral("Add New ") + added);
        caption(u"mnuFileExist", QStringLiteral("Add Existing ") + added);
        caption(u"mnuClassHideAddExist", QStringLiteral("Add Existing ") + added);
    };

    const QString key = selectedItemKey();
    if (key.isEmpty()) {
        enable({u"mnuFileDelete", u"mnuFileExportSel", u"mnuClassHideEdit", u"mnuClassHideDelete",
                u"mnuClassHideExport", u"mnuClassHideRename", u"mnuEditApp", u"mnuEditClass", u"mnuEditCode",
                u"mnuFileExist", u"mnuClassHideAddExist"},
               false);
        caption(u"mnuClassHideAdd", QStringLiteral("Add New Application"));
        return;
    }
    enable({u"mnuClassHideDelete", u"mnuClassHideRename"}, true);
    enable({u"mnuFileExportSel", u"mnuClassHideEdit", u"mnuClassHideDelete", u"mnuClassHideExport",
            u"mnuFileExist", u"mnuFileDelete"},
           key.contains(u'a'));

    datastore::MessageService &messages = m_lib.messages();
    const QString procedure = QStringLiteral("Procedure");
    if (getCodeIDFromKey(key, messages) != 0) {
        enable({u"mnuEditApp", u"mnuEditClass", u"mnuClassHideAddExist", u"mnuFileExist"}, false);
        enable({u"mnuEditCode"}, true);
        captionKind(procedure);
        captionAdd(procedure);
    } else if (getClassIDFromKey(key, messages) != 0) {
        enable({u"mnuEditApp", u"mnuEditCode"}, false);
        enable({u"mnuEditClass", u"mnuClassHideAddExist", u"mnuFileExist"}, true);
        captionKind(QStringLiteral("Class/Module"));
        captionAdd(procedure);
    } else {
        enable({u"mnuEditApp"}, true);
        enable({u"mnuEditClass", u"mnuEditCode"}, false);
        captionKind(QStringLiteral("Application"));
        if (getAppIDFromKey(key, messages) == 0) {
            caption(u"mnuClassHideAdd", QStringLiteral("Add New Application"));
            enable({u"mnuFileExist", u"mnuClassHideAddExist"}, false);
        } else {
            enable({u"mnuFileExist", u"mnuClassHideAddExist"}, true);
            captionAdd(QStringLiteral("Class"));
        }
    }
}

void ContentsPane::click()
{
    BrowserState &state = m_services.state();
    const QString key = selectedItemKey();
    if (key.isEmpty()) {
        state.currentAppID = 0;
        state.currentClassID = 0;
        state.currentCodeID = 0;
    } else {
        parseNodeKey(state, key, m_lib.messages());
    }
    adjustButton();
}

void ContentsPane::openSelected()
{
    click();
    const BrowserState &state = m_services.state();
    const int appID = state.currentAppID;
    const int classID = state.currentClassID;
    const int codeID = state.currentCodeID;
    bool pageFilled = false;
    // A procedure or class another program deleted: the page has said so,
    // and its node leaves the tree.
    const auto showOnPage = [this](int id, const QString &kind) {
        if (!m_services.openOnPage(id, kind) && !pageItemExists(m_lib, kind + QString::number(id)))
            m_tree->removeNode(m_tree->selectedKey());
    };
    if (codeID >= 1) {
        showOnPage(codeID, QStringLiteral("c"));
        pageFilled = true;
    } else if (classID >= 1) {
        if (classID == 1) {
            datastore::showInfoMessage(m_lib.messages(), QStringLiteral("You cannot view or edit this class."),
                                       datastore::InfoTitle);
            return;
        }
        showOnPage(classID, QStringLiteral("f"));
        pageFilled = true;
    } else if (appID >= 1) {
        if (appID == 1) {
            datastore::showInfoMessage(m_lib.messages(),
                                       QStringLiteral("You cannot view or edit this application."),
                                       datastore::InfoTitle);
            return;
        }
        // An application another program deleted opens no editor.
        if (!itemStillStored(m_lib, OpenSelectedCode, 1, appID, datastore::InfoTitle, appNodeKey(appID), {m_tree})
                 .value_or(false))
            return;
        m_services.registry().open(
            {ApplicationWindow, QStringLiteral("Edit Application"), Modality::Modeless, appID, classID, codeID});
    }
    if (pageFilled)
        m_services.updateFavoriteTopic();
    m_services.adjustment();
}

bool ContentsPane::canEditLabel(const QTreeWidgetItem *item) const
{
    return item && !isPlaceholderKey(KeyedTree::keyOf(item)) && !isReservedName(item->text(0));
}

bool ContentsPane::afterLabelEdit(const QTreeWidgetItem *item, const QString &newText)
{
    if (!item || newText.isEmpty())
        return true;
    if (!text::isStorableName(newText)) {
        datastore::showCriticalMessage(m_lib.messages(), text::NameTooLongText, datastore::InfoTitle);
        return true;
    }
    const QString key = KeyedTree::keyOf(item);
    // An item that is gone leaves the tree once its label's editor has closed.
    const RenameOutcome outcome = renameItem(m_lib, m_services.state(), key, newText, m_tree);
    if (outcome != RenameOutcome::Renamed)
        return true;
    renamed();
    return false;
}

void ContentsPane::renamed()
{
    // The item on the page is known by its tag; when it is the one renamed,
    // its title, and the favorites pane's current topic with it, follow.
    BrowserState &state = m_services.state();
    QString tag;
    if (state.currentCodeID != 0)
        tag = QStringLiteral("c") + QString::number(state.currentCodeID);
    else if (state.currentClassID != 0)
        tag = QStringLiteral("f") + QString::number(state.currentClassID);
    const PageWindow *page = qobject_cast<PageWindow *>(m_services.registry().loaded(QStringLiteral("fPage")));
    if (tag.isEmpty() || !page || page->view()->tag() != tag)
        return;
    const QString title = state.currentCodeID != 0 ? datastore::getCodeNameByID(m_lib, state.currentCodeID)
                                                   : datastore::getClassNameByID(m_lib, state.currentClassID);
    if (title.isEmpty())
        return;
    state.currentTopic = title;
    m_services.updateFavoriteTopic();
}

bool ContentsPane::startLabelEdit()
{
    const auto selected = m_tree->selectedItems();
    QTreeWidgetItem *item = selected.isEmpty() ? nullptr : selected.first();
    if (!canEditLabel(item))
        return false;
    // Nodes are not editable by themselves, so no other way of starting an
    // edit bypasses the checks.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_tree->setCurrentItem(item);
    m_tree->editItem(item);
    return true;
}

void ContentsPane::renameSelected()
{
    const auto selected = m_tree->selectedItems();
    if (selected.isEmpty())
        return;
    if (isReservedName(selected.first()->text(0))) {
        datastore::showInfoMessage(m_lib.messages(), QStringLiteral("You cannot edit this name."),
                                   datastore::InfoTitle);
        return;
    }
    startLabelEdit();
}

bool ContentsPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter opens the node, like a double-click, and goes no further.
            // Enter in the label's editor reaches the tree too, once the
            // editor has taken it: it only ends the edit.
            if (!m_tree->isEditing())
                openSelected();
            return true;
        }
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
            startLabelEdit();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == m_tree->viewport()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        adjustButton();
        if (mouse->button() == Qt::RightButton) {
            if (QMenu *menu = m_menus.menu(QStringLiteral("mnuClassHide")))
                menu->popup(mouse->globalPosition().toPoint());
        }
    }
    return QObject::eventFilter(watched, event);
}

ContentsPane *contentsPaneOf(QWidget *contentsWindow)
{
    return contentsWindow ? contentsWindow->findChild<ContentsPane *>(QString(), Qt::FindDirectChildrenOnly)
                          : nullptr;
}

} // namespace larkspan::browser
