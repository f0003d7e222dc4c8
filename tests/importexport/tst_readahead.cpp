// The import's reader at the system's limits: a run whose threads cannot
// start (its reader's, its store's) reads and stores its files on its own
// thread, a large one too; a file whose reading finds no memory, that has
// too little room left to be read and stored, or whose store runs out of
// memory, fails alone, with one report line, and the files before and
// after it are stored.
#include "datastore/addressspace.h"
#include "datastore/threadstart.h"
#include "holdthread.h"
#include "importfixture.h"
#include "resourcelimits.h"

#include <QTest>

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>

#include <vector>

using namespace larkspan;
using namespace importtest;
using testsupport::AddressSpaceLeft;
using testsupport::TempLibrary;
using testsupport::ThreadsCannotStart;

#if defined(__SANITIZE_ADDRESS__)
// A refused allocation comes back empty to its caller, as the system's own
// refusal does, instead of ending the test with the sanitizer's report; a
// large block freed is given back at once, as the system's allocator does.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:quarantine_size_mb=0";
}
#endif

namespace {

// Every block of 128 KB or more is mapped alone, and given back when freed,
// from one heap for all threads: what the files hold is what the address
// space shows, however the threads came to allocate it.
[[maybe_unused]] const bool heapShowsBlocks =
    mallopt(M_ARENA_MAX, 1) == 1 && mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;

} // namespace

// The system's allocator itself, beside the sanitizer's.
extern "C" void *__libc_malloc(size_t bytes);
extern "C" void __libc_free(void *block);

