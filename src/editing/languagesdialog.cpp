/*
 * Maintains the library's languages with one box and one list, and m_savedValue sets the mode: it
 * is empty while adding and holds the original name while renaming after Edit. Edit and Delete act
 * only on a selected language the user added, through selectedUserLanguage. Save adds or renames
 * depending on the mode, then reloads the list and returns to adding. Each failed step tells the
 * user and leaves the box as it is.
 */
#include "languagesdialog.h"

#include "forms/formwidgets.h"

#include "datastore/browsequeries.h"
#include "datastore/languages.h"
#include "datastore/library.h"
#include "datastore/lookups.h"
#include "datastore/msgutil.h"
#include "text/namelimits.h"
#include "text/texttrim.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace larkspan::editing {

LanguagesDialog::LanguagesDialog(datastore::Library &lib, QWidget *parent) : QDialog(parent), m_lib(lib)
{
    setObjectName(LanguagesWindowName);
    setWindowTitle(QStringLiteral("Edit Language"));
    txtLanguage = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtLanguage"));
    lblLanguage = forms::namedLabel(this, QStringLiteral("lblLanguage"), QStringLiteral("Language:"), txtLanguage);
    lstLanguage = forms::namedWidget<QListWidget>(this, QStringLiteral("lstLanguage"));
    cmdAdd = forms::namedButton(this, QStringLiteral("cmdAdd"), QStringLiteral("&Add New"));
    cmdEdit = forms::namedButton(this, QStringLiteral("cmdEdit"), QStringLiteral("&Edit"));
    cmdSave = forms::namedButton(this, QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    cmdDelete = forms::namedButton(this, QStringLiteral("cmdDelete"), QStringLiteral("&Delete"));
    cmdCancel = forms::namedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Close"));

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {cmdAdd, cmdEdit, cmdSave, cmdDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);

    // Column 0 holds the label, box and list, with the list taking the spare height of row 2. The
    // button column spans rows 1 and 2, and Close is pushed to its bottom.
    auto *grid = new QGridLayout(this);
    grid->addWidget(lblLanguage, 0, 0);
    grid->addWidget(txtLanguage, 1, 0);
    grid->addWidget(lstLanguage, 2, 0);
    grid->addLayout(buttons, 1, 1, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(2, 1);
    resize(340, 320);

    connect(cmdAdd, &QPushButton::clicked, this, &LanguagesDialog::cmdAdd_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &LanguagesDialog::cmdEdit_Click);
    connect(cmdSave, &QPushButton::clicked, this, &LanguagesDialog::cmdSave_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &LanguagesDialog::cmdDelete_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void LanguagesDialog::prepare()
{
    m_savedValue.clear();
    txtLanguage->clear();
    fillLanguageList();
}

void LanguagesDialog::fillLanguageList()
{
    forms::fillListBox(lstLanguage, datastore::openLanguages(m_lib), u"language");
}

QString LanguagesDialog::selectedUserLanguage(const QString &refusal) const
{
    const QListWidgetItem *item = lstLanguage->currentItem();
    // A current but unselected item counts as none, and the text goes untrimmed to the status
    // look-up.
    const QString name = item && item->isSelected() ? item->text() : QString();
    if (name.isEmpty()) {
        inform(QStringLiteral("Please select a language."));
        return {};
    }
    // A false status marks a supplied language, and the refusal text is appended straight to its
    // name.
    if (!datastore::getLanguageStatus(m_lib, name)) {
        inform(name + refusal);
        return {};
    }
    return name;
}

void LanguagesDialog::inform(const QString &text) const
{
    datastore::showInfoMessage(m_lib.messages(), text, datastore::PlainTitle);
}

void LanguagesDialog::startAdding()
{
    // An empty m_savedValue sends the next Save down the add path.
    m_savedValue.clear();
    txtLanguage->clear();
}

void LanguagesDialog::cmdAdd_Click()
{
    startAdding();
    txtLanguage->setFocus();
}

void LanguagesDialog::cmdEdit_Click()
{
    const QString name = selectedUserLanguage(QStringLiteral(" can not be edited. "));
    if (name.isEmpty())
        return;
    txtLanguage->setText(name);
    m_savedValue = name;
    txtLanguage->setFocus();
}

void LanguagesDialog::cmdSave_Click()
{
    const QString name = text::trimAll(txtLanguage->text());
    // The look-ups find a language by its name ignoring case, so a change of
    // letter case alone is no new name.
    if (name.compare(m_savedValue, Qt::CaseInsensitive) == 0)
        return;
    // When both are empty the comparison above has already returned, so this message appears only
    // when the box was emptied while renaming.
    if (name.isEmpty()) {
        inform(QStringLiteral("Please enter a language name."));
        return;
    }
    // Counted in code points: a two-character name with one character outside the Basic
    // Multilingual Plane has size() 3 but toUcs4().size() 2.
    if (name.toUcs4().size() > text::NameLength) {
        inform(QStringLiteral("The language name cannot be longer than 255 characters."));
        return;
    }
    if (m_savedValue.isEmpty()) {
        // A name the library has already takes the letters as typed only when
        // the user added that language; a supplied one keeps its name.
        if (datastore::saveLanguage(m_lib, name) == 0)
            return;
    } else {
        // The old name is looked up again because the language may have been deleted since Edit. A
        // result of 0 drops back to adding with a fresh list.
        const int languageID = datastore::getLanguageID(m_lib, m_savedValue);
        if (languageID == 0) {
            inform(m_savedValue + QStringLiteral(" no longer exists; it can not be renamed."));
            startAdding();
            fillLanguageList();
            return;
        }
        const int holder = datastore::getLanguageID(m_lib, name);
        // A holder equal to languageID is the language itself, so only a different language with
        // that name blocks the rename.
        if (holder != 0 && holder != languageID) {
            inform(QStringLiteral("There is already a language named ") + name + QStringLiteral("."));
            return;
        }
        if (!datastore::renameLanguage(m_lib, languageID, name))
            return;
    }
    // Reached only after a successful add or rename. A failed save returns earlier and keeps both
    // the typed text and the mode.
    fillLanguageList();
    startAdding();
}

void LanguagesDialog::cmdDelete_Click()
{
    const QString name = selectedUserLanguage(QStringLiteral(" cannot be deleted. "));
    if (name.isEmpty())
        return;
    // Both No and Cancel leave the language in place.
    if (datastore::askYesNoCancel(m_lib.messages(), QStringLiteral("Are you sure you want to delete ") + name +
                                                        QStringLiteral("?"),
                                  datastore::PlainTitle) != datastore::MessageService::Yes)
        return;
    // deleteLanguageIfUnused may tell the user itself why it refused, which raises refusalsTold.
    // The in-use message below appears only when that count did not move, so the user is not told
    // twice.
    const int refusalsBefore = m_lib.refusalsTold();
    if (datastore::deleteLanguageIfUnused(m_lib, datastore::getLanguageID(m_lib, name)))
        fillLanguageList();
    else if (m_lib.refusalsTold() == refusalsBefore)   // a refusal has been told already
        inform(QStringLiteral("The ") + name + QStringLiteral(" can not be deleted, it is in use."));
}

} // namespace larkspan::editing
