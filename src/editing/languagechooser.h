#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::browser {
class WindowRegistry;
}

namespace larkspan::editing {

inline const QString LanguageChooserName = QStringLiteral("fSlctLanguage");

// `fSlctLanguage`: the language of a procedure typed into a page class when
// its text is neither a VBScript procedure nor a JavaScript function. The
// user picks one of the library's languages, or adds one first.
class LanguageChooser final : public QDialog
{
    Q_OBJECT

public:
    explicit LanguageChooser(datastore::Library &lib, QWidget *parent = nullptr);

    // The language chosen with OK; 0 when the dialog was cancelled or closed.
    int languageID() const { return m_languageID; }
    // Called each time the dialog is shown: no language yet, the list fresh.
    void prepare();

    QLabel *lblLanguage;
    QListWidget *lstLanguage;
    QLineEdit *txtLanguage;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QPushButton *cmdAdd;

    void cmdOK_Click();
    void cmdAdd_Click();

private:
    void fillLanguageList();

    datastore::Library &m_lib;
    int m_languageID = 0;
};

// Shows the dialog modally through the registry; the language chosen, 0 for none.
int chooseLanguage(browser::WindowRegistry &registry);

} // namespace larkspan::editing
