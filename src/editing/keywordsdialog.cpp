/*
 * Dialog that edits the keyword text of one application, class or procedure and hands the result
 * back through the editor's KeywordOwner. prepare binds the owner the request carries, or the
 * dialog's own m_nobody, then resets the widgets. It loads the stored row, or suggested words when
 * there is none. Saving strips noise words first. For an unsaved item it parks the text in the
 * owner as pending. Otherwise it checks in one write unit that the item still exists, then updates
 * or inserts the row and its search words. Every way out of the dialog copies keywordID into the
 * owner's saved value through handBack.
 */
#include "keywordsdialog.h"

#include "editorframe.h"
#include "forms/formwidgets.h"

#include "browser/browserservices.h"
#include "browser/helpviewer.h"
#include "browser/windowregistry.h"
#include "datastore/browsequeries.h"
#include "datastore/cleanup.h"
#include "datastore/keywords.h"
#include "datastore/keywordtexts.h"
#include "datastore/library.h"
#include "datastore/lookups.h"
#include "datastore/msgutil.h"
#include "datastore/statements.h"
#include "datastore/writeunit.h"
#include "text/ownertype.h"
#include "text/texttrim.h"
#include "text/wordfilters.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace larkspan::editing {

namespace {

// Codes under which the lookups and write units below report their failures.
constexpr int CmdDeleteClickCode = 10407;
constexpr int SaveKeywordsCode = 10410;

const QString SavedMessage = QStringLiteral("Changes to the keywords have been successfully saved.");

// The separator entries in list order; entry i stands for separatorID i + 1.
const QStringList &separatorDescriptions()
{
    // The order matters: separatorID is the combo index plus one, and a stored row is matched back
    // to its entry by description.
    static const QStringList list = {QStringLiteral("Space ( )"), QStringLiteral("Comma (,)"),
                                     QStringLiteral("Semicolon (;)"), QStringLiteral("Colon (:)")};
    return list;
}

// What the dialog shows for each owner kind: the caption, the name label,
// and where the stored keyword row is read.
struct OwnerView
{
    QString caption;
    QString nameLabel;
};

// Any kind other than application or class, 0 included, is shown as a procedure.
OwnerView ownerView(int ownerType)
{
    switch (ownerType) {
    case ApplicationOwner: return {QStringLiteral("Application Keywords"), QStringLiteral("Application:")};
    case ClassOwner: return {QStringLiteral("Class Keywords"), QStringLiteral("Class:")};
    default: return {QStringLiteral("Procedure Keywords"), QStringLiteral("Procedure:")};
    }
}

// The same fallback as ownerView: unknown kinds read procedure keywords.
std::optional<datastore::RecordSet> openOwnerKeywords(const datastore::Library &lib, int ownerType, int id)
{
    switch (ownerType) {
    case ApplicationOwner: return datastore::openAppKeywords(lib, id);
    case ClassOwner: return datastore::openClassKeywords(lib, id);
    default: return datastore::openCodeKeywords(lib, id);
    }
}

QString ownerNameByID(const datastore::Library &lib, int ownerType, int id)
{
    switch (ownerType) {
    case ApplicationOwner: return datastore::getAppNameByID(lib, id);
    case ClassOwner: return datastore::getClassNameByID(lib, id);
    default: return datastore::getCodeNameByID(lib, id);
    }
}

// Guards the casts to datastore::KeywordOwner: only these three kinds get their keyword pointer
// set or cleared.
bool isItemKind(int ownerType)
{
    return ownerType == ApplicationOwner || ownerType == ClassOwner || ownerType == CodeOwner;
}

} // namespace

