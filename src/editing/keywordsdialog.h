#pragma once

#include "handbacks.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace larkspan::browser {
class BrowserServices;
struct WindowRequest;
} // namespace larkspan::browser

namespace larkspan::editing {

// `fKeywords`: the keyword text of one application, class or procedure and
// the separator between its words. For a stored item it writes the keyword
// row and its search words itself and hands the row back to the editor that
// opened it, through the KeywordOwner the request carries: the row's
// identifier is the owner's keywordID while the dialog works, and becomes
// the owner's saved value when the dialog closes. For an item not stored yet
// it writes nothing: the text goes to the owner's pendingText, which the
// item's save writes with the item. No other editor is touched.
class KeywordsDialog final : public QDialog
{
    Q_OBJECT

public:
    static inline const QString HelpAnchor = QStringLiteral("UseDocEdit");
    static inline const QString MsgTitle = QStringLiteral("Add Or Modify Keywords");

    explicit KeywordsDialog(browser::BrowserServices &services, QWidget *parent = nullptr);

    // Called each time the dialog is shown: fresh controls, then the item's
    // stored keyword text, or words suggested from its comment when it has
    // none; for a new item (askOnly) only the owner's kind.
    void prepare(const browser::WindowRequest &request);

    // The keyword row the dialog holds for its owner; 0 for none.
    int keywordID() const;

    QLabel *lblName;
    QLineEdit *txtName;
    QLabel *lblKeywords;
    QPlainTextEdit *txtKeywords;
    QLabel *lblSeparator;
    QComboBox *cboSeparator;
    QPushButton *cmdSave;
    QPushButton *cmdDelete;
    QPushButton *cmdCancel;

    void cmdSave_Click();
    void cmdDelete_Click();
    // Closing by Cancel, Escape or the close box: offers to save a change
    // first; the keyword row goes back to the owner however the dialog ends.
    void reject() override;

    // The label of the first change since the text was loaded or saved
    // ("Keywords", "Keyword Separator"); "" when nothing changed.
    QString getKeywordsChange() const;

private:
    // OwnerGone: the item was deleted while the dialog was open; nothing was
    // written, the editor has said so, and the dialog has nothing left to do.
    // Pending: the item is not stored yet; the text waits for its save.
    enum class Outcome { NothingChanged, Saved, NotSaved, OwnerGone, Pending };

    // The Save steps: checks, writes and messages; the dialog stays open.
    Outcome save();
    // Writes the cleaned text as the owner's keyword row with its search
    // words, all in one transaction: Saved, NotSaved or OwnerGone; Pending
    // for an item not stored yet, for which nothing is written.
    Outcome saveKeywords(const QString &text, int separatorID);
    void markKeywordsSaved();
    void closeAndHandBack();
    void fillSeparatorList();
    void selectSeparator(const QString &description);
    void showOwnerKind(int ownerType);
    // The words that left the library with a save or delete leave the index list.
    void dropGoneIndexWords(const QStringList &wordsBefore);

    browser::BrowserServices &m_services;
    // The editor's hand-back object; while none is given, one that belongs
    // to nobody, so nothing reaches an editor that did not open the dialog.
    KeywordOwner m_nobody{0};
    KeywordOwner *m_owner = &m_nobody;
    // The separator entry as last loaded or saved; -1 before the list is filled.
    int m_savedSeparator = -1;
};

} // namespace larkspan::editing
