#include "noisewordsdialog.h"

#include "formwidgets.h"

#include "browser/browserservices.h"
#include "datastore/library.h"
#include "datastore/msgutil.h"
#include "datastore/noisewords.h"
#include "importexport/core/texttrim.h"

#include <QGridLayout>
#include <QKeyEvent>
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
    lstCommon = namedWidget<QListWidget>(this, QStringLiteral("lstCommon"));
    txtAddcommonWord = namedWidget<QLineEdit>(this, QStringLiteral("txtAddcommonWord"));
    cmdAdd = namedButton(this, QStringLiteral("cmdAdd"), QStringLiteral("&Add"));
    cmdDelete = namedButton(this, QStringLiteral("cmdDelete"), QStringLiteral("&Delete"));
    cmdCancel = namedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));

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
}

void NoiseWordsDialog::prepare()
{
    txtAddcommonWord->clear();
    fillNoiseWordList();
}

void NoiseWordsDialog::fillNoiseWordList()
{
    fillListBox(lstCommon, datastore::openCommonWords(m_services.library()), u"commonWord");
}

void NoiseWordsDialog::cmdAdd_Click()
{
    datastore::Library &lib = m_services.library();
    const QString word = importexport::trimAll(txtAddcommonWord->text());
    if (word.isEmpty()) {
        datastore::showInfoMessage(lib.messages(), QStringLiteral("Please enter a word in the text box."),
                                   QStringLiteral("Add Noise Word"));
        return;
    }
    if (word.toUcs4().size() > datastore::NoiseWordLength) {
        datastore::showInfoMessage(lib.messages(),
                                   QStringLiteral("The noise word(s) cannot be longer than 255 characters."),
                                   QStringLiteral("Add Noise Word"));
        return;
    }
    // A word that is there already is left alone; the look-up and the
    // insert are one statement.
    if (datastore::insertCommonWord(lib, word))
        fillNoiseWordList();
    txtAddcommonWord->clear();
}

void NoiseWordsDialog::cmdDelete_Click()
{
    datastore::Library &lib = m_services.library();
    const QListWidgetItem *item = lstCommon->currentItem();
    if (!item || !item->isSelected()) {
        datastore::showInfoMessage(lib.messages(),
                                   QStringLiteral("Please select a noise word that you would like to delete."),
                                   QStringLiteral("Delete Noise Word"));
        return;
    }
    if (datastore::askYesNo(lib.messages(), QStringLiteral("Are you sure you would like to delete this noise word?"),
                            datastore::QuestionTitle) != datastore::MessageService::Yes)
        return;
    if (datastore::deleteCommonWord(lib, item->text()))
        fillNoiseWordList();
}

void NoiseWordsDialog::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        m_services.showHelp(QStringLiteral("UseSetCommonWord"));
        return;
    }
    QDialog::keyReleaseEvent(event);
}

} // namespace larkspan::editing
