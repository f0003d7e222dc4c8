/*
 * Gives the import and export window tests one object that owns a temporary library, a recording
 * window registry and a started main window, built in that order by the constructor. Tests open
 * the import or export window through the registry and reach its widgets by window and object
 * name. Before a modal window appears, recordReports or answerOverwrite swaps in a script for the
 * report window or the overwrite question. Whatever reaches a modal window with no script or no
 * answer left is listed in unscripted, so a test can check that every window was handled.
 */
#pragma once

// A started main window with the import and export windows registered.
// Modal windows (the report window, the five-button question) never run
// their own loop here: the test's script for that window plays the user's
// part; without one, the window is recorded and closed as by its close box.
#include "../browser/commandfixture.h"

#include "importexport/exportdialog.h"
#include "importexport/importdialog.h"
#include "importexport/importexportwindows.h"
#include "importexport/importprogress.h"
#include "importexport/reportwindow.h"
#include "otherprogram.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace importtest {

using namespace larkspan;
using testsupport::OtherProgram;

// Creates any missing parent folders first; a file that cannot be opened only gives a warning, and
// the write that follows then writes nothing rather than stopping the test.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qWarning("cannot write %s", qPrintable(path));
    file.write(bytes);
}

// A file that cannot be opened reads as the text <missing>, so a failed comparison shows that word
// instead of an empty text.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Saves a picture of the window when LARKSPAN_SHOTS names a folder.
inline void shoot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("LARKSPAN_SHOTS");
    // With no folder named, or no window given, no picture is taken, so the tests behave the same
    // without the variable.
    if (folder.isEmpty() || !w)
        return;
    QDir().mkpath(folder);
    w->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

struct ImportExportWindow
{
    explicit ImportExportWindow(const std::function<void(testsupport::TempLibrary &)> &prepare = {})
    {
        // Fixes the size and pane layout of the first window size row before the main window is
        // built from the library, so every test starts with the same panes on the same sides; a
        // prepare callback runs after this and can change the library further.
        t.exec(QStringLiteral("UPDATE tblWindowSize SET tWidth = 12000, tHeight = 9000, leftChildIndex = 1, "
                              "rightChildIndex = 3, leftChildWidth = 3000, rightChildWidth = 3000, fContentPos = "
                              "'left', fIndexPos = 'right', fSearchPos = 'right', fBookmarkPos = 'right', wrap = 0 "
                              "WHERE w_hID = 1"));
        if (prepare)
            prepare(t);
        // Both modal windows start with a script that only records their name; recordReports and
        // answerOverwrite replace these entries later.
        for (const QString &name : {importexport::ReportWindowName, importexport::OverwriteBoxName})
            registry.scripts[name] = [this, name](QWidget *) { unscripted << name; };
        // The main window is built only after the scripts are in place, with the import and export
        // windows installed by registerImportExportWindows; started holds what startUp returned,
        // and tests should check it before going on.
        w = std::make_unique<browser::MainWindow>(
            t.lib(), registry, std::vector<browser::MainWindow::WindowInstaller>{importexport::registerImportExportWindows});
        started = w->startUp();
    }

    importexport::ImportDialog *openImport(const QString &folder)
    {
        // Opens the import window modelessly, then takes it back from the registry by name; the
        // cast gives null when nothing was loaded, and only a nonempty folder is passed on to
        // changeFolder.
        registry.open({importexport::ImportDialogName, QStringLiteral("Import From Text Code File(s)"),
                       browser::Modality::Modeless});
        auto *dialog = qobject_cast<importexport::ImportDialog *>(registry.loaded(importexport::ImportDialogName));
        if (dialog && !folder.isEmpty())
            dialog->changeFolder(folder);
        return dialog;
    }

    importexport::ExportDialog *openExport(int appID, int classID, int codeID, const QString &label = {})
    {
        // The three ids choose the application, class and code the export starts from; label goes
        // in as the value for lblExport.
        browser::WindowRequest request{importexport::ExportDialogName, QStringLiteral("Export Code File(s)"),
                                       browser::Modality::Modeless, appID, classID, codeID};
        request.values.insert(QStringLiteral("lblExport"), label);
        registry.open(request);
        return qobject_cast<importexport::ExportDialog *>(registry.loaded(importexport::ExportDialogName));
    }

    QAction *action(const QString &name) const { return w->menus().action(name); }
    // Dereferences the contents tree of the loaded contents pane, so it needs a started main
    // window whose contents pane is loaded.
    browser::KeyedTree &tree() const { return *browser::contentsTree(w->loadedPane(browser::Pane::Contents)); }

    template <typename T>
    T *child(const QString &window, const QString &name) const
    {
        // Gives null when the window is not loaded or holds no child of type T with that object
        // name.
        QWidget *w = registry.loaded(window);
        return w ? w->findChild<T *>(name) : nullptr;
    }

    // What the report window showed, each time it was shown.
    QStringList *recordReports()
    {
        // Records the report's text instead of its name, so reports shown after this call no
        // longer count as unscripted; the returned pointer stays valid for the life of the
        // fixture.
        registry.scripts[importexport::ReportWindowName] = [this](QWidget *w) {
            if (auto *report = qobject_cast<importexport::ReportWindow *>(w))
                reports << report->text();
        };
        return &reports;
    }

    // The five-button question answers from a queue, by button name.
    void answerOverwrite(QStringList buttons)
    {
        overwriteAnswers = std::move(buttons);
        // Each time the question appears, its text is recorded and a picture taken, then the next
        // queued button name is clicked. Once the queue is empty, the question goes to unscripted
        // and is left unanswered. A name that matches no button is still taken from the queue and
        // clicks nothing.
        registry.scripts[importexport::OverwriteBoxName] = [this](QWidget *w) {
            auto *box = qobject_cast<importexport::OverwriteBox *>(w);
            questions << (box ? box->question() : QString());
            shoot(w, QStringLiteral("overwrite-box"));
            if (overwriteAnswers.isEmpty()) {
                unscripted << importexport::OverwriteBoxName;
                return;
            }
            if (auto *b = w->findChild<QPushButton *>(overwriteAnswers.takeFirst()))
                b->click();
        };
    }

    // Declared before w, so the library and registry are destroyed after the main window that uses
    // them.
    testsupport::TempLibrary t;
    testsupport::RecordingRegistry registry;
    std::unique_ptr<browser::MainWindow> w;
    bool started = false;
    // Names of modal windows that appeared with no script or no answer left, in the order they
    // appeared.
    QStringList unscripted;
    QStringList reports;
    QStringList overwriteAnswers;
    QStringList questions;
};

} // namespace importtest