namespace {

// While this lasts, the system's heap holds `bytes` free below a block in
// use, as a large piece of work leaves it when it ends: the address space
// keeps them, the heap gives them to the next allocations.
class HeapHoldsFree final
{
public:
    explicit HeapHoldsFree(qint64 bytes)
    {
        constexpr size_t Block = 64 * 1024;   // from the heap, not mapped alone
        std::vector<void *> blocks;
        blocks.reserve(static_cast<size_t>(bytes / qint64(Block)) + 1);
        for (qint64 taken = 0; taken <= bytes; taken += Block)
            blocks.push_back(__libc_malloc(Block));
        // The last one, at the heap's end, keeps the others from going back.
        m_above = blocks.back();
        blocks.pop_back();
        for (void *block : blocks)
            __libc_free(block);
    }
    ~HeapHoldsFree() { __libc_free(m_above); }
    HeapHoldsFree(const HeapHoldsFree &) = delete;
    HeapHoldsFree &operator=(const HeapHoldsFree &) = delete;

private:
    void *m_above = nullptr;
};

// While this lasts, a block of address space lies as the heap's arenas
// beside the first leave theirs: 64 MB reserved on a 64 MB boundary, its
// first page in use and the rest not yet.
class ArenaReserve final
{
public:
    ArenaReserve()
    {
        void *area = mmap(nullptr, 2 * Block, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (area == MAP_FAILED)
            return;
        const auto start = reinterpret_cast<uintptr_t>(area);
        const uintptr_t block = (start + Block - 1) & ~uintptr_t(Block - 1);
        if (block > start)
            munmap(area, block - start);
        munmap(reinterpret_cast<void *>(block + Block), start + Block - block);
        m_block = reinterpret_cast<void *>(block);
        if (mprotect(m_block, 4096, PROT_READ | PROT_WRITE) != 0) {
            munmap(m_block, Block);
            m_block = nullptr;
        }
    }
    ~ArenaReserve()
    {
        if (m_block)
            munmap(m_block, Block);
    }
    ArenaReserve(const ArenaReserve &) = delete;
    ArenaReserve &operator=(const ArenaReserve &) = delete;

    bool held() const { return m_block != nullptr; }

private:
    static constexpr size_t Block = size_t(64) << 20;
    void *m_block = nullptr;
};

QByteArray module(const QByteArray &name)
{
    return "Attribute VB_Name = \"" + name + "\"\nSub A()\nEnd Sub\nSub B()\nEnd Sub\n";
}

// A module with one procedure P() of `codeBytes` characters of code.
QByteArray largeModule(const QByteArray &name, qint64 codeBytes)
{
    QByteArray text = "Attribute VB_Name = \"" + name + "\"\nSub P()\n";
    const QByteArray line = "    x = \"" + QByteArray(1000, 'a') + "\"\n";
    text.reserve(text.size() + codeBytes + 20);
    while (text.size() < codeBytes)
        text += line;
    return text + "End Sub\n";
}

QString storedClasses(TempLibrary &t)
{
    return t.scalar(QStringLiteral("SELECT group_concat(className, ',') FROM (SELECT className FROM tblClass "
                                   "WHERE classID > 1 ORDER BY className)"))
        .toString();
}

} // namespace

class tst_ReadAhead : public QObject
{
    Q_OBJECT

private slots:
    void threadCannotStart_filesReadHere();
    void noMemoryForAFile_failsThatFileAlone_data();
    void noMemoryForAFile_failsThatFileAlone();
    void roomShortWhileFilesBeforeHoldTheirs_measuredAgain();
    void heapHoldsTheRoomFree_fileRead_data();
    void heapHoldsTheRoomFree_fileRead();
    void underALimit_threadsTakeSmallStacks();
    void noMemoryWhileAFileIsStored_failsThatFileAlone();
};

void tst_ReadAhead::threadCannotStart_filesReadHere()
{
    TempLibrary t;
    SourceFolder folder;
    const QStringList files{QStringLiteral("M1.bas"), QStringLiteral("M2.bas"), QStringLiteral("M3.bas")};
    for (const QString &file : files)
        folder.write(file, module(file.left(2).toLatin1()));
    // One large enough to be stored on a thread of its own.
    QByteArray large = module("M2");
    for (int i = 0; i < 300; ++i)
        large += "Sub P" + QByteArray::number(i) + "()\nEnd Sub\n";
    folder.write(QStringLiteral("M2.bas"), large);
    RecordingFace face;
    importexport::ImportResult result;
    {
        ThreadsCannotStart refused;
        QVERIFY(refused.held());
        result = importFiles(t, face, folder.path(), files, QStringLiteral("Demo"));
    }
    QVERIFY(result.ranToResult);
    QCOMPARE(result.classes, 3);
    QCOMPARE(result.procedures, 6 + 300);
    QCOMPARE(storedClasses(t), QStringLiteral("M1,M2,M3"));
    QCOMPARE(t.messages.shownTexts(), QStringList{QStringLiteral("The code has been successfully imported.")});
}

// The middle file fails alone with one report line, and is not read: it
// is larger than what is left of the address space, or it would be read
// in and parsed, but what is left would not hold it stored as well.
void tst_ReadAhead::noMemoryForAFile_failsThatFileAlone_data()
{
    QTest::addColumn<qint64>("fileBytes");
    QTest::addColumn<qint64>("left");
    QTest::newRow("larger than the room left") << (qint64(64) << 20) << (qint64(48) << 20);
    QTest::newRow("no room to store it as well") << (qint64(2) << 20) << (qint64(56) << 20);
}

void tst_ReadAhead::noMemoryForAFile_failsThatFileAlone()
{
    QFETCH(qint64, fileBytes);
    QFETCH(qint64, left);
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("M1.bas"), module("M1"));
    folder.write(QStringLiteral("M3.bas"), module("M3"));
    {
        // Procedures of 20 KB each.
        QFile big(QDir(folder.path()).filePath(QStringLiteral("Big.bas")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.write("Attribute VB_Name = \"Big\"\n") > 0);
        const QByteArray body = ("    x = \"" + QByteArray(200, 'a') + "\"\n").repeated(100) + "End Sub\n";
        for (int i = 0; big.pos() < fileBytes; ++i)
            QVERIFY(big.write("Sub P" + QByteArray::number(i) + "()\n" + body) > 0);
    }
    RecordingFace face;
    importexport::ImportResult result;
    {
        AddressSpaceLeft room(left);
        QVERIFY(room.held());
        result = importFiles(t, face, folder.path(),
                             {QStringLiteral("M1.bas"), QStringLiteral("Big.bas"), QStringLiteral("M3.bas")},
                             QStringLiteral("Demo"));
    }
    QVERIFY(result.ranToResult);
    QCOMPARE(face.reports,
             QStringList{QStringLiteral("The following error(s) occurred during code import:\r\n\r\n"
                                        "  The file Big.bas could not be read: there was not enough memory, so it "
                                        "was not imported.\r\n"
                                        "\r\nThe following files were successfully imported:\r\n\r\n"
                                        "  M1.bas\r\n"
                                        "  M3.bas\r\n")});
    QCOMPARE(result.problems, 1);
    QCOMPARE(storedClasses(t), QStringLiteral("M1,M3"));
    QVERIFY(t.messages.shownTexts().isEmpty());
}

// The files read ahead of the store hold what they were parsed into. The
// room left for the last file is too little while they do, but enough once
// they are stored: it is read and stored then. The store is held at the
// first file until the reader has read the others; their procedures are in
// the library already (a first run stored them small) and the run keeps
// them, so that storing them costs nothing.
void tst_ReadAhead::roomShortWhileFilesBeforeHoldTheirs_measuredAgain()
{
    constexpr int Ahead = 20;
    constexpr qint64 MB = qint64(1) << 20;
    TempLibrary t;
    SourceFolder folder;
    QStringList files;
    for (int i = 1; i <= Ahead; ++i)
        files << QStringLiteral("H%1.bas").arg(i);
    files << QStringLiteral("Last.bas");
    for (const QString &file : std::as_const(files))
        folder.write(file, largeModule(file.chopped(4).toLatin1(), 0));
    {
        RecordingFace face;
        QVERIFY(importFiles(t, face, folder.path(), files, QStringLiteral("Demo")).ranToResult);
        t.messages.clear();
    }
    // Each of the files ahead takes 2 MB of text parsed; the last one would
    // take 16 MB and 24 times its 3 MB.
    for (const QString &file : std::as_const(files))
        folder.write(file, largeModule(file.chopped(4).toLatin1(), file == files.last() ? 3 * MB : MB));
    t.messages.answers = {datastore::MessageService::No};   // keep what is stored
    RecordingFace face;
    importexport::ImportRoad road(t.lib(), face);
    bool held = false;
    road.setStepHook([&](const QString &file, int done, int) {
        if (file != files.first() || done != 0)
            return;
        // Until the reader has stopped taking room for half a second.
        held = datastore::addressSpaceRoom().has_value();
        std::optional<qint64> last;
        QElapsedTimer still;
        still.start();
        testsupport::holdUntil([&] {
            const auto room = datastore::addressSpaceRoom();
            if (room != last) {
                last = room;
                still.start();
            }
            return still.elapsed() >= 500;
        });
    });
    importexport::ImportRequest request;
    request.files = files;
    request.appName = QStringLiteral("Demo");
    request.appPath = folder.path();
    request.languageText = QStringLiteral("Visual Basic");
    importexport::ImportResult result;
    {
        AddressSpaceLeft room(125 * MB);
        QVERIFY(room.held());
        result = road.run(request);
    }
    QVERIFY(result.ranToResult);
    QVERIFY(held);
    QCOMPARE(face.reports, QStringList());
    QCOMPARE(t.messages.shownTexts().size(), 2);   // the overwrite question, answered No
    QCOMPARE(t.messages.shownTexts().last(), QStringLiteral("The code has been successfully imported."));
}

// Little is left of the address space, but the heap holds much of it free:
// a large file took it and gave it back, or an arena reserved it for its
// threads and has not used it yet. A small file is read and stored.
void tst_ReadAhead::heapHoldsTheRoomFree_fileRead_data()
{
    QTest::addColumn<bool>("reserved");
    QTest::newRow("given back") << false;
    QTest::newRow("reserved by an arena") << true;
}

void tst_ReadAhead::heapHoldsTheRoomFree_fileRead()
{
    QFETCH(bool, reserved);
    constexpr qint64 MB = qint64(1) << 20;
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("M1.bas"), module("M1"));
    std::optional<HeapHoldsFree> given;
    std::optional<ArenaReserve> reserve;
    if (reserved) {
        reserve.emplace();
        QVERIFY(reserve->held());
    } else {
        given.emplace(64 * MB);
    }
    RecordingFace face;
    importexport::ImportResult result;
    {
        AddressSpaceLeft room(8 * MB);
        QVERIFY(room.held());
        result = importFiles(t, face, folder.path(), {QStringLiteral("M1.bas")}, QStringLiteral("Demo"));
    }
    QVERIFY(result.ranToResult);
    QVERIFY2(face.reports.isEmpty(), qPrintable(face.reports.join(QString())));
    QCOMPARE(storedClasses(t), QStringLiteral("M1"));
}