KeywordsDialog::KeywordsDialog(browser::BrowserServices &services, QWidget *parent)
    : QDialog(parent), m_services(services)
{
    setObjectName(KeywordsWindowName);
    setWindowTitle(QStringLiteral("Procedure Keywords"));
    setModal(true);

    txtName = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtName"));
    txtName->setReadOnly(true);
    txtKeywords = forms::namedWidget<QPlainTextEdit>(this, QStringLiteral("txtKeywords"));
    txtKeywords->setTabChangesFocus(true);
    cboSeparator = forms::namedWidget<QComboBox>(this, QStringLiteral("cboSeparator"));
    lblName = forms::namedLabel(this, QStringLiteral("lblName"), QStringLiteral("Procedure:"), txtName);
    lblKeywords = forms::namedLabel(this, QStringLiteral("lblKeywords"), QStringLiteral("&Keywords:"), txtKeywords);
    lblSeparator = forms::namedLabel(this, QStringLiteral("lblSeparator"), QStringLiteral("Key&word Separator:"), cboSeparator);
    cmdSave = forms::namedButton(this, QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    cmdDelete = forms::namedButton(this, QStringLiteral("cmdDelete"), QStringLiteral("&Delete"));
    cmdCancel = forms::namedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));

    // The name and the keyword text widen with the dialog, the text also
    // grows downwards; the separator list widens and the buttons keep to
    // the bottom right.
    auto *grid = new QGridLayout(this);
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(txtName, 0, 1);
    grid->addWidget(lblKeywords, 1, 0, Qt::AlignTop);
    grid->addWidget(txtKeywords, 1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblSeparator);
    bottom->addWidget(cboSeparator, 1);
    bottom->addSpacing(12);
    bottom->addWidget(cmdSave);
    bottom->addWidget(cmdDelete);
    bottom->addWidget(cmdCancel);
    grid->addLayout(bottom, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    cboSeparator->setMinimumWidth(90);
    txtKeywords->setMinimumHeight(60);
    resize(480, 250);

    connect(cmdSave, &QPushButton::clicked, this, &KeywordsDialog::cmdSave_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &KeywordsDialog::cmdDelete_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &KeywordsDialog::reject);
    browser::installHelpKey(*this, services.library(), HelpAnchor);
}

int KeywordsDialog::keywordID() const
{
    return m_owner->keywordID();
}

void KeywordsDialog::showOwnerKind(int ownerType)
{
    setWindowTitle(ownerView(ownerType).caption);
    lblName->setText(ownerView(ownerType).nameLabel);
}

void KeywordsDialog::fillSeparatorList()
{
    cboSeparator->clear();
    cboSeparator->addItems(separatorDescriptions());
    // An empty description matches no entry, so the first entry (Space) is chosen and recorded as
    // the saved one.
    selectSeparator(QString());
}

void KeywordsDialog::selectSeparator(const QString &description)
{
    // The entry of that description, letter case aside; the first when none is.
    const int index = cboSeparator->findText(description, Qt::MatchFixedString);
    cboSeparator->setCurrentIndex(std::max(index, 0));
    // The chosen index becomes the saved one, so a separator just loaded does not count as a
    // change.
    m_savedSeparator = cboSeparator->currentIndex();
}

