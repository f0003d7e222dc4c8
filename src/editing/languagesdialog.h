#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::editing {

inline const QString LanguagesWindowName = QStringLiteral("fLanguage");

// `fLanguage`: the languages that classes and procedures carry. Languages
// the user added can be renamed and, while nothing uses them, deleted; the
// supplied ones stay as they are.
class LanguagesDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit LanguagesDialog(datastore::Library &lib, QWidget *parent = nullptr);

    // Called each time the dialog is shown: the list fresh, adding.
    void prepare();

    // The name the box was loaded with by Edit; empty while adding.
    const QString &savedValue() const { return m_savedValue; }

    QLabel *lblLanguage;
    QLineEdit *txtLanguage;
    QListWidget *lstLanguage;
    QPushButton *cmdAdd;
    QPushButton *cmdEdit;
    QPushButton *cmdSave;
    QPushButton *cmdDelete;
    QPushButton *cmdCancel;

    void cmdAdd_Click();
    void cmdEdit_Click();
    void cmdSave_Click();
    void cmdDelete_Click();

private:
    void fillLanguageList();
    // The selected language when the user added it; otherwise says why not
    // (the name followed by refusal for a supplied one) and answers "".
    QString selectedUserLanguage(const QString &refusal) const;
    void inform(const QString &text) const;
    void startAdding();

    datastore::Library &m_lib;
    QString m_savedValue;
};

} // namespace larkspan::editing
