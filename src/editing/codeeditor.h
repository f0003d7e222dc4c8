#pragma once

#include "editorframe.h"

#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace larkspan::editing {

inline const QString CodeEditorName = QStringLiteral("fCode");

// `fCode`: adds a procedure to a class or edits one: its name, comment,
// code and dates, and the class (with its application) it belongs to. Its
// Save road finds the class and language, restyles the comment, stores the
// procedure with its keyword row, authors, dates, script language and
// marker in one unit, and puts it into the contents tree.
class CodeEditor final : public EditorFrame
{
    Q_OBJECT

public:
    CodeEditor(browser::BrowserServices &services, QWidget *parent = nullptr);

    int codeID() const { return recordID(); }
    bool save() override;

    QLineEdit *txtCodeName;
    QLineEdit *txtCodeID;
    QComboBox *cboAppName;
    QComboBox *cboClassName;
    QLineEdit *txtDate;
    QLineEdit *txtClassPath;
    QLineEdit *txtLanguage;
    QPlainTextEdit *txtCodeComment;
    QPushButton *cmdZoom1;
    QPlainTextEdit *txtCode;
    QPushButton *cmdZoom2;
    QPushButton *cmdAddNew;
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
    void loadRecord(int codeID) override;
    std::optional<StoredRecord> readStored(int codeID) override;
    QString nodeKeyOf(const StoredRecord &stored) const override;
    void storedTakenIn(const StoredRecord &stored) override;
    void ownerGone(const Owner &owner) override;

private:
    void fillAppCombo(const QString &appName);
    void fillClassCombo(const QString &appName, const QString &className);
    void appClicked();
    void classClicked(int index);
    void classTextChanged(const QString &text);
    void setCombosEnabled(bool enabled);
    void showLanguage(const QString &classLanguage);
    // Shows again what the page shows of this procedure, or of the classes
    // given (a class's page holds its procedures' markers).
    void refreshPage(int classID = 0, int formerClassID = 0);
    void zoom(QPlainTextEdit *box, const QString &caption);
    // The script language of a new procedure in a page class; 0 when the
    // user cancelled the choice.
    int scriptLanguageFor(const QString &code);
    // The class the two boxes name, known by its identifier: the stored
    // class of a loaded procedure, the class preset from the contents tree,
    // or the entry picked from the list. It holds while both boxes show the
    // texts it was known with; 0 once the user has typed over them.
    void knowClass(int classID, const QString &classText);
    int knownClass() const;

    std::vector<int> m_classIDs;
    struct KnownClass
    {
        int id = 0;
        QString appText;
        QString classText;
    };
    KnownClass m_knownClass;
};

} // namespace larkspan::editing
