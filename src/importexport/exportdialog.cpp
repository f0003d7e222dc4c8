/*
 * The export dialog and its overwrite question. ExportDialog keeps the application, class and
 * procedure ids given by prepare and lets the user type or pick a destination. On Export those ids
 * decide whether a whole application, one class or one procedure is written, with a question first
 * when the destination is the source's own location. Application and class exports go through the
 * export road with a DialogExportFace: its overwrite question opens an OverwriteBox through the
 * window registry, and its progress uses the shared progress window. A single procedure is written
 * or appended here, and every outcome is gathered in an ExportRun that chooses the closing message
 * and the report.
 */
#include "exportdialog.h"

#include "importexportwindows.h"

#include "browser/browserservices.h"
#include "browser/helpviewer.h"
#include "browser/progresswindow.h"
#include "browser/windowregistry.h"
#include "datastore/library.h"
#include "datastore/lookups.h"
#include "datastore/msgutil.h"
#include "forms/formwidgets.h"
#include "road/codeexport.h"
#include "road/exportroad.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace larkspan::importexport {

namespace {

// One help topic serves F1 in both dialogs and the folder picker's help address.
const QString HelpAnchor = QStringLiteral("UseReuseExport");
// The label's width as the dialog opens: the dialog's 376 pixels less its margins.
constexpr int LabelWidth = 376 - 2 * 16;

// The export road's face in the running program: the five-button question
// through the window registry and the shared progress window.
class DialogExportFace final : public ExportFace
{
public:
    // The services are held by reference: a face lives only for one exportNow call, and the dialog
    // that owns the services outlives it.
    explicit DialogExportFace(browser::BrowserServices &services) : m_services(services) {}

