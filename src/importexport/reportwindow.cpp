/*
 * Builds the modal report dialog: a label naming import or export, a read-only wrapping text view,
 * and Save As and Exit buttons. prepare must be called before each showing to set the text and the
 * label. saveAs writes the stored text rather than the displayed copy. F1 calls the optional
 * showHelp callback.
 */
#include "reportwindow.h"

#include "core/importreport.h"

#include "datastore/library.h"
#include "datastore/msgutil.h"
#include "forms/formwidgets.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace larkspan::importexport {

namespace {

// The code sent to the library's report when saving the log fails.
constexpr int SaveLogToFileCode = 10432;

} // namespace

ReportWindow::ReportWindow(datastore::Library &lib, QWidget *parent) : QDialog(parent), m_lib(lib)
{
    setObjectName(QStringLiteral("fLogError"));
    setWindowTitle(ReportWindowTitle);
    m_label = new QLabel(ImportReportLabel, this);
    m_label->setObjectName(QStringLiteral("lblLog"));
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("txtLog"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_save = forms::namedButton(this, QStringLiteral("cmdSaveAS"), QStringLiteral("&Save As..."));
    m_exit = forms::namedButton(this, QStringLiteral("CmdExit"), QStringLiteral("E&xit"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(24, 20, 24, 16);
    grid->addWidget(m_label, 0, 0, 1, 4);
    grid->addWidget(m_log, 1, 0, 1, 4);
    grid->addWidget(m_save, 2, 1);
    grid->addWidget(m_exit, 2, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(1, 1);
    // 6390 x 4245 twips at 15 twips a pixel.
    resize(426, 283);

    connect(m_save, &QPushButton::clicked, this, [this] { saveAs(); });
    // Exit rejects the dialog rather than accepting it.
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void ReportWindow::prepare(const QString &text, bool isExport)
{
    // The raw text keeps its CR LF endings for saveAs, and only the shown copy is changed. So
    // "a\r\nb" displays as two lines and is saved unchanged.
    m_text = text;
    m_label->setText(isExport ? ExportReportLabel : ImportReportLabel);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_log->setPlainText(shown);
}

QString ReportWindow::label() const
{
    return m_label->text();
}

bool ReportWindow::saveAs()
{
    const auto path = m_lib.messages().saveFileName(QStringLiteral("Save As"), QString(),
                                                    QStringLiteral("All Files (*.*);;Text Files (*.txt)"));
    // A null result and an empty path both count as the user cancelling, and nothing is reported.
    if (!path || path->isEmpty())
        return false;
    QString error;
    if (!saveReportText(*path, m_text, &error)) {
        // The writer's message is reported with this file's code and the fixed value 75, and the
        // success box is skipped.
        m_lib.report(SaveLogToFileCode, datastore::Error{75, error});
        return false;
    }
    datastore::showInfoMessage(m_lib.messages(), QStringLiteral("Import report has been successfully saved."),
                               QStringLiteral("Import Report"));
    return true;
}

void ReportWindow::keyReleaseEvent(QKeyEvent *event)
{
    // Without a showHelp callback, F1 falls through to the dialog's default key handling.
    if (event->key() == Qt::Key_F1 && showHelp) {
        showHelp();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

} // namespace larkspan::importexport