void KeywordsDialog::prepare(const browser::WindowRequest &request)
{
    KeywordOwner *owner = keywordOwnerOf(request);
    // Without an owner in the request the dialog works on m_nobody, so every later use of m_owner
    // points at something.
    m_owner = owner ? owner : &m_nobody;

    // A fresh dialog for every opening.
    txtName->clear();
    EditorFrame::setBoxText(txtKeywords, QString());
    EditorFrame::setSavedValue(txtKeywords, QString());
    fillSeparatorList();
    // An owner kind below 1 falls back to the kind implied by which of the request's IDs are set.
    const int ownerType = m_owner->ownerTypeID() >= 1
        ? m_owner->ownerTypeID()
        : text::getOwnerTypeID(request.appID, request.classID, request.codeID);
    showOwnerKind(ownerType);
    txtKeywords->setFocus();
    // For askOnly, no name or row is looked up and the keyword box stays empty.
    if (request.values.value(QStringLiteral("askOnly")).toBool())
        return;

    datastore::Library &lib = m_services.library();
    const int id = m_owner->ownerID();
    // When the library gives no name, the editor's name box text carried in the request is shown
    // instead.
    QString name = ownerNameByID(lib, ownerType, id);
    if (name.isEmpty())
        name = request.values.value(QStringLiteral("ownerName")).toString();
    txtName->setText(name);

    const auto rows = openOwnerKeywords(lib, ownerType, id);
    // A failed query is treated the same as a missing row.
    if (!rows || rows->isEmpty()) {
        // No keyword text yet: words from the comment, not saved, so that
        // closing offers to save them.
        m_owner->setKeywordID(0);
        const QString suggested = request.values.value(QStringLiteral("suggestedText")).toString();
        if (!suggested.isEmpty())
            EditorFrame::setBoxText(txtKeywords, text::buildKeywordText(suggested, lib.commonWords));
        return;
    }
    // Each column is read only when it is not null. A null keyword leaves the box and its saved
    // value empty.
    if (!rows->isNull(0, u"keyword")) {
        EditorFrame::setBoxText(txtKeywords, rows->text(0, u"keyword"));
        EditorFrame::setSavedValue(txtKeywords, EditorFrame::boxText(txtKeywords));
    }
    // The stored row's ID replaces whatever keywordID the owner held before.
    if (!rows->isNull(0, u"keywordID"))
        m_owner->setKeywordID(static_cast<int>(rows->integer(0, u"keywordID")));
    // A description with no matching entry falls back to the first entry.
    if (!rows->isNull(0, u"separatorDescription"))
        selectSeparator(rows->text(0, u"separatorDescription"));
}

QString KeywordsDialog::getKeywordsChange() const
{
    // The text is checked before the separator, so only one label is returned even when both
    // changed.
    if (EditorFrame::isChanged(txtKeywords))
        return QStringLiteral("Keywords");
    // A saved separator below 0 means none was recorded, and nothing is compared.
    if (m_savedSeparator >= 0 && m_savedSeparator != cboSeparator->currentIndex())
        return QStringLiteral("Keyword Separator");
    return {};
}

void KeywordsDialog::markKeywordsSaved()
{
    EditorFrame::setSavedValue(txtKeywords, EditorFrame::boxText(txtKeywords));
    // Clamped at 0, so the saved separator is never negative after a save, even with an empty
    // list.
    m_savedSeparator = std::max(cboSeparator->currentIndex(), 0);
}

KeywordsDialog::Outcome KeywordsDialog::save()
{
    datastore::MessageService &messages = m_services.library().messages();
    // The trimmed text is what gets stored; text made only of whitespace counts as empty.
    const QString text = text::trimAll(EditorFrame::boxText(txtKeywords));
    if (text.isEmpty()) {
        datastore::showExclamationMessage(messages, QStringLiteral("Please enter data in the Keywords TextBox."),
                                          MsgTitle);
        txtKeywords->setFocus();
        return Outcome::NotSaved;
    }
    // Index 0 maps to separatorID 1, following separatorDescriptions.
    const int separatorID = cboSeparator->currentIndex() + 1;
    // With no change, this reports success without writing. cmdSave_Click keeps the dialog open on
    // NothingChanged.
    if (getKeywordsChange().isEmpty()) {
        datastore::showInfoMessage(messages, SavedMessage, MsgTitle);
        return Outcome::NothingChanged;
    }
    // Snapshot of the library's refusal count, compared below so a refusal is not followed by a
    // second message.
    const int refusalsBefore = m_services.library().refusalsTold();
    const Outcome written = saveKeywords(text, separatorID);
    if (written == Outcome::OwnerGone)
        return written;
    if (written == Outcome::NotSaved) {
        // A refusal (an import stores its files, another program holds the
        // library) has told why already.
        if (m_services.library().refusalsTold() == refusalsBefore)
            datastore::showInfoMessage(messages, QStringLiteral("The keyword(s) were not saved."), datastore::InfoTitle);
        return Outcome::NotSaved;
    }
    // Pending also marks the box as saved, so closing does not ask again about text the item's
    // save will write.
    markKeywordsSaved();
    // Nothing is stored until the item's own save says so.
    if (written == Outcome::Pending)
        return written;
    datastore::showInfoMessage(messages, SavedMessage, MsgTitle);
    return Outcome::Saved;
}

