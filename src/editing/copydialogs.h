#pragma once

#include "browser/treeloading.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::browser {
class BrowserServices;
class KeyedTree;
struct WindowRequest;
}

namespace larkspan::editing {

inline const QString AddClassDialogName = QStringLiteral("fAddClass");
inline const QString AddCodeDialogName = QStringLiteral("fAddCode");

// Splits the nodes the source tree has loaded between two trees: the
// receiving side gets the node of receivingKey with its placeholder and
// everything under it (a2 holds a2f3 but never a20), the source side every
// other node. Keys and texts are kept; nothing is read from the library.
void fillCopyTrees(const browser::KeyedTree &source, browser::KeyedTree &sourceSide,
                   browser::KeyedTree &receivingSide, const QString &receivingKey);

// Whether a procedure may be copied into a class: the same language, a
// source of the undefined language (15) when the user says so, or a script
// (7, 8) into an ASP page (6).
bool checkLanguageMatch(datastore::Library &lib, int codeID, int classID);

// The copies under a free name. When the source's name is taken in the
// receiving item the user is asked for another one until a free one is
// given; No, Cancel, an empty (or all-blank) name or one over 255
// characters write nothing and answer 0. The new item's identifier otherwise.
int copyClassAs(datastore::Library &lib, int appID, int classID, const QString &appName);
int copyCodeAs(datastore::Library &lib, int classID, int codeID, const QString &className);

// The application in a node key: the digits between "a" and "f"; 0 when
// the key names no class.
int getSelectedAppID(const QString &key);

// The two copy dialogs: the library's loaded items on the left, the
// receiving application (fAddClass) or class (fAddCode) on the right.
class CopyDialog : public QDialog
{
    Q_OBJECT

public:
    // Takes the opener's target: the application (and class) and the name
    // of the receiving item, and builds both trees around it.
    void prepare(const browser::WindowRequest &request);

    browser::KeyedTree *sourceTree;
    browser::KeyedTree *receivingTree;
    QLabel *sourceLabel;
    QLabel *receivingLabel;
    QPushButton *cmdCopy;
    QPushButton *cmdRemove;
    QPushButton *CmdExit;

    const QString &receivingName() const { return m_receivingName; }
    int appID() const { return m_appID; }
    int classID() const { return m_classID; }

    void cmdCopy_Click();
    void cmdRemove_Click();

protected:
    CopyDialog(browser::BrowserServices &services, bool forClass, QWidget *parent);

private:
    void copyIntoApplication();
    void copyIntoClass();
    void copySelectedClass(int sourceClassID, const QString &sourceKey);
    void copySelectedCode(int classID, int codeID, const QString &className, const QString &sourceKey);
    void info(const QString &text);
    // The item of that kind, whose node is key, is still stored. One that
    // another program deleted while the dialog was open is said to be gone
    // and its node leaves both trees and the contents tree; false then, and
    // after a reported failure.
    bool stillStored(int ownerType, int id, const QString &key);
    // The receiving application, and the receiving class when classID is
    // not 0, are still stored (stillStored).
    bool receivingStored(int classID);
    QString receivingKey() const;
    void expanded(browser::KeyedTree *tree, const QString &key);

    browser::BrowserServices &m_services;
    bool m_forClass;
    QString m_title;
    QString m_receivingName;
    int m_appID = 0;
    int m_classID = 0;
    browser::BranchExpander m_expander;
};

// `fAddClass`: copies a class with its procedures into the receiving
// application, or a procedure into one of its classes.
class AddClassDialog final : public CopyDialog
{
    Q_OBJECT

public:
    AddClassDialog(browser::BrowserServices &services, QWidget *parent = nullptr);
};

// `fAddCode`: copies a procedure into the receiving class.
class AddCodeDialog final : public CopyDialog
{
    Q_OBJECT

public:
    AddCodeDialog(browser::BrowserServices &services, QWidget *parent = nullptr);
};

} // namespace larkspan::editing
