#pragma once

#include "result.h"

#include <QString>

namespace larkspan::datastore {

// The advisory lock beside a library file. Every program that has the
// library open holds it shared; compaction holds it exclusive, so it runs
// only when no other program has the library open at all, reading or
// writing or idle. The system releases the lock when its holder ends,
// however it ends, so a crash leaves nothing stale. The lock file itself
// stays (it is empty): removing it would let two programs lock two files.
class LibraryLock final
{
public:
    LibraryLock() = default;   // holds nothing
    ~LibraryLock();
    LibraryLock(LibraryLock &&other) noexcept;
    LibraryLock &operator=(LibraryLock &&other) noexcept;
    LibraryLock(const LibraryLock &) = delete;
    LibraryLock &operator=(const LibraryLock &) = delete;

    // The lock file: beside the file the library's path leads to, so every
    // path to one library (through a symbolic link or not) shares one lock.
    static QString lockPath(const QString &libraryPath);

    // Held for as long as the library is open; waits while a compaction
    // elsewhere holds the lock. Where no lock file can be made or opened
    // (a library on read-only media) the answer holds nothing: the library
    // is still readable there, and nobody can compact it in place.
    static LibraryLock shared(const QString &libraryPath);
    // Held by a compaction. Holds nothing when another program still holds
    // the lock after waitMilliseconds.
    static Result<LibraryLock> exclusive(const QString &libraryPath, int waitMilliseconds);

    bool held() const { return m_fd >= 0; }
    void release();

private:
    explicit LibraryLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace larkspan::datastore
