/*
 * Lets the user give a new word for one index word of a keyword row. prepare takes the row ID and
 * the word from the opening request. Save hands both, with the new text, to the browser services'
 * editIndexWord, and the dialog closes only when that call succeeds.
 */
#include "searchworddialog.h"

#include "forms/formwidgets.h"

#include "browser/browserservices.h"
#include "browser/windowregistry.h"
#include "datastore/keywords.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace larkspan::editing {

SearchWordDialog::SearchWordDialog(browser::BrowserServices &services, QWidget *parent)
    : QDialog(parent), m_services(services)
{
    setObjectName(SearchWordDialogName);
    setWindowTitle(QStringLiteral("Edit Index"));
    setModal(true);

    // The old word is read-only and takes no focus, so the keyboard goes straight to the new word,
    // whose length is capped at the index word length.
    txtWord = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtWord"));
    txtWord->setReadOnly(true);
    txtWord->setFocusPolicy(Qt::NoFocus);
    txtNew = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtNew"));
    txtNew->setMaxLength(datastore::SearchWordLength);
    lblWord = forms::namedLabel(this, QStringLiteral("lblWord"), QStringLiteral("Index to edit:"), txtWord);
    lblNew = forms::namedLabel(this, QStringLiteral("lblNew"), QStringLiteral("New index:"), txtNew);
    cmdSave = forms::namedButton(this, QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    cmdCancel = forms::namedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    // This button is the default even though namedButton turns auto-default off, so Enter in the
    // new-word box saves.
    cmdSave->setDefault(true);

    // The two words widen with the dialog; the buttons keep to the bottom right.
    auto *grid = new QGridLayout(this);
    grid->addWidget(lblWord, 0, 0);
    grid->addWidget(txtWord, 0, 1);
    grid->addWidget(lblNew, 1, 0);
    grid->addWidget(txtNew, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    resize(380, 130);

    connect(cmdSave, &QPushButton::clicked, this, &SearchWordDialog::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SearchWordDialog::prepare(const browser::WindowRequest &request)
{
    // A request without keywordID gives an invalid value, which toInt turns into 0.
    m_keywordID = request.values.value(QStringLiteral("keywordID")).toInt();
    txtWord->setText(request.values.value(QStringLiteral("txtWord")).toString());
    txtNew->clear();
    txtNew->setFocus();
}

void SearchWordDialog::cmdSave_Click()
{
    // The dialog closes only when the edit reports success. Otherwise it stays open with the new
    // word kept for another try.
    if (m_services.editIndexWord(m_keywordID, txtWord->text(), txtNew->text()))
        accept();
}

} // namespace larkspan::editing
