/*
 * A list widget that browses folders. setPath checks and announces a new current folder, showPath
 * only redraws, and fill rebuilds every entry from m_path. Each entry keeps its full path under
 * Qt::UserRole, where entryPath reads it back. Activating an entry moves to that folder through
 * setPath, while a single click only reports it through folderClicked.
 */
#include "folderlist.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace larkspan::importexport {

FolderList::FolderList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Activation goes through setPath, so a folder that has vanished is ignored and pathChanged
    // fires only on a real change.
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { setPath(entryPath(item)); });
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { emit folderClicked(entryPath(item)); });
}

QString FolderList::entryPath(const QListWidgetItem *item)
{
    return item ? item->data(Qt::UserRole).toString() : QString();
}

bool FolderList::setPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    // Paths are compared cleaned and absolute, so "/a/b/../b" counts as the current "/a/b".
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    if (clean == m_path)
        return true;
    showPath(clean);
    emit pathChanged(m_path);
    return true;
}

void FolderList::showPath(const QString &path)
{
    m_path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    fill();
}

void FolderList::fill()
{
    clear();
    QStringList chain;
    // The chain is built by climbing with cdUp and prepending, so the root comes first.
    // "/usr/share" gives "/", "/usr", "/usr/share" at depths 0, 1 and 2.
    for (QDir dir(m_path);; ) {
        chain.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    const auto add = [this](const QString &path, const QString &text, int depth, bool current) {
        auto *item = new QListWidgetItem(QString(depth * 2, u' ') + (current ? QStringLiteral("\u25BE ") : QStringLiteral("\u25B8 ")) + text);
        item->setData(Qt::UserRole, path);
        addItem(item);
        if (current)
            setCurrentItem(item);
    };
    for (int i = 0; i < chain.size(); ++i) {
        // The root shows its whole path because its file name is empty.
        const QString name = i == 0 ? chain.at(i) : QFileInfo(chain.at(i)).fileName();
        add(chain.at(i), name, i, i == chain.size() - 1);
    }
    QFileInfoList subfolders = QDir(m_path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    std::sort(subfolders.begin(), subfolders.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.fileName().compare(b.fileName(), Qt::CaseInsensitive) < 0;
    });
    for (const QFileInfo &sub : std::as_const(subfolders)) {
        // Subfolders sit one level deeper than the current folder, at two blanks per level, and
        // are never selected.
        auto *item = new QListWidgetItem(QString(static_cast<int>(chain.size()) * 2, u' ') + QStringLiteral("\u25B8 ") + sub.fileName());
        item->setData(Qt::UserRole, sub.absoluteFilePath());
        addItem(item);
    }
}

} // namespace larkspan::importexport
