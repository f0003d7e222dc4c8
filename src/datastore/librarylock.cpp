#include "librarylock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspan::datastore {

namespace {

constexpr int PollMilliseconds = 20;

Error systemError(int number, const QString &path)
{
    return Error{number, path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(number))};
}

// Opens (and makes, the first time) the lock file of a library. Never
// follows a link in the lock file's own place and never opens anything but
// a plain file, so a planted link or pipe cannot redirect or block it.
Result<int> openLockFile(const QString &libraryPath)
{
    const QString path = LibraryLock::lockPath(libraryPath);
    const QByteArray encoded = QFile::encodeName(path);
    constexpr int Flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(encoded.constData(), O_RDWR | Flags);
    if (fd < 0 && errno == ENOENT) {
        // The library's own permissions: whoever may open the library may
        // hold its lock, and nobody else learns anything from the file.
        mode_t mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
        struct stat library {};
        if (::stat(QFile::encodeName(libraryPath).constData(), &library) == 0)
            mode = (library.st_mode & 0666) | S_IRUSR | S_IWUSR;
        fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | Flags, mode);
        if (fd >= 0)
            (void)::fchmod(fd, mode);   // not narrowed by the umask
        else if (errno == EEXIST)
            fd = ::open(encoded.constData(), O_RDWR | Flags);
    }
    // A lock file made by another user may be read-only to us; a shared or
    // exclusive lock needs no write access. Where there is none and none can
    // be made, the refusal to make it is the cause to tell.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        const int refused = errno;
        fd = ::open(encoded.constData(), O_RDONLY | Flags);
        if (fd < 0 && errno == ENOENT)
            errno = refused;
    }
    if (fd < 0)
        return systemError(errno, path);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return systemError(EINVAL, path);
    }
    return fd;
}

} // namespace

LibraryLock::~LibraryLock()
{
    release();
}

LibraryLock::LibraryLock(LibraryLock &&other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

LibraryLock &LibraryLock::operator=(LibraryLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void LibraryLock::release()
{
    // Closing the only descriptor of the open file releases its lock.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QString LibraryLock::lockPath(const QString &libraryPath)
{
    const QString target = QFileInfo(libraryPath).canonicalFilePath();
    return (target.isEmpty() ? QFileInfo(libraryPath).absoluteFilePath() : target) + QStringLiteral("-lock");
}

LibraryLock LibraryLock::shared(const QString &libraryPath)
{
    auto fd = openLockFile(libraryPath);
    if (!fd)
        return {};
    // Blocks only while a compaction runs; it always ends, and its process
    // ending ends the lock too.
    int rc;
    do
        rc = ::flock(*fd, LOCK_SH);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(*fd);   // a file system without locks: as on read-only media
        return {};
    }
    return LibraryLock(*fd);
}

Result<LibraryLock> LibraryLock::exclusive(const QString &libraryPath, int waitMilliseconds)
{
    auto fd = openLockFile(libraryPath);
    if (!fd)
        return fd.error();
    LibraryLock lock(*fd);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (::flock(*fd, LOCK_EX | LOCK_NB) == 0)
            return lock;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return systemError(errno, lockPath(libraryPath));
        if (clock.elapsed() >= waitMilliseconds)
            return LibraryLock();
        QThread::msleep(PollMilliseconds);
    }
}

} // namespace larkspan::datastore
