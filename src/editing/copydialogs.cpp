/*
 * Copies a stored class into an application, or a stored procedure into a class, through a pair of
 * trees: a source tree on the left and a receiving tree on the right. Both trees are built from
 * the browser's contents tree. One CopyDialog type serves both jobs, chosen by forClass, and the
 * two subclasses only set the object name. prepare must run before Copy is used: it fixes the
 * receiving application or class, fills both trees, and enables Copy only when there is a
 * receiving item. A copy first checks that the items still exist and that the languages match.
 * freeName then asks for a name that is not taken, the datastore copies the item, and the new node
 * is added to the receiving tree and to the contents tree. Remove deletes the selected receiving
 * item from the library and from both trees.
 */
#include "copydialogs.h"

#include "classeditor.h"
#include "editortree.h"
#include "forms/formwidgets.h"

#include "browser/browserservices.h"
#include "browser/helpviewer.h"
#include "browser/keyedtree.h"
#include "browser/nodekeys.h"
#include "browser/treenodes.h"
#include "browser/windowregistry.h"
#include "datastore/cascades.h"
#include "datastore/copies.h"
#include "datastore/items.h"
#include "datastore/lookups.h"
#include "datastore/msgutil.h"
#include "datastore/statements.h"
#include "text/namelimits.h"
#include "text/texttrim.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