// Under a limit on the address space the reader's and the store's threads
// take the pools' small stacks: a stack of the system's 8 MB came out of the
// room a file is measured against, and the program on a display refused
// every file of an import, however small, near its lowest start-up limit.
void tst_ReadAhead::underALimit_threadsTakeSmallStacks()
{
    size_t stackBytes = 0;
    {
        AddressSpaceLeft room(qint64(64) << 20);
        QVERIFY(room.held());
        datastore::StartedThread thread = datastore::startThread([&stackBytes] {
            pthread_attr_t attributes;
            if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                pthread_attr_getstacksize(&attributes, &stackBytes);
                pthread_attr_destroy(&attributes);
            }
        });
        QVERIFY(thread.joinable());
        thread.join();
    }
    QVERIFY(stackBytes > 0);
    QVERIFY2(stackBytes <= 2 * datastore::LimitedStackBytes, qPrintable(QString::number(stackBytes)));
}

// Memory runs out while a large file is stored (the limit comes down on
// the address space half way): that file fails alone with one report line,
// and the files before and after it are stored.
void tst_ReadAhead::noMemoryWhileAFileIsStored_failsThatFileAlone()
{
    constexpr qint64 MB = qint64(1) << 20;
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("M1.bas"), module("M1"));
    folder.write(QStringLiteral("Big.bas"), "Attribute VB_Name = \"Big\"\nSub Small()\nEnd Sub\n"
                                                + largeModule("Big", 12 * MB).mid(26));
    folder.write(QStringLiteral("M3.bas"), module("M3"));
    RecordingFace face;
    importexport::ImportRoad road(t.lib(), face);
    std::optional<AddressSpaceLeft> room;
    road.setStepHook([&](const QString &file, int done, int) {
        if (file == QStringLiteral("Big.bas") && done == 2 && !room)
            room.emplace(4 * MB);
    });
    importexport::ImportRequest request;
    request.files = QStringList{QStringLiteral("M1.bas"), QStringLiteral("Big.bas"), QStringLiteral("M3.bas")};
    request.appName = QStringLiteral("Demo");
    request.appPath = folder.path();
    request.languageText = QStringLiteral("Visual Basic");
    const auto result = road.run(request);
    QVERIFY(room && room->held());
    room.reset();
    QVERIFY(result.ranToResult);
    QCOMPARE(face.reports,
             QStringList{QStringLiteral("The following error(s) occurred during code import:\r\n\r\n"
                                        "  The file Big.bas could not be stored: memory ran out (out of memory).\r\n"
                                        "\r\nThe following files were successfully imported:\r\n\r\n"
                                        "  M1.bas\r\n"
                                        "  M3.bas\r\n")});
    QCOMPARE(storedClasses(t), QStringLiteral("M1,M3"));
    QCOMPARE(t.count(QStringLiteral("tblCode")), 4);
    QVERIFY(t.messages.shownTexts().isEmpty());
}

QTEST_GUILESS_MAIN(tst_ReadAhead)
#include "tst_readahead.moc"
