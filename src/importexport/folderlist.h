#pragma once

#include <QListWidget>

namespace larkspan::importexport {

// A folder list: the folders from the root down to the current one, then
// the current folder's subfolders (sorted ignoring case, links to folders
// left out), each indented by its depth. Activating an entry (double-click,
// Enter) makes it the current folder.
class FolderList final : public QListWidget
{
    Q_OBJECT

public:
    explicit FolderList(QWidget *parent = nullptr);

    QString path() const { return m_path; }
    // Makes path the current folder and announces the change, unless it is
    // the current one already or not a folder. False for a folder that
    // does not exist.
    bool setPath(const QString &path);
    // The same without announcing it (a change the owner refused).
    void showPath(const QString &path);
    // The folder of an entry.
    static QString entryPath(const QListWidgetItem *item);

signals:
    void pathChanged(const QString &path);
    void folderClicked(const QString &path);

private:
    void fill();
    QString m_path;
};

} // namespace larkspan::importexport
