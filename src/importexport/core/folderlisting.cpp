#include "folderlisting.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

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

// A subfolder: its name, its path, and whether it is reached through a
// symbolic link.
struct Subfolder
{
    QString name;
    fs::path path;
    bool linked = false;
};

// One folder's entries: its listed files and its subfolders, each sorted
// ignoring case.
struct FolderEntries
{
    QStringList files;
    std::vector<Subfolder> folders;
    QStringList problems;   // report lines of entries that could not be looked at
};

enum class FolderRead { Read, Unreadable, Stopped };

// How often the reading of one folder lets the event loop in: a folder of
// many thousand entries is read with the window live and a stop heard.
constexpr int EntriesPerYield = 64;

// The device numbers of the mounted file systems of the given types, from
// the mount table of this process.
QSet<dev_t> mountedDevices(const QList<QByteArray> &types)
{
    QSet<dev_t> devices;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return devices;
    // id parent major:minor root mount-point options [optional...] - type source options
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 3 || dash < 0 || dash + 1 >= fields.size() || !types.contains(fields.at(dash + 1)))
            continue;
        const QList<QByteArray> numbers = fields.at(2).split(':');
        if (numbers.size() == 2)
            devices.insert(makedev(numbers.at(0).toUInt(), numbers.at(1).toUInt()));
    }
    return devices;
}

// The kernel's own views of processes, devices and system state (proc,
// sysfs, device and control file systems): no source files live there, and
// walking them takes long or never ends.
bool isPseudoFileSystem(const fs::path &folder)
{
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x9fa0UL:        // proc
    case 0x62656572UL:    // sysfs
    case 0x1cd1UL:        // devpts
    case 0x27e0ebUL:      // cgroup
    case 0x63677270UL:    // cgroup2
    case 0x64626720UL:    // debugfs
    case 0x74726163UL:    // tracefs
    case 0x73636673UL:    // securityfs
    case 0x6165676cUL:    // pstore
    case 0xcafe4a11UL:    // bpf
    case 0x62656570UL:    // configfs
    case 0x65735543UL:    // fusectl
    case 0x19800202UL:    // mqueue
    case 0x42494e4dUL:    // binfmt_misc
    case 0xde5e81e4UL:    // efivarfs
    case 0xf97cff8cUL:    // selinuxfs
    case 0x6e736673UL:    // nsfs
        return true;
    default:
        break;
    }
    // The device file system answers with the number of tmpfs: it is known
    // by its mount instead.
    static const QSet<dev_t> deviceFileSystems = mountedDevices({QByteArrayLiteral("devtmpfs")});
    struct stat own {};
    return !deviceFileSystems.isEmpty() && ::stat(folder.c_str(), &own) == 0 && deviceFileSystems.contains(own.st_dev);
}

QString problemLine(const QString &what, const fs::path &path, const std::error_code &ec)
{
    return QStringLiteral("  The ") + what + u' ' + QFile::decodeName(path.native().c_str())
           + QStringLiteral(" could not be listed: ") + QString::fromLocal8Bit(ec.message().c_str()) + u'.';
}

FolderRead readFolder(const fs::path &folder, FolderEntries &out, ListingFace &face)
{
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::none, ec);
    if (ec)
        return FolderRead::Unreadable;
    int sinceYield = 0;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return FolderRead::Unreadable;
        if (++sinceYield == EntriesPerYield) {
            sinceYield = 0;
            if (face.yieldAndCheckStop())
                return FolderRead::Stopped;
        }
        const fs::directory_entry &entry = *it;
        const QString name = nameOf(entry.path());
        std::error_code sec;
        const fs::file_status own = entry.symlink_status(sec);
        // A file that is there but cannot be looked at, or opened by its
        // path (longer than the system takes), is named, not silently left
        // out. A link that leads nowhere is no file.
        const auto problem = [&] {
            if (sec && sec != std::errc::no_such_file_or_directory && isListedFileName(name))
                out.problems << problemLine(QStringLiteral("file"), entry.path(), sec);
        };
        if (!sec && entry.path().native().size() >= PATH_MAX) {
            sec = std::make_error_code(std::errc::filename_too_long);
            if (fs::is_directory(own) && !isSkippedFolder(name))
                out.problems << problemLine(QStringLiteral("folder"), entry.path(), sec);
        }
        if (sec) {
            problem();
            continue;
        }
        // A link counts by what it leads to.
        const bool link = fs::is_symlink(own);
        const fs::file_status target = link ? entry.status(sec) : own;
        if (!sec && fs::is_directory(target)) {
            if (!isSkippedFolder(name) && !isPseudoFileSystem(entry.path()))
                out.folders.push_back({name, entry.path(), link});
        } else if (!sec && fs::is_regular_file(target) && isListedFileName(name)) {
            out.files << name;
        } else {
            problem();
        }
    }
    if (ec)
        return FolderRead::Unreadable;
    std::sort(out.files.begin(), out.files.end(), lessIgnoringCase);
    std::sort(out.folders.begin(), out.folders.end(),
              [](const Subfolder &a, const Subfolder &b) { return lessIgnoringCase(a.name, b.name); });
    return FolderRead::Read;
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

