/*
 * Registers each editing window with the window registry under its name. Each entry pairs a
 * factory that builds the window as a child of the main widget with a callback that receives the
 * window and the opener's WindowRequest. The three item editors share registerEditor, which picks
 * the request field through a member pointer. Both copy dialogs share one callback that reaches
 * them through their CopyDialog base. The language, languages and noise-word dialogs ignore the
 * request.
 */
#include "editingwindows.h"

#include "applicationeditor.h"
#include "authorsdialog.h"
#include "classeditor.h"
#include "codeeditor.h"
#include "copydialogs.h"
#include "languagechooser.h"
#include "languagesdialog.h"
#include "noisewordsdialog.h"

#include "browser/browserservices.h"
#include "browser/windowregistry.h"

namespace larkspan::editing {

namespace {

// An item editor, created for the record its opener names; one that is
// loaded already keeps its record and its edits.
template <typename Editor>
void registerEditor(browser::BrowserServices &services, const QString &name, int browser::WindowRequest::*id)
{
    // The factory captures services by reference, so that object must outlive every later call of
    // the factory.
    services.registry().registerWindow(
        name, [&services] { return new Editor(services, services.mainWidget()); },
        [id](QWidget *w, const browser::WindowRequest &request) {
            // qobject_cast yields null for a widget of another type, and such a window is left
            // unchanged.
            if (auto *editor = qobject_cast<Editor *>(w))
                editor->loadOnce(request.*id);
        });
}

} // namespace

void registerEditingWindows(browser::BrowserServices &services)
{
    browser::WindowRegistry &registry = services.registry();
    registerEditor<CodeEditor>(services, CodeEditorName, &browser::WindowRequest::codeID);
    registerEditor<ApplicationEditor>(services, ApplicationEditorName, &browser::WindowRequest::appID);
    registerEditor<ClassEditor>(services, ClassEditorName, &browser::WindowRequest::classID);
    registry.registerWindow(
        LanguageChooserName, [&services] { return new LanguageChooser(services.library(), services.mainWidget()); },
        [](QWidget *w, const browser::WindowRequest &) {
            if (auto *dialog = qobject_cast<LanguageChooser *>(w))
                dialog->prepare();
        });
    // One callback serves both copy dialogs, because a cast to their common base accepts an
    // AddClassDialog and an AddCodeDialog alike.
    const auto prepareCopy = [](QWidget *w, const browser::WindowRequest &request) {
        if (auto *dialog = qobject_cast<CopyDialog *>(w))
            dialog->prepare(request);
    };
    registry.registerWindow(
        AuthorsWindowName, [&services] { return new AuthorsDialog(services, services.mainWidget()); },
        [](QWidget *w, const browser::WindowRequest &request) {
            if (auto *dialog = qobject_cast<AuthorsDialog *>(w))
                dialog->prepare(request);
        });
    registry.registerWindow(
        LanguagesWindowName, [&services] { return new LanguagesDialog(services.library(), services.mainWidget()); },
        [](QWidget *w, const browser::WindowRequest &) {
            if (auto *dialog = qobject_cast<LanguagesDialog *>(w))
                dialog->prepare();
        });
    registry.registerWindow(
        NoiseWordsWindowName, [&services] { return new NoiseWordsDialog(services, services.mainWidget()); },
        [](QWidget *w, const browser::WindowRequest &) {
            if (auto *dialog = qobject_cast<NoiseWordsDialog *>(w))
                dialog->prepare();
        });
    registry.registerWindow(
        AddClassDialogName, [&services] { return new AddClassDialog(services, services.mainWidget()); }, prepareCopy);
    registry.registerWindow(
        AddCodeDialogName, [&services] { return new AddCodeDialog(services, services.mainWidget()); }, prepareCopy);
}

} // namespace larkspan::editing
