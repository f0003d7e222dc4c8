#pragma once

#include "browser/runningwork.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace larkspan::browser {
class BrowserServices;
}

namespace larkspan::importexport {

class FolderList;
class ImportProgressWindow;
class ImportRoad;

// `fImport` ("Import From Text Code File(s)"): the user picks a folder,
// optionally with its subfolders, moves files from the source list to the
// list of files to import, names the application and imports. It stays open
// after an import, so several can follow one another. While an import or a
// subfolder listing runs, the dialog changes nothing: Import, the moves, a
// folder change and Include Subfolder only bring the progress window to
// the front.
class ImportDialog final : public QWidget, public browser::RunningWork
{
    Q_OBJECT

public:
    explicit ImportDialog(browser::BrowserServices &services, QWidget *parent = nullptr);
    ~ImportDialog() override;

    // The folder list's change: asks before a selection would be lost, then
    // fills the source list from the new folder.
    void changeFolder(const QString &path);
    QString folder() const;
    // The Import button: the import road with this dialog's lists.
    void import();
    bool isBusy() const;

    // A run or a listing under way; the program's close asks it to stop
    // (the progress window's question) and ends once it has.
    bool isRunning() const override { return isBusy(); }
    bool usesLibrary() const override;
    void askToStopForClose(std::function<void(bool stopped)> answered) override;

    QStringList sourceItems() const;
    QStringList selectedItems() const;
    // Selects the items of a list by their texts (what a click does).
    void selectSource(const QStringList &items);
    void selectSelected(const QStringList &items);

    // The clock that paces the yields of the import and of the subfolder
    // listing (tests put in their own).
    void setClock(std::function<qint64()> milliseconds);
    // Called on the import's store thread between the steps of each file
    // (tests hold the store in the middle of a file).
    void setStepHook(std::function<void(const QString &file, int done, int total)> hook);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend class DialogImportFace;
    friend class DialogListingFace;

    // Adds or removes the subfolder files; of the items from dedupeFrom on
    // (the ones this refresh added, when -1) those already selected go.
    void refreshSourceList(int dedupeFrom = -1);
    void resetFileLists();
    void fillFromFolder(const QString &folder);
    // What a listing could not look at waits for the next import's report.
    void keepForReport(const QStringList &problems);
    void addOne();
    void addAll();
    void removeOne();
    void removeAll();
    void moveSelectedItems(QListWidget *from, QListWidget *to);
    void moveAllItems(QListWidget *from, QListWidget *to);
    void updateSelectionFields();
    void suggestAppName(const QString &path);
    void adjustMoveButtons();
    void otherListClicked(QListWidget *other);
    void driveChanged(int index);
    // True (and the progress window brought to the front) while a run or
    // a listing is under way.
    bool deferToRun();
    ImportProgressWindow *progressWindow(bool create);
    void closeProgressWindow();
    // After a run or a listing: tells a close that waits for it.
    void workEnded();
    // The stop question a close asked for was answered No: the close is off.
    void closeDeclined();

    browser::BrowserServices &m_services;
    std::unique_ptr<ImportRoad> m_road;
    std::unique_ptr<class DialogImportFace> m_face;
    bool m_listing = false;
    bool m_moving = false;
    bool m_indexDirty = false;
    // The program's close waits for the work to end, or for No.
    std::function<void(bool stopped)> m_closeAnswer;
    std::function<qint64()> m_clock;   // paces the listing's yields
    QString m_lastFolder;
    QStringList m_listingProblems;

    QListWidget *m_source;
    QListWidget *m_selected;
    QPushButton *m_addOne;
    QPushButton *m_addAll;
    QPushButton *m_removeOne;
    QPushButton *m_removeAll;
    QCheckBox *m_subfolders;
    FolderList *m_folders;
    QComboBox *m_drives;
    QLineEdit *m_app;
    QLineEdit *m_appPath;
    QLineEdit *m_language;
    QPushButton *m_import;
    QPushButton *m_exit;
    QLabel *m_time;
};

} // namespace larkspan::importexport
