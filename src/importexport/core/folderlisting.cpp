#include "folderlisting.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace larkspan::importexport {

namespace {

namespace fs = std::filesystem;

bool isSkippedFolder(const QString &name)
{
    return name.compare(QStringLiteral("_vti_pvt"), Qt::CaseInsensitive) == 0
           || name.compare(QStringLiteral("_vti_cnf"), Qt::CaseInsensitive) == 0;
}

bool lessIgnoringCase(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

QString nameOf(const fs::path &path)
{
    return QFile::decodeName(path.filename().native().c_str());
}

// One folder's entries: its listed files and its subfolders (not the ones
// reached through a link), each sorted ignoring case.
struct FolderEntries
{
    QStringList files;
    std::vector<std::pair<QString, fs::path>> folders;
};

bool readFolder(const fs::path &folder, FolderEntries &out)
{
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::none, ec);
    if (ec)
        return false;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return false;
        const fs::directory_entry &entry = *it;
        const QString name = nameOf(entry.path());
        std::error_code sec;
        const fs::file_status own = entry.symlink_status(sec);
        if (sec)
            continue;
        if (fs::is_directory(own)) {
            if (!isSkippedFolder(name))
                out.folders.emplace_back(name, entry.path());
            continue;
        }
        // A link counts by what it leads to, but a link to a folder is never entered.
        const fs::file_status target = fs::is_symlink(own) ? entry.status(sec) : own;
        if (!sec && fs::is_regular_file(target) && isListedFileName(name))
            out.files << name;
    }
    if (ec)
        return false;
    std::sort(out.files.begin(), out.files.end(), lessIgnoringCase);
    std::sort(out.folders.begin(), out.folders.end(),
              [](const auto &a, const auto &b) { return lessIgnoringCase(a.first, b.first); });
    return true;
}

QString unreadableLine(const fs::path &folder)
{
    return QStringLiteral("  The folder ") + QFile::decodeName(folder.native().c_str())
           + QStringLiteral(" could not be read.");
}

fs::path pathOf(const QString &folder)
{
    return fs::path(QFile::encodeName(folder).toStdString());
}

// The walk below one top-level subfolder: each folder's own files, then its
// subfolders, depth first, without recursion.
class Walker
{
public:
    Walker(ListingFace &face, FolderListing &result) : m_face(face), m_result(result) {}

    // False when the user stopped the walk.
    bool walk(const fs::path &top, const QString &topRelative)
    {
        struct Pending
        {
            fs::path path;
            QString relative;
            QString name;
        };
        std::vector<Pending> stack{{top, topRelative, QString()}};
        while (!stack.empty()) {
            const Pending folder = std::move(stack.back());
            stack.pop_back();
            if (!folder.name.isEmpty()) {
                m_face.subfolder(folder.name);
                m_activity = (m_activity + 37) % 100;
                m_face.unitProgress(m_activity);
                if (m_face.yieldAndCheckStop())
                    return false;
            }
            FolderEntries entries;
            if (!readFolder(folder.path, entries)) {
                m_result.unreadable << unreadableLine(folder.path);
                continue;
            }
            const qsizetype n = entries.files.size();
            double unit = 0;
            for (const QString &file : std::as_const(entries.files)) {
                if (unit + 100.0 / n < 100)
                    unit += 100.0 / n;
                m_face.unitProgress(static_cast<int>(unit));
                m_result.files << folder.relative + file;
                if (m_face.yieldAndCheckStop())
                    return false;
            }
            m_face.unitProgress(100);
            for (auto it = entries.folders.rbegin(); it != entries.folders.rend(); ++it)
                stack.push_back({it->second, folder.relative + it->first + QLatin1Char('/'), it->first});
        }
        return true;
    }

private:
    ListingFace &m_face;
    FolderListing &m_result;
    int m_activity = 0;
};

} // namespace

bool isListedFileName(const QString &name)
{
    static const QStringList extensions = [] {
        QStringList list;
        for (const QString &entry : SourceFilePattern.split(u';'))
            list << entry.mid(2);   // after "*."
        return list;
    }();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && extensions.contains(name.mid(dot + 1), Qt::CaseInsensitive);
}

FolderListing listFolderFiles(const QString &folder)
{
    FolderListing result;
    FolderEntries entries;
    if (readFolder(pathOf(folder), entries))
        result.files = entries.files;
    else
        result.unreadable << unreadableLine(pathOf(folder));
    return result;
}

FolderListing listSubfolderFiles(const QString &root, ListingFace &face)
{
    FolderListing result;
    face.showListing();
    const fs::path rootPath = pathOf(root);
    FolderEntries top;
    if (!readFolder(rootPath, top)) {
        result.unreadable << unreadableLine(rootPath);
    } else {
        Walker walker(face, result);
        const double n = static_cast<double>(top.folders.size());
        double total = 1;
        for (const auto &[name, path] : top.folders) {
            face.topFolder(name);
            if (total + 100 / n < 100)
                total += 100 / n;
            face.totalProgress(static_cast<int>(total));
            if (!walker.walk(path, name + QLatin1Char('/')) || face.yieldAndCheckStop()) {
                result.stopped = true;
                break;
            }
        }
        if (!result.stopped)
            face.totalProgress(100);
    }
    face.closeListing();
    return result;
}

QStringList withoutSubfolderItems(const QStringList &items)
{
    QStringList kept;
    for (const QString &item : items) {
        if (!item.contains(u'/'))
            kept << item;
    }
    return kept;
}

} // namespace larkspan::importexport
