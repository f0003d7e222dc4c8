#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace larkspan::browser {
class BrowserServices;
}

namespace larkspan::editing {

inline const QString NoiseWordsWindowName = QStringLiteral("fCommonWord");

// `fCommonWord`: adds words to and deletes words from the noise words. Each
// change is stored at once; keyword building reads the noise words at start-up,
// so it follows the change from the next start of the program.
class NoiseWordsDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit NoiseWordsDialog(browser::BrowserServices &services, QWidget *parent = nullptr);

    // Called each time the dialog is shown: the list fresh, the box empty.
    void prepare();

    QLabel *lblCommon;
    QListWidget *lstCommon;
    QLineEdit *txtAddcommonWord;
    QPushButton *cmdAdd;
    QPushButton *cmdDelete;
    QPushButton *cmdCancel;

    void cmdAdd_Click();
    void cmdDelete_Click();

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void fillNoiseWordList();

    browser::BrowserServices &m_services;
};

} // namespace larkspan::editing