// True when the path lies in the folder or is the folder (both canonical).
bool isInside(const fs::path &path, const fs::path &folder)
{
    return !folder.empty()
           && std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

// The walk below the root: each folder's own files, then its subfolders,
// depth first, without recursion. A folder reached through a link is walked
// unless the walk meets it anyway (it lies below the root), leads back to
// the root (it holds the root) or was walked already, so a link loop ends
// and no folder is listed twice.
class Walker
{
public:
    Walker(ListingFace &face, FolderListing &result, const fs::path &root) : m_face(face), m_result(result)
    {
        std::error_code ec;
        m_root = fs::canonical(root, ec);
        firstVisit({QString(), root, false});
    }

    // False when the user stopped the walk.
    bool walk(const Subfolder &top)
    {
        struct Pending
        {
            Subfolder folder;
            QString relative;
            bool shown;   // its name shows in the progress window
        };
        std::vector<Pending> stack{{top, top.name + QLatin1Char('/'), false}};
        while (!stack.empty()) {
            const Pending pending = std::move(stack.back());
            stack.pop_back();
            const Subfolder &folder = pending.folder;
            if (pending.shown) {
                m_face.subfolder(folder.name);
                m_activity = (m_activity + 37) % 100;
                m_face.unitProgress(m_activity);
                if (m_face.yieldAndCheckStop())
                    return false;
            }
            if (!firstVisit(folder))
                continue;
            FolderEntries entries;
            switch (readFolder(folder.path, entries, m_face)) {
            case FolderRead::Stopped:
                return false;
            case FolderRead::Unreadable:
                m_result.unreadable << unreadableLine(folder.path);
                continue;
            case FolderRead::Read:
                break;
            }
            m_result.unreadable << entries.problems;
            const qsizetype n = entries.files.size();
            double unit = 0;
            for (const QString &file : std::as_const(entries.files)) {
                if (unit + 100.0 / n < 100)
                    unit += 100.0 / n;
                m_face.unitProgress(static_cast<int>(unit));
                m_result.files << pending.relative + file;
                if (m_face.yieldAndCheckStop())
                    return false;
            }
            m_face.unitProgress(100);
            for (auto it = entries.folders.rbegin(); it != entries.folders.rend(); ++it)
                stack.push_back({*it, pending.relative + it->name + QLatin1Char('/'), true});
        }
        return true;
    }

private:
    // False for a folder the walk meets anyway or has met already.
    bool firstVisit(const Subfolder &folder)
    {
        if (folder.linked) {
            std::error_code ec;
            const fs::path target = fs::canonical(folder.path, ec);
            if (ec || isInside(target, m_root) || isInside(m_root, target))
                return false;
        }
        struct stat info {};
        // One that cannot be looked at is named when it cannot be read.
        if (::stat(folder.path.c_str(), &info) != 0)
            return true;
        return m_seen.insert({info.st_dev, info.st_ino}).second;
    }

    ListingFace &m_face;
    FolderListing &m_result;
    fs::path m_root;
    std::set<std::pair<dev_t, ino_t>> m_seen;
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
    ListingFace quiet;
    if (readFolder(pathOf(folder), entries, quiet) == FolderRead::Read) {
        result.files = entries.files;
        result.unreadable = entries.problems;
    } else {
        result.unreadable << unreadableLine(pathOf(folder));
    }
    return result;
}

FolderListing listSubfolderFiles(const QString &root, ListingFace &face)
{
    FolderListing result;
    face.showListing();
    const fs::path rootPath = pathOf(root);
    FolderEntries top;
    const FolderRead read = isPseudoFileSystem(rootPath) ? FolderRead::Read   // nothing below it is walked
                                                         : readFolder(rootPath, top, face);
    if (read == FolderRead::Stopped) {
        result.stopped = true;
    } else if (read == FolderRead::Unreadable) {
        result.unreadable << unreadableLine(rootPath);
    } else {
        Walker walker(face, result, rootPath);
        const double n = static_cast<double>(top.folders.size());
        double total = 1;
        for (const Subfolder &folder : top.folders) {
            face.topFolder(folder.name);
            if (total + 100 / n < 100)
                total += 100 / n;
            face.totalProgress(static_cast<int>(total));
            if (!walker.walk(folder) || face.yieldAndCheckStop()) {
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

QString problemSummary(const QStringList &lines, int shown)
{
    QStringList out;
    for (const QString &line : lines.first(std::min<qsizetype>(lines.size(), shown)))
        out << line.trimmed();
    if (lines.size() > shown)
        out << QStringLiteral("... and %1 more.").arg(lines.size() - shown);
    return out.join(u'\n');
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