    // The box gets its question through the "lblMsg" value of the modal request. A registry that
    // cannot open it counts as Cancel.
    int askOverwrite(const QString &question) override
    {
        browser::WindowRegistry &registry = m_services.registry();
        browser::WindowRequest request{OverwriteBoxName, QString(), browser::Modality::Modal};
        request.values.insert(QStringLiteral("lblMsg"), question);
        if (!registry.open(request))
            return ExportCancel;
        // The answer must be read before unload. Anything but an OverwriteBox under that name
        // counts as Cancel.
        const auto *box = qobject_cast<OverwriteBox *>(registry.loaded(OverwriteBoxName));
        const int answer = box ? box->answer() : ExportCancel;
        registry.unload(OverwriteBoxName);
        return answer;
    }
    void showProgress(const QString &title) override
    {
        m_services.progress().showProgressWindow(title);
        // The files are written without a turn of the event loop: the
        // window is painted now or not before it closes.
        if (QWidget *window = m_services.registry().loaded(browser::ProgressHost::WindowName))
            browser::paintWhenShown(*window);
    }
    void stepProgress(float step) override { m_services.progress().stepProgressBar(step); }
    void closeProgress() override { m_services.progress().unloadProgressWindow(); }

private:
    browser::BrowserServices &m_services;
};

// Only the file name is searched, so a dot in a folder name never counts. "out/Form1.frm" gives
// "frm"; "out.v/Form1" and "Form1." both give an empty extension.
QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace

// Each of the five buttons stores its answer, 1 to 5, and accepts. Closing the window any other
// way leaves m_answer as it was: 5 by default or after prepare().
OverwriteBox::OverwriteBox(const datastore::Library &lib, QWidget *parent) : QDialog(parent)
{
    setObjectName(OverwriteBoxName);
    setWindowTitle(datastore::QuestionTitle);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lblMsg"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 24, 30, 16);
    layout->addWidget(m_message, 1);
    auto *row = new QHBoxLayout;
    const struct
    {
        const char16_t *name;
        const char16_t *caption;
        int answer;
    } buttons[] = {{u"cmdYes", u"&Yes", 1}, {u"cmdYesToAll", u"Y&es to all", 2}, {u"cmdNo", u"&No", 3},
                   {u"cmdNoToAll", u"N&o to all", 4}, {u"cmdCancel", u"&Cancel", 5}};
    for (const auto &b : buttons) {
        QPushButton *pb = forms::namedButton(this, QString::fromUtf16(b.name), QString::fromUtf16(b.caption));
        // The answer is copied into a local so each lambda captures its own button's value.
        const int answer = b.answer;
        connect(pb, &QPushButton::clicked, this, [this, answer] {
            m_answer = answer;
            accept();
        });
        row->addWidget(pb);
    }
    layout->addLayout(row);
    // 7965 x 3195 twips at 15 twips a pixel.
    resize(531, 213);
    browser::installHelpKey(*this, lib, HelpAnchor);
}

void OverwriteBox::setQuestion(const QString &text)
{
    // The text is copied because replace works in place. A CR LF pair becomes one LF so the label
    // breaks each line once.
    QString shown = text;
    m_message->setText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QString OverwriteBox::question() const
{
    return m_message->text();
}

// With WA_DeleteOnClose the dialog is deleted once closed, so the close() at the end of a
// successful exportNow ends its life.
ExportDialog::ExportDialog(browser::BrowserServices &services, QWidget *parent) : QDialog(parent), m_services(services)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(ExportDialogName);
    setWindowTitle(QStringLiteral("Export Code File(s)"));
    m_label = new QLabel(QStringLiteral("Application to export:"), this);
    m_label->setObjectName(QStringLiteral("lblExport"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Three lines of height leave room for a long label to wrap.
    m_label->setMinimumHeight(3 * m_label->fontMetrics().lineSpacing());
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("txtPath"));
    auto *pathLabel = new QLabel(QStringLiteral("Export &destination:"), this);
    pathLabel->setObjectName(QStringLiteral("lblPath"));
    pathLabel->setBuddy(m_path);
    m_pick = forms::namedButton(this, QStringLiteral("cmdPath"), QStringLiteral("..."));
    m_pick->setFixedWidth(30);
    m_export = forms::namedButton(this, QStringLiteral("cmdExport"), QStringLiteral("&Export"));
    m_cancel = forms::namedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->addWidget(m_label, 0, 0, 1, 2);
    grid->addWidget(pathLabel, 1, 0, 1, 2);
    grid->addWidget(m_path, 2, 0);
    grid->addWidget(m_pick, 2, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_export);
    row->addStretch(1);
    row->addWidget(m_cancel);
    row->addStretch(1);
    grid->addLayout(row, 3, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 1);
    // 5640 x 2820 twips at 15 twips a pixel.
    resize(376, 188);

    connect(m_pick, &QPushButton::clicked, this, &ExportDialog::pickDestination);
    connect(m_export, &QPushButton::clicked, this, &ExportDialog::exportNow);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The path starts empty, so Export starts disabled.
    adjustCmdButtons();
    // Every control watches for F1: the destination box, which has the
    // focus when the dialog opens, keeps the keys it is given from the dialog.
    browser::installHelpKey(*this, [this] { m_services.showHelp(HelpAnchor); });
}

void ExportDialog::prepare(const QString &label, int appID, int classID, int codeID)
{
    // A long name is cut short to the label's width, whole in its tool tip.
    if (!label.isEmpty())
        forms::setFittedCaption(m_label, label, LabelWidth);
    // The ids stay fixed until the next prepare; exportNow picks its branch from them alone.
    m_appID = appID;
    m_classID = classID;
    m_codeID = codeID;
}

void ExportDialog::setDestination(const QString &path)
{
    m_path->setText(path);
    adjustCmdButtons();
}

QString ExportDialog::destination() const
{
    return m_path->text();
}

// Export is enabled only while the path is not empty. setDestination and pickDestination call this
// after each change they make.
void ExportDialog::adjustCmdButtons()
{
    m_export->setEnabled(!m_path->text().isEmpty());
}

void ExportDialog::pickDestination()
{
    datastore::Library &lib = m_services.library();
    QString start = m_path->text();
    // For a class, a path that names a file starts the picker at that file's folder:
    // "/out/Form1.frm" starts at "/out". A folder path, or any path for an application, is used as
    // it is.
    if (m_classID > 0 && !start.isEmpty() && !QFileInfo(start).isDir())
        start = QFileInfo(start).absolutePath();
    const auto folder = lib.messages().folderName(QStringLiteral("Specify A Path"), start,
                                                  browser::helpAddress(lib.folder(), HelpAnchor));
    // A null or empty answer means the picker was cancelled, and the path is left alone.
    if (!folder || folder->isEmpty())
        return;
    QString path = *folder;
    // For a class, the class's file name is joined to the chosen folder with exactly one "/". An
    // application keeps the folder alone.
    if (m_classID > 0) {
        if (!path.endsWith(u'/'))
            path += u'/';
        path += datastore::getClassFileNameByID(lib, m_classID);
    }
    m_path->setText(path);
    adjustCmdButtons();
}

// Returns false only when the user cancels the append question. A refused destination or a failed
// write still returns true, with the failure recorded in run.
bool ExportDialog::exportProcedure(const QString &dest, bool sameYes, ExportRun &run)
{
    datastore::Library &lib = m_services.library();
    // A destination that fileInChosenFolder rejects is recorded as a failure and never written.
    if (!fileInChosenFolder(dest)) {
        run.failed(linkRefusedLine(dest));
        return true;
    }
    bool append = false;
    // When the user has already agreed to overwrite the source (sameYes), no append question is
    // asked and the file is overwritten.
    if (!sameYes && QFileInfo::exists(dest)) {
        const int answer = datastore::askYesNoCancel(
            lib.messages(),
            QStringLiteral("The file '") + dest + QStringLiteral("' already exists.") + datastore::CrLf
                + QStringLiteral("Would you like to append the content to the end of the file?") + datastore::CrLf
                + datastore::CrLf + QStringLiteral("Click 'Yes' to append, click 'No' to overwrite."),
            datastore::QuestionTitle);
        if (answer == datastore::MessageService::Cancel)
            return false;
        append = answer == datastore::MessageService::Yes;
    }
    // Existence is checked after the question. wrote() is told whether an existing file was
    // overwritten rather than appended to.
    const bool existed = QFileInfo::exists(dest);
    QString reason;
    const bool ok = append ? appendProcedureFile(lib, dest, m_codeID, &reason)
                           : writeProcedureFile(lib, dest, m_codeID, &reason);
    if (ok)
        run.wrote(dest, existed && !append);
    else
        run.failed(notWrittenLine(dest, reason));
    return true;
}

bool ExportDialog::exportNow()
{
    // A second Export while one is running, for example from a nested event loop in a modal
    // question, is refused.
    if (m_running)
        return false;
    m_running = true;
    // The destructor clears m_running on every return path, including the many early returns
    // below.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_running};

    datastore::Library &lib = m_services.library();
    auto &messages = lib.messages();
    const QString dest = m_path->text();
    const QString appPath = datastore::getAppPathByID(lib, m_appID);
    ExportRun run;
    DialogExportFace face(m_services);
    QString kind;
    bool sameYes = false;
    // Only Yes goes on; No and Cancel both stop the export.
    const auto askSameLocation = [&](const QString &what) {
        return datastore::askYesNoCancel(messages,
                                         QStringLiteral("Your export destination is the same as original source "
                                                        "location.")
                                             + datastore::CrLf
                                             + QStringLiteral("Are you sure you want to overwrite your existing ")
                                             + what + QStringLiteral("?"),
                                         datastore::QuestionTitle)
               == datastore::MessageService::Yes;
    };

    // The branch is chosen by the ids: no class but an application exports the whole application;
    // a class exports a procedure when codeID is set, else the class; with neither, nothing is
    // selected.
    if (m_classID <= 0 && m_appID > 0) {
        if (sameLocation(dest, appPath)) {
            if (!askSameLocation(QStringLiteral("source files")))
                return false;
            sameYes = true;
        }
        // False means the run was cancelled. Files written before that point are still reported,
        // but no closing message is shown.
        if (!exportApplication(lib, m_appID, dest, sameYes, run, face)) {
            // What was written before the Cancel is still told.
            if (run.needsReport())
                showReport(run);
            return false;
        }
        kind = QStringLiteral("application");
    } else if (m_classID > 0) {
        // A class destination needs an extension: "out/Form1" is refused, while "out/Form1.frm"
        // goes on.
        if (extensionOf(dest).isEmpty()) {
            datastore::showCriticalMessage(messages, QStringLiteral("Please enter a file name with extention."),
                                           datastore::ErrorTitle);
            return false;
        }
        const QString classPath = datastore::getClassPathByID(lib, m_classID);
        // The class's source file is rebuilt under the application's path from its stored path, so
        // that a destination equal to it triggers the overwrite question.
        const QString source = appPath + u'/' + relativeFilePath(classPath, backslashOf(classPath, appPath));
        if (sameLocation(dest, source)) {
            if (!askSameLocation(QStringLiteral("source file")))
                return false;
            sameYes = true;
        }
        if (m_codeID != 0) {
            if (!exportProcedure(dest, sameYes, run))
                return false;
            kind = QStringLiteral("code");
        } else {
            if (!exportClass(lib, m_classID, dest, sameYes, run, face))
                return false;
            if (run.classFiles.isEmpty() && run.failures == 0) {
                // The user kept the existing file: nothing was exported.
                datastore::showInfoMessage(messages, QStringLiteral("The class has not been exported."),
                                           QStringLiteral("Export class"));
                return false;
            }
            kind = QStringLiteral("class");
        }
    } else {
        datastore::showInfoMessage(messages, QStringLiteral("Please select an item to export."),
                                   datastore::InfoTitle);
        return false;
    }

    // A run with any failure, or a class left out, never says it succeeded.
    const bool succeeded = run.clean();
    // On success the Export button is re-checked and the success message names the kind, for
    // example "The class has been successfully exported."
    if (succeeded) {
        adjustCmdButtons();
        datastore::showInfoMessage(messages, QStringLiteral("The ") + kind + QStringLiteral(" has been successfully exported."),
                                   QStringLiteral("Export ") + kind);
    } else if (run.failures > 0) {
        datastore::showInfoMessage(messages, run.failureMessage(kind), QStringLiteral("Export ") + kind);
    }
    if (run.needsReport())
        showReport(run);
    // close() comes last, so the report opens while the dialog still exists.
    if (succeeded)
        close();
    return true;
}

void ExportDialog::showReport(const ExportRun &run)
{
    // The report opens modal with its text and the export flag, and is unloaded as soon as open
    // returns.
    browser::WindowRequest request{ReportWindowName, QString(), browser::Modality::Modal};
    request.values.insert(QStringLiteral("text"), run.reportText());
    request.values.insert(QStringLiteral("isExport"), true);
    m_services.registry().open(request);
    m_services.registry().unload(ReportWindowName);
}

} // namespace larkspan::importexport