KeywordsDialog::Outcome KeywordsDialog::saveKeywords(const QString &text, int separatorID)
{
    datastore::Library &lib = m_services.library();
    // An unknown separator ID falls back to a single space for splitting the words.
    QString separator = datastore::getSeparatorByID(lib, separatorID);
    if (separator.isEmpty())
        separator = QStringLiteral(" ");
    // The separator's characters, not its ID, decide how the text is split into words for
    // noise-word removal.
    const QString cleaned = text::removeCommonWords(text, separator, lib.commonWords);
    if (cleaned.isEmpty()) {
        datastore::showInfoMessage(lib.messages(),
                                   QStringLiteral("The word(s) you entered as keyword(s) are predefined noise word(s) "
                                                  "that are considered too common to be used as search criteria.") +
                                       datastore::CrLf + datastore::CrLf +
                                       QStringLiteral(" However, you can edit the list of noise words."),
                                   datastore::InfoTitle);
        return Outcome::NotSaved;
    }
    // An item that is not stored yet gets its keyword row in its own save,
    // which checks its class and application in the same unit: no row is
    // ever stored for an item that is not.
    if (m_owner->ownerID() < 1) {
        // Nothing is written and keywordID is left as it was; the owner's save uses this text, ID
        // and separator.
        m_owner->setPendingText({cleaned, separatorID, separator});
        return Outcome::Pending;
    }

    // A nonzero keywordID means an existing row to update. Its current search words are read
    // before the unit, so words that are no longer used can be dropped from the index after
    // commit.
    int keywordID = m_owner->keywordID();
    QStringList wordsBefore;
    if (keywordID != 0) {
        const auto words = datastore::getKeywordSearchWords(lib, SaveKeywordsCode, keywordID);
        if (!words)
            return Outcome::NotSaved;
        wordsBefore = *words;
    }
    // The row, its owner and its search words: all or nothing. New words
    // reach the index list only once the whole save is in.
    datastore::IndexWordsAfterCommit newIndexWords(lib);
    datastore::WriteUnit unit(lib, SaveKeywordsCode);
    if (!unit)
        return Outcome::NotSaved;
    // The item may have been deleted while the dialog was open: nothing is
    // written for it.
    const int ownerType = m_owner->ownerTypeID();
    // An empty result means the check itself failed and was reported. Returning ends the unit
    // without a commit.
    const auto ownerStored = ownerStillStored(lib, SaveKeywordsCode, ownerType, m_owner->ownerID());
    if (!ownerStored)
        return Outcome::NotSaved;
    if (!*ownerStored) {
        // The unit is abandoned before the message. OwnerGone makes cmdSave_Click close the
        // dialog.
        unit.abandon();
        tellOwnerGone(lib.messages(), m_owner->tellGone, ownerType);
        return Outcome::OwnerGone;
    }
    if (keywordID != 0) {
        // Update path, in order: the row's text and separator, then this row's orphans, then its
        // search words rebuilt from the cleaned text. Any failure returns before commit.
        if (!datastore::updateKeyword(lib, cleaned, separatorID, keywordID) ||
            !datastore::deleteOrphans(lib, {datastore::IdSet::One, keywordID}) ||
            !datastore::saveSearchWords(lib, keywordID, cleaned, separator))
            return Outcome::NotSaved;
    } else {
        // Insert path: 0 from insertKeywordText means failure. For an item kind, the owner's
        // keyword pointer is set in the same unit; any other kind keeps only the row.
        keywordID = datastore::insertKeywordText(lib, cleaned, separatorID, separator);
        if (keywordID == 0 ||
            (isItemKind(ownerType) &&
             !datastore::setOwnerKeywordID(lib, static_cast<datastore::KeywordOwner>(ownerType), keywordID,
                                           m_owner->ownerID())))
            return Outcome::NotSaved;
    }
    if (!unit.commit())
        return Outcome::NotSaved;
    // The owner sees the new row only after commit, so a failed save leaves its keywordID
    // unchanged.
    m_owner->setKeywordID(keywordID);
    // Words from before the save that are now unused leave the index. On the insert path
    // wordsBefore is empty, so nothing is removed.
    dropGoneIndexWords(wordsBefore);
    newIndexWords.flush();
    return Outcome::Saved;
}

