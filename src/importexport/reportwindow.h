#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::importexport {

// `fLogError` ("Log Errors"): the report of an import or an export, shown
// modally, with Save As. The opener hands the text and whether it is an
// export report for one showing.
class ReportWindow final : public QDialog
{
    Q_OBJECT

public:
    explicit ReportWindow(datastore::Library &lib, QWidget *parent = nullptr);

    // For the next showing: the report text (CR LF line ends) and its kind.
    void prepare(const QString &text, bool isExport);
    QString text() const { return m_text; }
    QString label() const;

    // Save As: asks for a file and writes the shown text there. True when a
    // file was written; false when the user cancelled or the write failed
    // (then reported, and no success message follows).
    bool saveAs();

    // F1: the help pages' start page.
    std::function<void()> showHelp;

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    datastore::Library &m_lib;
    QString m_text;
    QLabel *m_label;
    QPlainTextEdit *m_log;
    QPushButton *m_save;
    QPushButton *m_exit;
};

} // namespace larkspan::importexport
