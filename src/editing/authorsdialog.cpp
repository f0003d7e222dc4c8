/*
 * Defines the dialog that lists one owner's authors and adds, edits or deletes them; the owner is
 * an item whose type comes from ownerTypeID. prepare reads the request. loadAuthors then fills the
 * list from the library for a stored owner, or from the request's queue for an unsaved owner (ID
 * below 1). m_authorIDs runs parallel to the list rows, index for index, and syncQueue copies it
 * back into the queue for unsaved owners. Add and Edit open the name frame. Save checks that the
 * owner is still stored, writes inside a WriteUnit and returns the frame to idle.
 */
#include "authorsdialog.h"

#include "forms/formwidgets.h"
#include "handbacks.h"

#include "browser/browserservices.h"
#include "browser/helpviewer.h"
#include "browser/windowregistry.h"
#include "datastore/authorsdates.h"
#include "datastore/browsequeries.h"
#include "datastore/library.h"
#include "datastore/msgutil.h"
#include "datastore/writeunit.h"
#include "text/namelimits.h"
#include "text/ownertype.h"
#include "text/texttrim.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace larkspan::editing {

namespace {

// Code under which failures of the author save are reported.
constexpr int SaveCode = 10094;

const QString HelpAnchor = QStringLiteral("UseDocEdit");
// Frame caption set at construction and again by prepare after endAuthorEdit; endAuthorEdit on its
// own sets "Author".
const QString IdleCaption = QStringLiteral("Add/Edit Author");

// Entries read from the library: first, middle and last name, each followed
// by a blank but the last (two blanks when there is no middle name).
QString loadedEntry(const QString &first, const QString &middle, const QString &last)
{
    return first + QLatin1Char(' ') + middle + QLatin1Char(' ') + last;
}

// Entries added or edited here: no room for a missing middle name.
QString typedEntry(const QString &first, const QString &middle, const QString &last)
{
    // Example: "Ann", "", "Lee" gives "Ann Lee", while a middle name "B" gives "Ann B Lee".
    return middle.isEmpty() ? first + QLatin1Char(' ') + last : loadedEntry(first, middle, last);
}

} // namespace