void KeywordsDialog::dropGoneIndexWords(const QStringList &wordsBefore)
{
    for (const QString &word : datastore::searchWordsGone(m_services.library(), SaveKeywordsCode, wordsBefore))
        m_services.removeIndexWord(word);
}

void KeywordsDialog::cmdSave_Click()
{
    // NotSaved and NothingChanged keep the dialog open with what the user typed.
    if (const Outcome saved = save();
        saved == Outcome::Saved || saved == Outcome::OwnerGone || saved == Outcome::Pending)
        closeAndHandBack();
}

void KeywordsDialog::closeAndHandBack()
{
    // Copies keywordID into the owner's saved value before the owner is released.
    m_owner->handBack();
    // The editor may go before the dialog is shown again.
    m_owner = &m_nobody;
    // Calls QDialog::reject directly, skipping this class's override and its change question.
    QDialog::reject();
}

void KeywordsDialog::cmdDelete_Click()
{
    // An empty box has nothing to delete, even when a row ID is held.
    if (EditorFrame::boxText(txtKeywords).isEmpty())
        return;
    datastore::Library &lib = m_services.library();
    if (datastore::askYesNo(lib.messages(), QStringLiteral("Are you sure you would like to delete keywords?"),
                            datastore::QuestionTitle) != datastore::MessageService::Yes)
        return;
    const int keywordID = m_owner->keywordID();
    // With no row yet (suggested or pending text), only the box is cleared.
    if (keywordID != 0) {
        const auto wordsBefore = datastore::getKeywordSearchWords(lib, CmdDeleteClickCode, keywordID);
        // A failed read stops before anything is written or cleared.
        if (!wordsBefore)
            return;
        // The links, the words nobody else uses, the owner's pointer and the
        // row: all or nothing.
        datastore::WriteUnit unit(lib, CmdDeleteClickCode);
        const int ownerType = m_owner->ownerTypeID();
        // Only a stored item of one of the three kinds has its keyword pointer cleared.
        const bool clearOwner = m_owner->ownerID() > 0 && isItemKind(ownerType);
        if (!unit || !datastore::deleteOrphans(lib, {datastore::IdSet::One, keywordID}) ||
            (clearOwner && !datastore::clearKeywordID(lib, m_owner->ownerID(), ownerType)) ||
            !datastore::deleteKeywordRows(lib, {datastore::IdSet::One, keywordID}) || !unit.commit())
            return;
        // Index words are removed only after the commit succeeds.
        dropGoneIndexWords(*wordsBefore);
    }
    EditorFrame::setBoxText(txtKeywords, QString());
    // The empty box becomes the saved state, so closing asks nothing.
    markKeywordsSaved();
    // With 0 held, closing hands back the saved value "0", which savedKeywordID reads as no row.
    m_owner->setKeywordID(0);
}

void KeywordsDialog::reject()
{
    // Both the Cancel button and the dialog's own reject path arrive here.
    const QString label = getKeywordsChange();
    if (!label.isEmpty()) {
        const int answer = datastore::askYesNoCancel(
            m_services.library().messages(),
            QStringLiteral("You have changed ") + label + QStringLiteral(", and possibly other information.") +
                datastore::CrLf + QStringLiteral("Would you like to update the changes?"),
            datastore::QuestionTitle);
        // Cancel, or a Yes whose save stored nothing, keeps the dialog and
        // what the user typed.
        if (answer == datastore::MessageService::Cancel ||
            (answer == datastore::MessageService::Yes && save() == Outcome::NotSaved)) {
            // Keeps the owner's saved value in step with a keywordID that Delete may have changed,
            // even though the dialog stays open.
            m_owner->handBack();
            return;
        }
    }
    // No change, an answer of No, or a save that stored or parked the text: the dialog closes.
    closeAndHandBack();
}

} // namespace larkspan::editing