namespace larkspan::editing {

namespace {

// The Copy buttons' codes.
constexpr int CopyIntoApplicationCode = 10001;
constexpr int CopyIntoClassCode = 10017;
// The language identifier that checkLanguageMatch treats as unknown, so the user decides instead
// of the copy being refused.
constexpr int UndefinedLanguage = 15;
// The page-class language: checkLanguageMatch and copyCodeAs let certain other script languages
// into it.
constexpr int AspLanguage = 6;

// The part of a key after its letter, up to the next letter.
int keyNumber(const QString &key, browser::KeyLetter letter)
{
    const browser::KeyPart part = browser::keyPart(key, letter);
    // A letter that is missing, or that has no number after it, gives 0, which callers take as no
    // item.
    return part.number.value_or(0);
}

// True when the key holds a part for the letter at all, whatever number follows it.
bool hasPart(const QString &key, browser::KeyLetter letter)
{
    return browser::keyPart(key, letter).present;
}

// The clash loop shared by both copies: the name the copy takes, or an
// empty text when the user gave none.
QString freeName(datastore::MessageService &messages, QString name, const std::function<bool(const QString &)> &taken,
                 const QString &question, const QString &title, const QString &prompt, const QString &tooLong)
{
    // Each name the user enters is tested again, so a second clash brings the question back
    // instead of being copied over.
    while (taken(name)) {
        // Answering No stops the copy; callers read the empty text as "nothing to do".
        if (datastore::askYesNo(messages, question, title) != datastore::MessageService::Yes)
            return {};
        const std::optional<QString> entered = messages.inputBox(prompt, title, QString());
        // A cancelled box, or one holding only blanks, also stops the copy rather than asking
        // again.
        if (!entered || text::trimAll(*entered).isEmpty())
            return {};
        // The length is counted in code points, not UTF-16 units, so a character outside the basic
        // plane counts once. A name that is too long ends the loop after the message and is not
        // asked for again.
        if (entered->toUcs4().size() > text::NameLength) {
            datastore::showInfoMessage(messages, tooLong, title);
            return {};
        }
        // The entered text is kept as typed, untrimmed, and is tested on the next pass.
        name = *entered;
    }
    return name;
}

} // namespace

// ---- module procedures -----------------------------------------------------------

void fillCopyTrees(const browser::KeyedTree &source, browser::KeyedTree &sourceSide,
                   browser::KeyedTree &receivingSide, const QString &receivingKey)
{
    // Only the source side is cleared, so nodes the caller already put on the receiving side stay
    // there as possible parents.
    sourceSide.clearNodes();
    // The iterator visits each parent before its children, which is why a child's parent key can
    // be found on its side by the time the child is added.
    for (QTreeWidgetItemIterator it(const_cast<browser::KeyedTree *>(&source)); *it; ++it) {
        const QString key = browser::KeyedTree::keyOf(*it);
        // The check on the next character stops a receiving key ending in 1 from taking the keys
        // of item 12. It only matches keys that end there or go on with a letter.
        const bool receiving = !receivingKey.isEmpty() && key.startsWith(receivingKey) &&
                               (key.size() == receivingKey.size() || !key.at(receivingKey.size()).isDigit());
        browser::KeyedTree &side = receiving ? receivingSide : sourceSide;
        const QTreeWidgetItem *parent = (*it)->parent();
        // A top-level node has no parent, so its parent key is empty and it is added as a root.
        const QString parentKey = parent ? browser::KeyedTree::keyOf(parent) : QString();
        // A receiving node whose parent stayed on the source side is a root
        // of the receiving tree, unless the opener put that parent there.
        side.addNode(side.contains(parentKey) ? parentKey : QString(), key, (*it)->text(0));
    }
}

bool checkLanguageMatch(datastore::Library &lib, int codeID, int classID)
{
    const int classLanguage = datastore::getLanguageIDByClassID(lib, classID);
    const int codeLanguage = datastore::getLanguageIDByCodeID(lib, codeID);
    // Matching identifiers pass without a question, even when both are the undefined language.
    if (classLanguage == codeLanguage)
        return true;
    // A procedure of undefined language is let through only if the user answers Yes.
    if (codeLanguage == UndefinedLanguage)
        return datastore::askYesNo(lib.messages(),
                                   QStringLiteral("The language of the source class is undefined. ") + datastore::CrLf +
                                       datastore::CrLf +
                                       QStringLiteral("Are you sure the language of the source class is the same as "
                                                      "the receiving class?"),
                                   datastore::QuestionTitle) == datastore::MessageService::Yes;
    // Any other mismatch is refused, except procedures of language 7 or 8 going into a class of
    // AspLanguage.
    return classLanguage == AspLanguage && (codeLanguage == 7 || codeLanguage == 8);
}

int copyClassAs(datastore::Library &lib, int appID, int classID, const QString &appName)
{
    // The source class's own name is tried first, against the classes already in the receiving
    // application.
    const QString first = datastore::getClassNameByID(lib, classID);
    const QString title = QStringLiteral("Add Class");
    const QString name = freeName(
        lib.messages(), first, [&](const QString &n) { return datastore::classExistsInApp(lib, appID, n); },
        QStringLiteral("A class named '") + first + QStringLiteral("' already exists in the current application '") +
            appName + QStringLiteral("'.") + datastore::CrLf + datastore::CrLf +
            QStringLiteral("Would you like to give a new class name?") + datastore::CrLf + datastore::CrLf +
            QStringLiteral("Click Yes to enter a new class name.  Click No to stop the current action."),
        title, QStringLiteral("Please enter new class name."),
        QStringLiteral("The class name cannot be longer than 255 characters."));
    // The user stopped or gave no usable name; 0 tells the caller that nothing was copied.
    if (name.isEmpty())
        return 0;
    // The class with its procedures, keywords and dates: all or nothing.
    return datastore::copyClassWithCodes(lib, appID, classID, name);
}

int copyCodeAs(datastore::Library &lib, int classID, int codeID, const QString &className)
{
    // The procedure's own name is tried first, against the procedures already in the receiving
    // class.
    const QString first = datastore::getCodeNameByID(lib, codeID);
    const QString title = QStringLiteral("Add Code");
    const QString name = freeName(
        lib.messages(), first, [&](const QString &n) { return datastore::codeExistsInClass(lib, classID, n); },
        QStringLiteral("A procedure named '") + first +
            QStringLiteral("' already exists in the current class/module '") + className + QStringLiteral("'.") +
            datastore::CrLf + datastore::CrLf + QStringLiteral("Would you like to copy it using a new name?"),
        title, QStringLiteral("Please enter a new procedure name."),
        QStringLiteral("The procedure name cannot be longer than 255 characters."));
    if (name.isEmpty())
        return 0;
    // The source language is read before the copy, from the source procedure.
    const int sourceLanguage = datastore::getLanguageIDByCodeID(lib, codeID);
    const int newID = datastore::copyCode(lib, classID, codeID, name);
    // A script copied into a page keeps its language as the page's own
    // script language, so searches by language find it.
    const int classLanguage = datastore::getLanguageIDByClassID(lib, classID);
    // The extra language row is written only when the copy succeeded.
    if (newID != 0 && (classLanguage == AspLanguage || classLanguage == 9) && (sourceLanguage == 7 || sourceLanguage == 8))
        datastore::insertCodeLanguage(lib, newID, sourceLanguage);
    // 0 when the user stopped or the copy wrote nothing.
    return newID;
}

int getSelectedAppID(const QString &key)
{
    // Only a key with a class part yields its application number; a key for an application alone
    // gives 0.
    return hasPart(key, browser::KeyLetter::Class) ? keyNumber(key, browser::KeyLetter::App) : 0;
}

// ---- the dialogs -----------------------------------------------------------------

CopyDialog::CopyDialog(browser::BrowserServices &services, bool forClass, QWidget *parent)
    : QDialog(parent, Qt::Window), m_services(services), m_forClass(forClass),
      m_title(forClass ? QStringLiteral("Add Class") : QStringLiteral("Add Code"))
{
    // The dialog is not modal, so the other windows stay usable while it is open.
    setModal(false);
    setWindowTitle(forClass ? QStringLiteral("Add Class") : QStringLiteral("Add Procedure"));
    // The widget names depend on the mode, so each of the two dialogs keeps names of its own.
    sourceTree = forms::namedWidget<browser::KeyedTree>(this, forClass ? QStringLiteral("trVwNewClass")
                                                                : QStringLiteral("trVwNewCode"));
    receivingTree = forms::namedWidget<browser::KeyedTree>(this, forClass ? QStringLiteral("trVwExistClass")
                                                                   : QStringLiteral("trVwExistCode"));
    sourceLabel = forms::namedLabel(this, forClass ? QStringLiteral("lblClass") : QStringLiteral("lblCode"),
                             QStringLiteral("&Source Classes:"), sourceTree);
    receivingLabel = forms::namedLabel(this, forClass ? QStringLiteral("lblExistClass") : QStringLiteral("lblExistCode"),
                                forClass ? QStringLiteral("&Destination Application:")
                                         : QStringLiteral("&Destination Class:"),
                                receivingTree);
    cmdCopy = forms::namedButton(this, QStringLiteral("cmdCopy"), QStringLiteral("&Copy ->"));
    cmdRemove = forms::namedButton(this, QStringLiteral("cmdRemove"), QStringLiteral("&Remove"));
    CmdExit = forms::namedButton(this, QStringLiteral("CmdExit"), QStringLiteral("E&xit"));
    for (browser::KeyedTree *tree : {sourceTree, receivingTree})
        tree->setHeaderHidden(true);
    if (forClass) {
        sourceTree->setToolTip(QStringLiteral(
            "Select a class or a procedure to be copied to an applicaton or a class, respectively"));
        receivingTree->setToolTip(
            QStringLiteral("Select an application or a class to receive a class or a procedure, respectively"));
        cmdCopy->setToolTip(QStringLiteral(
            "Click me to copy a class or a procedure from left to an application or a class on the right"));
        cmdRemove->setToolTip(QStringLiteral("Click me to remove a class or a procedure from the receiving application"));
    } else {
        sourceTree->setToolTip(QStringLiteral("Select a procedure/code unit to be copied to the receiving class"));
        receivingTree->setToolTip(QStringLiteral("The class shown here will receive a procedure selected on left"));
        cmdCopy->setToolTip(QStringLiteral("Click me to copy a procedure from the left to the class shown on the right"));
        cmdRemove->setToolTip(QStringLiteral("click me to remove a procedure from the receiving class shown above"));
    }
    CmdExit->setToolTip(QStringLiteral("Click me to exit this form"));

    // Three columns: the source tree, the Copy button between the trees, and the receiving tree.
    // Only the two tree columns and the tree row stretch when the window is resized.
    auto *grid = new QGridLayout(this);
    grid->addWidget(sourceLabel, 0, 0);
    grid->addWidget(receivingLabel, 0, 2);
    grid->addWidget(sourceTree, 1, 0);
    grid->addWidget(cmdCopy, 1, 1, Qt::AlignVCenter);
    grid->addWidget(receivingTree, 1, 2);
    grid->addWidget(CmdExit, 2, 0, Qt::AlignHCenter);
    grid->addWidget(cmdRemove, 2, 2, Qt::AlignHCenter);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(1, 1);
    resize(560, 380);

    connect(cmdCopy, &QPushButton::clicked, this, &CopyDialog::cmdCopy_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &CopyDialog::cmdRemove_Click);
    connect(CmdExit, &QPushButton::clicked, this, &QWidget::close);
    // Both trees load children lazily, through expanded, when a node is opened.
    for (browser::KeyedTree *tree : {sourceTree, receivingTree}) {
        connect(tree, &QTreeWidget::itemExpanded, this,
                [this, tree](QTreeWidgetItem *item) { expanded(tree, browser::KeyedTree::keyOf(item)); });
    }
    // The help topic follows the mode.
    browser::installHelpKey(*this, services.library(),
                            forClass ? QStringLiteral("UseReuseAddClass") : QStringLiteral("UseReuseAddCode"));
}

void CopyDialog::prepare(const browser::WindowRequest &request)
{
    m_appID = request.appID;
    // Copying a class targets the application alone, so any class in the request is ignored.
    m_classID = m_forClass ? 0 : request.classID;
    if (!m_forClass && m_classID != 0 && m_appID == 0)
        m_appID = datastore::getAppIDByClassID(m_services.library(), m_classID);
    datastore::Library &lib = m_services.library();
    m_receivingName = request.values.value(QStringLiteral("receivingName")).toString();
    // The request's name is used when it has one; otherwise the name is read from the library.
    if (m_receivingName.isEmpty())
        m_receivingName = m_forClass ? datastore::getAppNameByID(lib, m_appID) : datastore::getClassNameByID(lib, m_classID);

    // The receiving tree is cleared here because fillCopyTrees clears only the source side.
    receivingTree->clearNodes();
    sourceTree->clearNodes();
    // Class mode needs an application, and procedure mode needs a class. Without one, Copy stays
    // disabled and both trees stay empty.
    const bool target = m_forClass ? m_appID > 0 : m_classID != 0;
    cmdCopy->setEnabled(target);
    if (!target)
        return;
    const QString appKey = browser::appNodeKey(m_appID);
    QString receivingKey = appKey;
    if (!m_forClass) {
        receivingKey = browser::classNodeKey(m_appID, m_classID);
        // The application node goes in first, so that the receiving class, added by fillCopyTrees
        // or below, has a parent to hang under.
        receivingTree->addNode(QString(), appKey, datastore::getAppNameByID(lib, m_appID));
    }
    if (const browser::KeyedTree *contents = m_services.contentsTree())
        fillCopyTrees(*contents, *sourceTree, *receivingTree, receivingKey);
    // The receiving item is there even when the contents tree never showed it.
    if (!receivingTree->contains(receivingKey))
        receivingTree->addNode(m_forClass ? QString() : appKey, receivingKey,
                               m_forClass ? datastore::getAppNameByID(lib, m_appID) : m_receivingName);
    // The receiving item and its parent are opened so the user sees where copies land.
    if (QTreeWidgetItem *item = receivingTree->node(receivingKey)) {
        receivingTree->expandItem(item);
        if (QTreeWidgetItem *parent = item->parent())
            receivingTree->expandItem(parent);
    }
}

void CopyDialog::expanded(browser::KeyedTree *tree, const QString &key)
{
    // Only a node whose first child is a placeholder is loaded, so opening an already loaded node
    // again does nothing.
    const QString child = tree->firstChildKey(key);
    if (!browser::isPlaceholderKey(child))
        return;
    // The loading goes through m_expander, which the dialog keeps between calls.
    browser::expandTreeNode(m_services.library(), *tree, m_expander, key, child);
}

void CopyDialog::info(const QString &text)
{
    datastore::showInfoMessage(m_services.library().messages(), text, m_title);
}

void CopyDialog::cmdCopy_Click()
{
    // Class mode can copy either a class or a procedure; procedure mode always copies into the
    // fixed class.
    if (m_forClass)
        copyIntoApplication();
    else
        copyIntoClass();
}

void CopyDialog::copyIntoApplication()
{
    const QString key = sourceTree->selectedKey();
    if (key.isEmpty() || browser::isPlaceholderKey(key))
        return;
    // Focus moves to the receiving tree before any check, so the user is already there to pick a
    // target.
    receivingTree->setFocus();
    const bool isClass = hasPart(key, browser::KeyLetter::Class);
    const bool isCode = hasPart(key, browser::KeyLetter::Code);
    // A class key without a procedure part means the whole class is copied into the receiving
    // application.
    if (isClass && !isCode) {
        copySelectedClass(keyNumber(key, browser::KeyLetter::Class), key);
        return;
    }
    // A key with no class part, such as an application, cannot be copied.
    if (!isClass) {
        info(QStringLiteral("Please select a class."));
        return;
    }
    const QString target = receivingTree->selectedKey();
    // The target must be a class node: not an application, not a procedure, and not a placeholder.
    if (target.isEmpty() || browser::isPlaceholderKey(target) || hasPart(target, browser::KeyLetter::Code) ||
        !hasPart(target, browser::KeyLetter::Class)) {
        info(QStringLiteral("You are copying a procedure, but did not select a receiving class.") + datastore::CrLf +
             QStringLiteral("Please select a class/module in the 'Receiving Application' tree view box."));
        return;
    }
    const int codeID = keyNumber(key, browser::KeyLetter::Code);
    const int classID = keyNumber(target, browser::KeyLetter::Class);
    // The receiving application and class are checked before the source procedure. The first check
    // that finds an item gone stops the copy.
    if (!receivingStored(classID) || !stillStored(CodeOwner, codeID, key))
        return;
    if (!checkLanguageMatch(m_services.library(), codeID, classID)) {
        info(QStringLiteral("The language of the code unit is different from that of the receiving class, so it can "
                            "not be copied."));
        return;
    }
    // The receiving node's text stands for the class name in the clash message.
    copySelectedCode(classID, codeID, receivingTree->selectedText(), key);
}

void CopyDialog::copyIntoClass()
{
    // Focus moves first, as in class mode, even when nothing is then copied.
    receivingTree->setFocus();
    const QString key = sourceTree->selectedKey();
    if (key.isEmpty() || browser::isPlaceholderKey(key))
        return;
    if (!hasPart(key, browser::KeyLetter::Code)) {
        info(QStringLiteral("Please select a procedure."));
        return;
    }
    const int codeID = keyNumber(key, browser::KeyLetter::Code);
    // Here the receiving class is the one prepare fixed, not a selection.
    if (!receivingStored(m_classID) || !stillStored(CodeOwner, codeID, key))
        return;
    if (!checkLanguageMatch(m_services.library(), codeID, m_classID)) {
        info(QStringLiteral("The language of the code unit is different from that of the receiving class, so it can "
                            "not be copied."));
        return;
    }
    copySelectedCode(m_classID, codeID, m_receivingName, key);
}

bool CopyDialog::stillStored(int ownerType, int id, const QString &key)
{
    datastore::Library &lib = m_services.library();
    // itemStillStored gives no value, true, or false. Only false, meaning the item is gone, goes
    // on to the check on the receiving node below.
    const auto stored =
        browser::itemStillStored(lib, m_forClass ? CopyIntoApplicationCode : CopyIntoClassCode, ownerType, id,
                                 m_title, key, {sourceTree, receivingTree, m_services.contentsTree()});
    // No value counts as not stored; true passes.
    if (!stored || *stored)
        return stored.value_or(false);
    // Nothing can be copied into a receiving item that is gone.
    if (!receivingTree->contains(receivingKey()))
        cmdCopy->setEnabled(false);
    return false;
}

bool CopyDialog::receivingStored(int classID)
{
    // The application is checked first, and a class identifier of 0 skips the class check when a
    // whole class is copied.
    return stillStored(ApplicationOwner, m_appID, browser::appNodeKey(m_appID)) &&
           (classID == 0 || stillStored(ClassOwner, classID, browser::classNodeKey(m_appID, classID)));
}

QString CopyDialog::receivingKey() const
{
    return m_forClass ? browser::appNodeKey(m_appID) : browser::classNodeKey(m_appID, m_classID);
}

void CopyDialog::copySelectedClass(int sourceClassID, const QString &sourceKey)
{
    datastore::Library &lib = m_services.library();
    // Both items are checked before the user is asked for a name.
    if (!receivingStored(0) || !stillStored(ClassOwner, sourceClassID, sourceKey))
        return;
    const int newID = copyClassAs(lib, m_appID, sourceClassID, m_receivingName);
    // Zero or less means the user stopped or the copy wrote nothing. The checks are run again only
    // so that an item that vanished meanwhile is reported; their result is not used.
    if (newID <= 0) {
        // The copy writes nothing for an item gone while its name was asked
        // for; whichever it is, it is said.
        (void)(receivingStored(0) && stillStored(ClassOwner, sourceClassID, sourceKey));
        return;
    }
    // The receiving tree gets the new class only when it shows the application.
    if (receivingTree->contains(browser::appNodeKey(m_appID)))
        browser::addNewClassNode(lib, *receivingTree, m_appID, newID);
    if (browser::KeyedTree *contents = m_services.contentsTree())
        placeClassNode(lib, *contents, m_appID, newID);
}

void CopyDialog::copySelectedCode(int classID, int codeID, const QString &className, const QString &sourceKey)
{
    datastore::Library &lib = m_services.library();
    const int newID = copyCodeAs(lib, classID, codeID, className);
    if (newID <= 0) {
        // As for a class: an item gone meanwhile is said.
        (void)(receivingStored(classID) && stillStored(CodeOwner, codeID, sourceKey));
        return;
    }
    // The application is read from the library for the receiving class, not taken from m_appID.
    const int appID = datastore::getAppIDByClassID(lib, classID);
    const QString name = datastore::getCodeNameByID(lib, newID);
    const QString classKey = browser::classNodeKey(appID, classID);
    // The node is added only when the class's children are already loaded. Otherwise its
    // placeholder will load the new procedure when the class is opened.
    if (receivingTree->contains(classKey) && !browser::isPlaceholderKey(receivingTree->firstChildKey(classKey)))
        browser::addNamedCodeNode(lib, *receivingTree, appID, classID, newID, name);
    if (browser::KeyedTree *contents = m_services.contentsTree())
        placeCodeNode(lib, *contents, appID, classID, newID, name);
    // The copy gave the class text the procedure's marker: an open editor of
    // the class and the page show the text as stored now, so that nothing
    // writes the older text back over it.
    if (auto *editor = qobject_cast<ClassEditor *>(m_services.registry().loaded(ClassEditorName));
        editor && editor->recordID() == classID)
        editor->showWhatIsStored();
    // The page is shown again only when it displays this class, tagged "f" with the class
    // identifier.
    if (m_services.pageTag() == QStringLiteral("f") + QString::number(classID))
        m_services.openOnPage(classID, QStringLiteral("f"));
}

void CopyDialog::cmdRemove_Click()
{
    const QString key = receivingTree->selectedKey();
    if (key.isEmpty() || browser::isPlaceholderKey(key))
        return;
    datastore::Library &lib = m_services.library();
    // One delete for each level of node; deleteSelectedItem picks the one that fits the selected
    // key.
    const browser::ItemDeletes deletes{[&lib](int id) { return datastore::deleteCode(lib, id); },
                                       [&lib](int id) { return datastore::deleteClass(lib, id); },
                                       [&lib](int id) { return datastore::deleteApplication(lib, id); }};
    // The callback runs after a delete, to bring the index, favourites and page up to date.
    browser::deleteSelectedItem(lib, m_services.state(), *receivingTree, deletes, [this, &lib] {
        m_services.refreshIndex();
        m_services.refreshFavorites();
        // The page shows nothing that is gone.
        if (!browser::pageItemExists(lib, m_services.pageTag()))
            m_services.clearPage();
    });
    // A key still in the tree means nothing was deleted, declined or failed, so the trees are left
    // as they are.
    if (receivingTree->contains(key))
        return;
    // Gone from the library: gone from the contents tree too, and nothing
    // can be copied into a receiving item that no longer exists.
    if (browser::KeyedTree *contents = m_services.contentsTree())
        removeNode(*contents, key);
    // Deleting the receiving item, or an item above it, leaves nothing to copy into.
    if (!receivingTree->contains(receivingKey()))
        cmdCopy->setEnabled(false);
}

AddClassDialog::AddClassDialog(browser::BrowserServices &services, QWidget *parent) : CopyDialog(services, true, parent)
{
    // The object name is how the window registry knows this dialog.
    setObjectName(AddClassDialogName);
}

AddCodeDialog::AddCodeDialog(browser::BrowserServices &services, QWidget *parent) : CopyDialog(services, false, parent)
{
    // The object name is how the window registry knows this dialog.
    setObjectName(AddCodeDialogName);
}

} // namespace larkspan::editing
