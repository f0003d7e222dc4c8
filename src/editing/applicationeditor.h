#pragma once

#include "editorframe.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace larkspan::editing {

inline const QString ApplicationEditorName = QStringLiteral("fApplication");

// `fApplication`: adds an application to the library or edits one: its
// name, location, version, description and dates. The languages its classes
// use are shown beside them.
class ApplicationEditor final : public EditorFrame
{
    Q_OBJECT

public:
    ApplicationEditor(browser::BrowserServices &services, QWidget *parent = nullptr);

    bool save() override;
    // The Class button: the class copy dialog for this application.
    void cmdClass_Click();

    QLineEdit *txtID;
    QLineEdit *txtName;
    QLineEdit *txtDate;
    QLineEdit *txtVersion;
    QLineEdit *txtLanguage;
    QLineEdit *txtPath;
    QPlainTextEdit *txtComment;
    QPushButton *cmdAddNew;
    QPushButton *cmdClass;
    QPushButton *cmdSave;
    QPushButton *cmdKeywords;
    QPushButton *cmdAuthors;
    QPushButton *CmdExit;

protected:
    QString extraChangedField() override;
    QString newRecordSentence() const override;
    bool showsSavedRecord() const override;
    QString ownerName() const override;
    void clearForm() override;
    void becomeNewRecord() override;
    void loadRecord(int appID) override;
    std::optional<StoredRecord> readStored(int appID) override;
    QString nodeKeyOf(const StoredRecord &stored) const override;
};

} // namespace larkspan::editing
