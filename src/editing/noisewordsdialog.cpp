/*
 * Keeps the noise word list. prepare empties the box and reloads the stored words; Add stores the
 * trimmed typed word; Delete removes the selected word after a confirmation. Add and Delete reload
 * the list only when the store reports success. Messages go through the library's message service.
 */
#include "noisewordsdialog.h"

#include "forms/formwidgets.h"

#include "browser/browserservices.h"
#include "browser/helpviewer.h"
#include "datastore/library.h"
#include "datastore/msgutil.h"
#include "datastore/noisewords.h"
#include "text/texttrim.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>

namespace larkspan::editing {

NoiseWordsDialog::NoiseWordsDialog(browser::BrowserServices &services, QWidget *parent)
    : QDialog(parent), m_services(services)
{
    setObjectName(NoiseWordsWindowName);
    setWindowTitle(QStringLiteral("Noise Words"));
    lblCommon = new QLabel(QStringLiteral("To delete a noise word,  select it and click the Delete buttom.            "
                                          "To add a noise word, type it in the textbox and click the Add button."),
                           this);
    lblCommon->setObjectName(QStringLiteral("lblCommon"));
    lblCommon->setWordWrap(true);
    lstCommon = forms::namedWidget<QListWidget>(this, QStringLiteral("lstCommon"));
    txtAddcommonWord = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtAddcommonWord"));
    cmdAdd = forms::namedButton(this, QStringLiteral("cmdAdd"), QStringLiteral("&Add"));
    cmdDelete = forms::namedButton(this, QStringLiteral("cmdDelete"), QStringLiteral("&Delete"));
    cmdCancel = forms::namedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));

    // The list spans rows 1 to 3 and row 3 takes the spare height, so Delete and Cancel stay at
    // its top right. The add box and Add sit below in row 4.
    auto *grid = new QGridLayout(this);
    grid->addWidget(lblCommon, 0, 0, 1, 2);
    grid->addWidget(lstCommon, 1, 0, 3, 1);
    grid->addWidget(cmdDelete, 1, 1);
    grid->addWidget(cmdCancel, 2, 1);
    grid->addWidget(txtAddcommonWord, 4, 0);
    grid->addWidget(cmdAdd, 4, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(3, 1);
    resize(360, 340);

    connect(cmdAdd, &QPushButton::clicked, this, &NoiseWordsDialog::cmdAdd_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &NoiseWordsDialog::cmdDelete_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    browser::installHelpKey(*this, services.library(), QStringLiteral("UseSetCommonWord"));
}

void NoiseWordsDialog::prepare()
{
    // The box is cleared before the reload so that a word typed during an earlier showing does not
    // linger.
    txtAddcommonWord->clear();
    fillNoiseWordList();
}

void NoiseWordsDialog::fillNoiseWordList()
{
    forms::fillListBox(lstCommon, datastore::openCommonWords(m_services.library()), u"commonWord");
}

void NoiseWordsDialog::cmdAdd_Click()
{
    datastore::Library &lib = m_services.library();
    const QString word = text::trimAll(txtAddcommonWord->text());
    if (word.isEmpty()) {
        datastore::showInfoMessage(lib.messages(), QStringLiteral("Please enter a word in the text box."),
                                   QStringLiteral("Add Noise Word"));
        return;
    }
    // Length is counted in code points, so a character outside the Basic Multilingual Plane counts
    // once even though it takes two UTF-16 units.
    if (word.toUcs4().size() > datastore::NoiseWordLength) {
        datastore::showInfoMessage(lib.messages(),
                                   QStringLiteral("The noise word(s) cannot be longer than 255 characters."),
                                   QStringLiteral("Add Noise Word"));
        return;
    }
    // A word that is there already is left alone; the look-up and the
    // insert are one statement.
    const int refusalsBefore = lib.refusalsTold();
    // There are three cases. True reloads the list and clears the box. False with no new refusal
    // means the word was already there, and the box is cleared. False with a refusal told keeps
    // the word in the box for correction.
    if (datastore::insertCommonWord(lib, word))
        fillNoiseWordList();
    else if (lib.refusalsTold() != refusalsBefore)
        return;   // told why; the word stays in the box
    txtAddcommonWord->clear();
}

void NoiseWordsDialog::cmdDelete_Click()
{
    datastore::Library &lib = m_services.library();
    const QListWidgetItem *item = lstCommon->currentItem();
    // A current item that is not selected counts as no choice.
    if (!item || !item->isSelected()) {
        datastore::showInfoMessage(lib.messages(),
                                   QStringLiteral("Please select a noise word that you would like to delete."),
                                   QStringLiteral("Delete Noise Word"));
        return;
    }
    if (datastore::askYesNo(lib.messages(), QStringLiteral("Are you sure you would like to delete this noise word?"),
                            datastore::QuestionTitle) != datastore::MessageService::Yes)
        return;
    // The item's text exactly as listed is what gets deleted. On failure the list is not reloaded.
    if (datastore::deleteCommonWord(lib, item->text()))
        fillNoiseWordList();
}

} // namespace larkspan::editing
