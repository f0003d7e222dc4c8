/*
 * Registers five windows with the browser's window registry under the name constants from the
 * header. Each gets a factory lambda that builds the window with the main widget as its parent.
 * Three also get a second lambda that fills an existing window from a request's values before it
 * is shown. The lambdas capture services by reference, so the services object must outlive the
 * registry's use of them.
 */
#include "importexportwindows.h"

#include "exportdialog.h"
#include "importdialog.h"
#include "importprogress.h"
#include "reportwindow.h"

#include "browser/browserservices.h"
#include "browser/windowregistry.h"

namespace larkspan::importexport {

void registerImportExportWindows(browser::BrowserServices &services)
{
    browser::WindowRegistry &registry = services.registry();
    registry.registerWindow(ImportDialogName, [&services] { return new ImportDialog(services, services.mainWidget()); });
    registry.registerWindow(ImportProgressName, [&services] {
        return new ImportProgressWindow(services.library(), services.mainWidget());
    });
    registry.registerWindow(
        ReportWindowName,
        [&services] {
            auto *w = new ReportWindow(services.library(), services.mainWidget());
            // The callback captures services, not the window, and asks for help with an empty
            // topic string.
            w->showHelp = [&services] { services.showHelp(QString()); };
            return w;
        },
        [](QWidget *w, const browser::WindowRequest &request) {
            // The cast yields null for a widget of another type, so a mismatched window is left
            // untouched.
            if (auto *report = qobject_cast<ReportWindow *>(w))
                report->prepare(request.values.value(QStringLiteral("text")).toString(),
                                request.values.value(QStringLiteral("isExport")).toBool());
        });
    registry.registerWindow(
        ExportDialogName, [&services] { return new ExportDialog(services, services.mainWidget()); },
        [&services](QWidget *w, const browser::WindowRequest &request) {
            auto *dialog = qobject_cast<ExportDialog *>(w);
            if (!dialog)
                return;
            // Any nonzero ID means the request names its own target, and then all three IDs come
            // from it. For example, appID 3 with zero class and code IDs exports app 3 with class
            // 0 and code 0. Only when all three are zero does the browser's current selection fill
            // them.
            const bool named = request.appID || request.classID || request.codeID;
            const browser::BrowserState &state = services.state();
            dialog->prepare(request.values.value(QStringLiteral("lblExport")).toString(),
                            named ? request.appID : state.currentAppID, named ? request.classID : state.currentClassID,
                            named ? request.codeID : state.currentCodeID);
        });
    registry.registerWindow(
        OverwriteBoxName, [&services] { return new OverwriteBox(services.library(), services.mainWidget()); },
        [](QWidget *w, const browser::WindowRequest &request) {
            if (auto *box = qobject_cast<OverwriteBox *>(w)) {
                box->prepare();
                box->setQuestion(request.values.value(QStringLiteral("lblMsg")).toString());
            }
        });
}

} // namespace larkspan::importexport
