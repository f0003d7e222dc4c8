#pragma once

#include "datastore/messageservice.h"

#include <QWidget>

#include <functional>

namespace larkspan::app {

// The one place that opens Qt's modal dialogs.
class QtMessageService final : public datastore::MessageService
{
public:
    // A box belongs to the window that asked for it (browser::askingWindow),
    // which is in front of the others with the focus again when the box
    // closes. This window (the main window) owns the boxes asked while no
    // window of the program asks.
    void setParentWindow(QWidget *parent) { m_parent = parent; }
    QWidget *owner();

    int messageBox(const QString &prompt, int style, const QString &title) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title, const QString &initial) override;
    std::optional<QString> openFileName(const QString &title, const QString &folder, const QString &filter) override;
    std::optional<QStringList> openFileNames(const QString &title, const QString &folder,
                                             const QString &filter) override;
    std::optional<QString> saveFileName(const QString &title, const QString &proposed, const QString &filter) override;
    std::optional<QString> folderName(const QString &title, const QString &folder,
                                      const QString &helpAddress) override;
    int printDialog(QPrinter *printer, bool &selectionOnly) override;
    void showHelp(const QString &url) override;

    // The help viewer is ours; the browser installs it.
    std::function<void(const QString &)> helpViewer;

private:
    QWidget *m_parent = nullptr;
};

} // namespace larkspan::app
