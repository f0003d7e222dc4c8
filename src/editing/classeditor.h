#pragma once

#include "editorframe.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace larkspan::editing {

inline const QString ClassEditorName = QStringLiteral("fClass");

// `fClass`: adds a class or module to an application or edits one: its
// name, application, language, file path, dates, comment and declaration
// text. The comment is stored in the style of the class's language, and a
// change of language restyles the comments of all its procedures.
class ClassEditor final : public EditorFrame
{
    Q_OBJECT

public:
    ClassEditor(browser::BrowserServices &services, QWidget *parent = nullptr);

    bool save() override;
    // The Code button: the procedure copy dialog for this class.
    void cmdCode_Click();

    QLineEdit *txtClassName;
    QLineEdit *txtClassID;
    QComboBox *cmbAppName;
    QComboBox *cmbLanguage;
    QLineEdit *txtClassPathInApp;
    QLineEdit *txtDate;
    QPlainTextEdit *txtClassComment;
    QPlainTextEdit *txtClassDI;
    QPushButton *cmdZoom1;
    QPushButton *cmdZoom2;
    QPushButton *cmdAddNew;
    QPushButton *cmdCode;
    QPushButton *cmdSave;
    QPushButton *cmdKeywords;
    QPushButton *cmdAuthor;
    QPushButton *CmdExit;

protected:
    QString newRecordSentence() const override;
    bool showsSavedRecord() const override;
    QString ownerName() const override;
    void clearForm() override;
    void becomeNewRecord() override;
    void loadRecord(int classID) override;
    std::optional<StoredRecord> readStored(int classID) override;
    QString nodeKeyOf(const StoredRecord &stored) const override;
    void ownerGone(const Owner &owner) override;

private:
    // After a save: the page, when it shows the class or one of the
    // procedures whose comments a new language restyled, shows it as stored.
    void refreshPage(int classID, bool proceduresRestyled);
    void fillCombo(QComboBox *combo, const QStringList &entries, const QString &name, Qt::CaseSensitivity cs,
                   const QString &placeholder);
};

} // namespace larkspan::editing
