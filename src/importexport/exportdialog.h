#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace larkspan::browser {
class BrowserServices;
}

namespace larkspan::datastore {
class Library;
}

namespace larkspan::importexport {

struct ExportRun;

// `fMsgBox` ("Larkspan Question"): the export's overwrite question with
// five buttons. answer() is 1 Yes, 2 Yes to all, 3 No, 4 No to all or
// 5 Cancel (also when the window is closed otherwise).
class OverwriteBox final : public QDialog
{
    Q_OBJECT

public:
    // F1 in it opens the export's help topic.
    explicit OverwriteBox(const datastore::Library &lib, QWidget *parent = nullptr);
    void setQuestion(const QString &text);
    QString question() const;
    int answer() const { return m_answer; }
    void prepare() { m_answer = 5; }

private:
    QLabel *m_message;
    int m_answer = 5;
};

// `fExport` ("Export Code File(s)"): writes the application, class or
// procedure its opener chose back to code files. The item is the current
// selection when the dialog is opened, so it always exports what its label
// names, even when the selection moves on while a modeless one is open.
class ExportDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit ExportDialog(browser::BrowserServices &services, QWidget *parent = nullptr);

    // The opener's request: the label, and the selection to export.
    void prepare(const QString &label, int appID, int classID, int codeID);
    void setDestination(const QString &path);
    QString destination() const;
    // The "..." button: the folder picker; for a class or a procedure the
    // class's file name is added to the folder. A cancelled picker changes
    // nothing.
    void pickDestination();
    // The Export button. True when the export ran to its end (with or
    // without a report); false when it was refused or cancelled.
    bool exportNow();
    void adjustCmdButtons();

private:
    bool exportProcedure(const QString &dest, bool sameYes, ExportRun &run);
    void showReport(const ExportRun &run);

    browser::BrowserServices &m_services;
    int m_appID = 0;
    int m_classID = 0;
    int m_codeID = 0;
    bool m_running = false;
    QLabel *m_label;
    QLineEdit *m_path;
    QPushButton *m_pick;
    QPushButton *m_export;
    QPushButton *m_cancel;
};

} // namespace larkspan::importexport
