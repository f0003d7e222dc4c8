/*
 * Asks for the language of a code unit that is neither VBScript nor JavaScript, and shows why it
 * is asking. prepare resets the chosen ID and reloads the library's languages into the list. OK
 * looks up the selected name's ID and accepts; Add stores a typed name and reloads the list so the
 * name can then be picked; Cancel leaves the ID at 0. chooseLanguage finds the registered dialog,
 * opens it modally through the registry and reads the ID once that call returns.
 */
#include "languagechooser.h"

#include "forms/formwidgets.h"

#include "browser/helpviewer.h"
#include "browser/windowregistry.h"
#include "datastore/browsequeries.h"
#include "datastore/languages.h"
#include "datastore/lookups.h"
#include "datastore/msgutil.h"
#include "text/namelimits.h"
#include "text/texttrim.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace larkspan::editing {

namespace {

// The explanation at the top of the dialog: dq puts the quoted code endings in double quotes, and
// CrLf breaks the text into three paragraphs.
QString explanation()
{
    const QString dq = QStringLiteral("\"");
    return QStringLiteral("  The code unit you entered does not appear to be a valid VBScript or a valid JavaScript "
                          "procedure.") +
           datastore::CrLf + QStringLiteral("   If there is an error, e.g. missing ") + dq + QStringLiteral("End Sub") +
           dq + QStringLiteral(" or the ending ") + dq + QStringLiteral("}") + dq +
           QStringLiteral(", please correct it.  If you are entering a code unit of a new language, please select a "
                          "language or create a new one.") +
           datastore::CrLf +
           QStringLiteral("   To modify your code, click Cancel.  To select a language, choose one in the Select A "
                          "Language list box, and click OK. To add a new language, type a language name in the New "
                          "Language text box, and click Add.");
}

} // namespace

LanguageChooser::LanguageChooser(datastore::Library &lib, QWidget *parent) : QDialog(parent), m_lib(lib)
{
    setObjectName(LanguageChooserName);
    setWindowTitle(QStringLiteral("Select Language"));
    lblLanguage = new QLabel(this);
    lblLanguage->setObjectName(QStringLiteral("lblLanguage"));
    lblLanguage->setWordWrap(true);
    lstLanguage = new QListWidget(this);
    lstLanguage->setObjectName(QStringLiteral("lstLanguage"));
    txtLanguage = new QLineEdit(this);
    txtLanguage->setObjectName(QStringLiteral("txtLanguage"));
    cmdOK = forms::namedButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
    cmdCancel = forms::namedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    cmdAdd = forms::namedButton(this, QStringLiteral("cmdAdd"), QStringLiteral("&Add"));
    auto *lblLstLanguage = new QLabel(QStringLiteral("&Language:"), this);
    lblLstLanguage->setObjectName(QStringLiteral("lblLstLanguage"));
    lblLstLanguage->setBuddy(lstLanguage);
    auto *lblAdd = new QLabel(QStringLiteral("&New Language:"), this);
    lblAdd->setObjectName(QStringLiteral("lblAdd"));
    lblAdd->setBuddy(txtLanguage);

    // Row 0 holds the explanation across both columns. The list spans rows 2 to 4 beside OK and
    // Cancel, and row 4 takes the spare height, so the list grows while the buttons stay at its
    // top. The new-language box and Add sit in row 6.
    auto *grid = new QGridLayout(this);
    grid->addWidget(lblLanguage, 0, 0, 1, 2);
    grid->addWidget(lblLstLanguage, 1, 0);
    grid->addWidget(lstLanguage, 2, 0, 3, 1);
    grid->addWidget(cmdOK, 2, 1);
    grid->addWidget(cmdCancel, 3, 1, Qt::AlignTop);
    grid->addWidget(lblAdd, 5, 0);
    grid->addWidget(txtLanguage, 6, 0);
    grid->addWidget(cmdAdd, 6, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(4, 1);
    lblLanguage->setText(explanation());
    resize(400, 330);

    connect(cmdOK, &QPushButton::clicked, this, &LanguageChooser::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdAdd, &QPushButton::clicked, this, &LanguageChooser::cmdAdd_Click);
    browser::installHelpKey(*this, lib, QStringLiteral("UseImportManu"));
}

void LanguageChooser::prepare()
{
    // Only OK sets m_languageID, so clearing it here makes a Cancel or a close report 0.
    m_languageID = 0;
    txtLanguage->clear();
    fillLanguageList();
}

void LanguageChooser::fillLanguageList()
{
    forms::fillListBox(lstLanguage, datastore::openLanguages(m_lib), u"language");
}

void LanguageChooser::cmdOK_Click()
{
    const QListWidgetItem *item = lstLanguage->currentItem();
    // A current item that is not selected counts as no choice, and the name is trimmed before the
    // look-up.
    const QString name = item && item->isSelected() ? item->text().trimmed() : QString();
    if (name.isEmpty()) {
        datastore::showInfoMessage(m_lib.messages(), QStringLiteral("Please select a language."), datastore::PlainTitle);
        return;
    }
    m_languageID = datastore::getLanguageID(m_lib, name);
    accept();
}

void LanguageChooser::cmdAdd_Click()
{
    const QString name = text::trimAll(txtLanguage->text());
    if (name.isEmpty()) {
        datastore::showInfoMessage(m_lib.messages(),
                                   QStringLiteral("Please enter new language in the New language text box."),
                                   datastore::PlainTitle);
        return;
    }
    // Counted in characters, as the library's look-ups compare them.
    if (name.toUcs4().size() > text::NameLength) {
        datastore::showInfoMessage(m_lib.messages(),
                                   QStringLiteral("The language name cannot be longer than 255 characters."),
                                   datastore::PlainTitle);
        return;
    }
    // A non-zero result means the language was stored, and only then is the list reloaded so the
    // new name can be selected and confirmed with OK. The typed name stays in the box either way.
    if (datastore::saveLanguage(m_lib, name) != 0)
        fillLanguageList();
}

int chooseLanguage(browser::WindowRegistry &registry)
{
    auto *dialog = qobject_cast<LanguageChooser *>(registry.window(LanguageChooserName));
    // With no such dialog registered the answer is 0, the same as a cancel.
    if (!dialog)
        return 0;
    registry.open({LanguageChooserName, QString(), browser::Modality::Modal});
    return dialog->languageID();
}

} // namespace larkspan::editing
