#pragma once

#include "datastore/arrayutil.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::browser {
class BrowserServices;
struct WindowRequest;
} // namespace larkspan::browser

namespace larkspan::editing {

class AuthorsQueue;

// `fAuthors`: the authors of one application, class or procedure. For a
// saved item every Save and Delete is written at once; for an item that is
// not saved yet the choices go into its editor's queue, which the editor
// links at the item's first save.
class AuthorsDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit AuthorsDialog(browser::BrowserServices &services, QWidget *parent = nullptr);

    // Takes the opener's item (owner kind, name, identifier, 0 when unsaved)
    // and queue, and shows that item's authors with the name frame idle.
    void prepare(const browser::WindowRequest &request);

    int ownerTypeID() const { return m_ownerTypeID; }
    int ownerID() const { return m_ownerID; }
    // authorIDs()[i] is the author of list entry i; {-1} when the list is empty.
    const datastore::LongArray &authorIDs() const { return m_authorIDs; }

    QLabel *lblName;
    QLineEdit *txtName;
    QLabel *lblAuthors;
    QListWidget *lstAuthors;
    QGroupBox *fraAuthor;
    QLabel *lblAuthorFName;
    QLineEdit *txtAuthorFName;
    QLabel *lblAuthorMName;
    QLineEdit *txtAuthorMName;
    QLabel *lblAuthorLName;
    QLineEdit *txtAuthorLName;
    QPushButton *cmdAdd;
    QPushButton *cmdEdit;
    QPushButton *cmdDelete;
    QPushButton *cmdSave;
    QPushButton *CmdExit;

    void cmdAdd_Click();
    void cmdEdit_Click();
    void cmdSave_Click();
    void cmdDelete_Click();

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    enum class Mode { Idle, Adding, Editing };

    datastore::Library &lib() const;
    void loadAuthors();
    void appendAuthorItem(int authorID, const QString &text);
    void removeEntry(int index);
    void startAuthorEdit(const QString &caption, Mode mode);
    void endAuthorEdit();
    int selectedIndex() const;
    // The queue of an unsaved item follows the list.
    void syncQueue();

    browser::BrowserServices &m_services;
    AuthorsQueue *m_queue = nullptr;
    int m_ownerTypeID = 0;
    int m_ownerID = 0;
    datastore::LongArray m_authorIDs = datastore::newLongArray();
    Mode m_mode = Mode::Idle;
    // The entry that Edit fixed; Save changes this one, whatever is selected by then.
    int m_editIndex = -1;
};

} // namespace larkspan::editing