AuthorsDialog::AuthorsDialog(browser::BrowserServices &services, QWidget *parent)
    : QDialog(parent), m_services(services)
{
    setObjectName(AuthorsWindowName);
    txtName = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtName"));
    // The owner's name is shown for reference and is never edited here.
    txtName->setReadOnly(true);
    lblName = forms::namedLabel(this, QStringLiteral("lblName"), QStringLiteral("&Name:"), txtName);
    lstAuthors = forms::namedWidget<QListWidget>(this, QStringLiteral("lstAuthors"));
    lblAuthors = forms::namedLabel(this, QStringLiteral("lblAuthors"), QStringLiteral("Current A&uthor(s):"), lstAuthors);

    // The frame holds the three name boxes and stays disabled until Add or Edit.
    fraAuthor = new QGroupBox(IdleCaption, this);
    fraAuthor->setObjectName(QStringLiteral("fraAuthor"));
    txtAuthorFName = forms::namedWidget<QLineEdit>(fraAuthor, QStringLiteral("txtAuthorFName"));
    txtAuthorMName = forms::namedWidget<QLineEdit>(fraAuthor, QStringLiteral("txtAuthorMName"));
    txtAuthorLName = forms::namedWidget<QLineEdit>(fraAuthor, QStringLiteral("txtAuthorLName"));
    lblAuthorFName = forms::namedLabel(fraAuthor, QStringLiteral("lblAuthorFName"), QStringLiteral("&First Name:"),
                                txtAuthorFName);
    lblAuthorMName = forms::namedLabel(fraAuthor, QStringLiteral("lblAuthorMName"), QStringLiteral("&Middle Name:"),
                                txtAuthorMName);
    lblAuthorLName = forms::namedLabel(fraAuthor, QStringLiteral("lblAuthorLName"), QStringLiteral("&Last Name:"),
                                txtAuthorLName);
    auto *names = new QGridLayout(fraAuthor);
    names->addWidget(lblAuthorFName, 0, 0);
    names->addWidget(txtAuthorFName, 0, 1);
    names->addWidget(lblAuthorMName, 1, 0);
    names->addWidget(txtAuthorMName, 1, 1);
    names->addWidget(lblAuthorLName, 2, 0);
    names->addWidget(txtAuthorLName, 2, 1);
    names->setColumnStretch(1, 1);

    cmdAdd = forms::namedButton(this, QStringLiteral("cmdAdd"), QStringLiteral("&Add"));
    cmdEdit = forms::namedButton(this, QStringLiteral("cmdEdit"), QStringLiteral("&Edit"));
    cmdDelete = forms::namedButton(this, QStringLiteral("cmdDelete"), QStringLiteral("&Delete"));
    cmdSave = forms::namedButton(this, QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    CmdExit = forms::namedButton(this, QStringLiteral("CmdExit"), QStringLiteral("E&xit"));

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdEdit);
    buttons->addWidget(cmdDelete);
    buttons->addStretch(1);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(txtName, 0, 1);
    grid->addWidget(lblAuthors, 1, 0, 1, 2);
    grid->addWidget(lstAuthors, 2, 0, 1, 2);
    grid->addLayout(buttons, 2, 2);
    grid->addWidget(fraAuthor, 3, 0, 1, 2);
    auto *saveExit = new QVBoxLayout;
    saveExit->addWidget(cmdSave);
    saveExit->addStretch(1);
    saveExit->addWidget(CmdExit);
    grid->addLayout(saveExit, 3, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    resize(420, 380);

    connect(cmdAdd, &QPushButton::clicked, this, &AuthorsDialog::cmdAdd_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &AuthorsDialog::cmdEdit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &AuthorsDialog::cmdDelete_Click);
    connect(cmdSave, &QPushButton::clicked, this, &AuthorsDialog::cmdSave_Click);
    connect(CmdExit, &QPushButton::clicked, this, &QDialog::reject);
    browser::installHelpKey(*this, services.library(), HelpAnchor);
    // Called last because it disables cmdSave, which must already exist. The frame and Save
    // therefore start disabled.
    endAuthorEdit();
}

datastore::Library &AuthorsDialog::lib() const
{
    return m_services.library();
}

void AuthorsDialog::prepare(const browser::WindowRequest &request)
{
    // The dialog is reset in full for each request, so one instance can serve several owners in
    // turn.
    m_queue = authorsQueueOf(request);
    m_ownerTypeID = request.values.value(QStringLiteral("ownerTypeID")).toInt();
    const QString typeName = text::getOwnerTypeName(m_ownerTypeID);
    setWindowTitle(typeName + QStringLiteral(" Author(s)"));
    lblName->setText(typeName + QStringLiteral(":"));
    txtName->setText(request.values.value(QStringLiteral("ownerName")).toString());
    // A negative owner ID is clamped to 0 and so counts as an unsaved owner.
    m_ownerID = qMax(0, request.values.value(QStringLiteral("ownerID")).toInt());
    for (QLineEdit *box : {txtAuthorFName, txtAuthorMName, txtAuthorLName})
        box->clear();
    endAuthorEdit();
    fraAuthor->setTitle(IdleCaption);
    loadAuthors();
}

void AuthorsDialog::loadAuthors()
{
    // The ID array is replaced before the list is refilled, which keeps the two aligned from row
    // 0.
    m_authorIDs = datastore::newLongArray();
    lstAuthors->clear();
    // For a stored owner the library's rows are used, and the queue is neither read nor written.
    if (m_ownerID > 0) {
        if (const auto rs = datastore::openOwnerAuthors(lib(), m_ownerID, m_ownerTypeID)) {
            for (int r = 0; r < rs->rowCount(); ++r)
                appendAuthorItem(static_cast<int>(rs->integer(r, u"authorID")),
                                 loadedEntry(rs->text(r, u"authorFName"), rs->text(r, u"authorMName"),
                                             rs->text(r, u"authorLName")));
        }
        return;
    }
    // An unsaved item: the authors chosen for it so far.
    if (!m_queue)
        return;
    // IDs of 0 or less are skipped, as are IDs whose author row is gone. The syncQueue below then
    // stores back only the IDs that loaded.
    for (const qint32 authorID : m_queue->authorIDs()) {
        if (authorID <= 0)
            continue;
        const auto rs = datastore::openAuthor(lib(), authorID);
        if (rs && !rs->isEmpty())
            appendAuthorItem(authorID, loadedEntry(rs->text(0, u"authorFName"), rs->text(0, u"authorMName"),
                                                   rs->text(0, u"authorLName")));
    }
    syncQueue();
}

void AuthorsDialog::appendAuthorItem(int authorID, const QString &text)
{
    // The ID and the row are appended together, so list row n always matches m_authorIDs[n].
    datastore::addToLongArray(m_authorIDs, authorID);
    lstAuthors->addItem(text);
}

// Removes row and ID together and keeps m_editIndex on the same entry. Example: while row 3 is
// edited, removing row 1 moves the edit to row 2, and removing row 3 ends the edit.
void AuthorsDialog::removeEntry(int index)
{
    delete lstAuthors->takeItem(index);
    m_authorIDs.removeAt(index);
    // An emptied array is replaced with a fresh one from newLongArray.
    if (m_authorIDs.isEmpty())
        m_authorIDs = datastore::newLongArray();
    if (m_mode == Mode::Editing) {
        if (m_editIndex == index)
            endAuthorEdit();   // the entry being edited is gone
        else if (m_editIndex > index)
            --m_editIndex;
    }
}

void AuthorsDialog::syncQueue()
{
    // Only unsaved owners keep their authors in the queue; for stored owners every change is
    // written to the library directly.
    if (m_ownerID < 1 && m_queue)
        m_queue->setAuthorIDs(m_authorIDs);
}

int AuthorsDialog::selectedIndex() const
{
    const QListWidgetItem *item = lstAuthors->currentItem();
    // Answers -1 unless a row is both current and selected, so a current row that has been
    // deselected does not count.
    return item && item->isSelected() ? lstAuthors->row(item) : -1;
}

void AuthorsDialog::startAuthorEdit(const QString &caption, Mode mode)
{
    // m_editIndex is left as it is; each caller sets it.
    m_mode = mode;
    fraAuthor->setEnabled(true);
    fraAuthor->setTitle(caption);
    cmdSave->setEnabled(true);
    txtAuthorFName->setFocus();
}

void AuthorsDialog::endAuthorEdit()
{
    m_mode = Mode::Idle;
    m_editIndex = -1;
    fraAuthor->setEnabled(false);
    fraAuthor->setTitle(QStringLiteral("Author"));
    // Save acts only on an entry being added or edited.
    cmdSave->setEnabled(false);
}

void AuthorsDialog::cmdAdd_Click()
{
    for (QLineEdit *box : {txtAuthorFName, txtAuthorMName, txtAuthorLName})
        box->clear();
    // Cleared so that Save adds an entry and replaces no row.
    m_editIndex = -1;
    startAuthorEdit(QStringLiteral("Add author's name"), Mode::Adding);
}

void AuthorsDialog::cmdEdit_Click()
{
    const int index = selectedIndex();
    if (index < 0) {
        datastore::showInfoMessage(lib().messages(),
                                   QStringLiteral("Please select an author's name in Author ListBox, then click Edit "
                                                  "button."),
                                   datastore::InfoTitle);
        return;
    }
    for (QLineEdit *box : {txtAuthorFName, txtAuthorMName, txtAuthorLName})
        box->clear();
    startAuthorEdit(QStringLiteral("Edit author's name"), Mode::Editing);
    // Set after startAuthorEdit because that call leaves the index alone.
    m_editIndex = index;
    // The boxes are filled from the library row, not parsed from the list text.
    if (const auto rs = datastore::openAuthor(lib(), m_authorIDs.at(index)); rs && !rs->isEmpty()) {
        txtAuthorFName->setText(rs->text(0, u"authorFName"));
        txtAuthorMName->setText(rs->text(0, u"authorMName"));
        txtAuthorLName->setText(rs->text(0, u"authorLName"));
    }
}

void AuthorsDialog::cmdSave_Click()
{
    // Save does nothing unless Add or Edit opened the frame.
    if (m_mode == Mode::Idle)
        return;
    const QString first = text::trimAll(txtAuthorFName->text());
    const QString middle = text::trimAll(txtAuthorMName->text());
    const QString last = text::trimAll(txtAuthorLName->text());
    datastore::MessageService &messages = lib().messages();
    if (first.isEmpty() || last.isEmpty()) {
        // All three boxes blank: return silently and keep the frame open.
        if (first.isEmpty() && middle.isEmpty() && last.isEmpty())
            return;
        if (!first.isEmpty()) {
            datastore::showExclamationMessage(
                messages, QStringLiteral("You entered author's first name, but did not enter a last name."),
                datastore::InfoTitle);
            txtAuthorLName->setFocus();
        } else {
            datastore::showExclamationMessage(
                messages, QStringLiteral("You entered author's last name, but did not enter a first name."),
                datastore::InfoTitle);
            txtAuthorFName->setFocus();
        }
        return;
    }
    for (const auto &[name, box] : {std::pair{first, txtAuthorFName}, std::pair{middle, txtAuthorMName},
                                    std::pair{last, txtAuthorLName}}) {
        // Length is counted in code points through toUcs4, so a character outside the Basic
        // Multilingual Plane counts once rather than as two UTF-16 units.
        if (name.toUcs4().size() > text::AuthorNameLength) {
            datastore::showExclamationMessage(
                messages,
                QStringLiteral("An author's name cannot be longer than %1 characters.")
                    .arg(text::AuthorNameLength),
                datastore::InfoTitle);
            box->setFocus();
            return;
        }
    }

    const QString entry = typedEntry(first, middle, last);
    // The item may have been deleted while the dialog was open: its check
    // and the write are one unit, and nothing is written for a gone item.
    datastore::WriteUnit unit(lib(), SaveCode);
    if (!unit)
        return;
    // ownerStillStored answers empty after a reported failure and false when the owner is gone.
    // Both checks run inside the unit, before any write.
    const auto ownerStored = ownerStillStored(lib(), SaveCode, m_ownerTypeID, m_ownerID);
    if (!ownerStored)
        return;
    if (!*ownerStored) {
        // The unit is rolled back before the message is shown and the dialog is closed.
        unit.abandon();
        tellOwnerGone(messages, m_queue ? m_queue->tellGone : std::function<void()>(), m_ownerTypeID);
        reject();   // nothing is left to edit
        return;
    }
    if (m_mode == Mode::Editing) {
        const int index = m_editIndex;
        // renameOwnerAuthor answers the author ID the owner now has, which may differ from the old
        // ID. On 0 or a failed commit the list stays unchanged.
        const int authorID = datastore::renameOwnerAuthor(lib(), m_ownerID, m_ownerTypeID, m_authorIDs.at(index),
                                                          first, middle, last);
        if (authorID == 0 || !unit.commit())
            return;
        m_authorIDs[index] = authorID;
        lstAuthors->item(index)->setText(entry);
        // The item named the new author already: it names it once.
        for (int other = 0; other < m_authorIDs.size(); ++other) {
            if (other != index && m_authorIDs.at(other) == authorID) {
                removeEntry(index);
                break;
            }
        }
    } else {
        const int authorID = datastore::addOwnerAuthor(lib(), m_ownerID, m_ownerTypeID, first, middle, last);
        if (authorID == 0 || !unit.commit())
            return;
        // An author who is already listed is selected instead of being listed twice.
        const int listed = m_authorIDs.indexOf(authorID);
        if (listed >= 0)
            lstAuthors->setCurrentRow(listed);
        else
            appendAuthorItem(authorID, entry);
    }
    // Pushes the changed IDs to the queue for an unsaved owner before the frame returns to idle.
    syncQueue();
    datastore::showInfoMessage(messages,
                               QStringLiteral("Changes to the application properties have been successfully saved."),
                               datastore::InfoTitle);
    endAuthorEdit();
}

void AuthorsDialog::cmdDelete_Click()
{
    const int index = selectedIndex();
    datastore::MessageService &messages = lib().messages();
    if (index < 0) {
        datastore::showInfoMessage(messages,
                                   QStringLiteral("Please select an author's name in Author ListBox, then click Delete "
                                                  "button."),
                                   datastore::InfoTitle);
        return;
    }
    // Nothing is removed unless the user answers Yes.
    if (datastore::askYesNo(messages, QStringLiteral("Are you sure you would like to delete this author?"),
                            datastore::QuestionTitle) != datastore::MessageService::Yes)
        return;
    // A false answer from removeOwnerAuthor leaves both the list and the array as they are.
    if (!datastore::removeOwnerAuthor(lib(), m_ownerID, m_ownerTypeID, m_authorIDs.at(index)))
        return;
    // The row is removed only after the library call succeeded, and the queue then follows for an
    // unsaved owner.
    removeEntry(index);
    syncQueue();
}

} // namespace larkspan::editing
