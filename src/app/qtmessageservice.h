#pragma once

#include "datastore/messageservice.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace larkspan::app {

// The one place that opens Qt's modal dialogs.
class QtMessageService final : public datastore::MessageService
{
public:
    // A box belongs to the window that asked for it: the modal dialog that
    // is running, else the active window, else the window that owned the
    // previous box while it is shown, so that the window stays in front of
    // the others when the box closes. This window (the main window) owns
    // the boxes asked while none of those is there.
    void setParentWindow(QWidget *parent) { m_parent = parent; }
    QWidget *owner();

    int messageBox(const QString &prompt, int style, const QString &title) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title, const QString &initial) override;
    std::optional<QString> openFileName(const QString &title, const QString &folder, const QString &filter) override;
    std::optional<QStringList> openFileNames(const QString &title, const QString &folder,
                                             const QString &filter) override;
    std::optional<QString> saveFileName(const QString &title, const QString &proposed, const QString &filter) override;
    std::optional<QString> folderName(const QString &title, const QString &folder) override;
    int printDialog(QPrinter *printer, bool &selectionOnly) override;
    void showHelp(const QString &url) override;

    // The help viewer is ours; the browser installs it.
    std::function<void(const QString &)> helpViewer;

private:
    QWidget *m_parent = nullptr;
    QPointer<QWidget> m_lastOwner;
};

} // namespace larkspan::app
