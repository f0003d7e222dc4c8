#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace larkspan::browser {
class BrowserServices;
struct WindowRequest;
} // namespace larkspan::browser

namespace larkspan::editing {

inline const QString SearchWordDialogName = QStringLiteral("fEditSearchWord");

// `fEditSearchWord`: one index word of one item's keyword row, renamed for
// every item that links it, or, when the new word is another index word
// already, merged into that word for this keyword row. The index pane opens
// it for the selected word; the change and the index list's update are the
// browser's index edit.
class SearchWordDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit SearchWordDialog(browser::BrowserServices &services, QWidget *parent = nullptr);

    // Called each time the dialog is shown: the keyword row and the word
    // ("keywordID", "txtWord") its opener names, and an empty new word.
    void prepare(const browser::WindowRequest &request);

    int keywordID() const { return m_keywordID; }

    QLabel *lblWord;
    QLineEdit *txtWord;
    QLabel *lblNew;
    QLineEdit *txtNew;
    QPushButton *cmdSave;
    QPushButton *cmdCancel;

    void cmdSave_Click();

private:
    browser::BrowserServices &m_services;
    int m_keywordID = 0;
};

} // namespace larkspan::editing
