#include "readahead.h"
#include "planapplier.h"

#include "datastore/addressspace.h"
#include "datastore/threadstart.h"
#include "importexport/core/languages.h"
#include "importexport/core/parsers.h"
#include "text/sourcebytes.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <new>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspan::importexport {

namespace {

// How far the reader may run ahead of the store.
constexpr size_t FilesAhead = 32;
constexpr qint64 BytesAhead = 64 * 1024 * 1024;
// How long the store waits for a file before it lets the event loop in.
constexpr std::chrono::milliseconds WaitSlice(20);
// The keyword texts of this many comments are kept across files.
constexpr qsizetype KeywordTextsKept = 4096;

QString baseNameOf(const QString &file)
{
    const QString name = QFileInfo(QString(file).replace(u'\\', u'/')).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// The whole of a regular file. A FIFO, socket or device file is refused
// before anything is read from it (opening does not wait for a writer).
bool readRegularFile(const QString &path, QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    return ok;
}

// The size of the file at `path`; 0 when it cannot be told.
qint64 fileBytes(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_size : 0;
}

} // namespace

ReadAhead::ReadAhead(QStringList files, QString appPath, DateTest isDate, KeywordText keywordText)
    : m_files(std::move(files)), m_appPath(std::move(appPath)), m_isDate(std::move(isDate)),
      m_keywordText(std::move(keywordText)), m_read(static_cast<size_t>(m_files.size()))
{
    m_thread = datastore::startThread([this] { run(); });
}

ReadAhead::~ReadAhead()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // A file still being read is not waited for: the run that ends has
    // no use for it.
    m_givenUp = true;
    m_changed.notify_all();
    m_thread.join();
}

QString ReadAhead::extensionOf(const QString &file)
{
    const QString name = QFileInfo(QString(file).replace(u'\\', u'/')).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

std::optional<ReadFile> ReadAhead::take(const std::function<bool()> &whileWaiting)
{
    if (!m_thread.joinable()) {
        const auto letGo = [&whileWaiting] {
            if (whileWaiting)
                whileWaiting();
            return true;
        };
        return readOrFail(m_files.at(m_taken++), letGo);
    }
    std::unique_lock lock(m_mutex);
    while (!m_changed.wait_for(lock, WaitSlice, [this] { return m_readCount > m_taken; })) {
        if (whileWaiting) {
            lock.unlock();
            const bool waiting = whileWaiting();
            lock.lock();
            if (!waiting) {
                m_stop = true;
                m_givenUp = true;
                return std::nullopt;
            }
        }
        // Whatever the files taken before held is let go: a file the room
        // was short for may be measured again.
        if (!std::exchange(m_letGo, true))
            m_changed.notify_all();
    }
    ReadFile file = std::move(m_read[static_cast<size_t>(m_taken++)]);
    m_readyBytes -= file.bytes;
    m_letGo = false;
    lock.unlock();
    m_changed.notify_all();
    return file;
}

bool ReadAhead::nextReady()
{
    std::lock_guard lock(m_mutex);
    return m_readCount > m_taken;
}

void ReadAhead::run()
{
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        {
            // A file bigger than the whole allowance still goes when it is
            // the only one waiting.
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] {
                const qsizetype waiting = m_readCount - m_taken;
                return m_stop || waiting == 0
                    || (waiting < static_cast<qsizetype>(FilesAhead) && m_readyBytes < BytesAhead);
            });
            if (m_stop)
                return;
        }
        ReadFile file = readOrFail(m_files.at(i), [this, i] { return waitForLetGo(i); });
        {
            std::lock_guard lock(m_mutex);
            m_readyBytes += file.bytes;
            m_read[static_cast<size_t>(i)] = std::move(file);
            m_readCount = i + 1;
        }
        m_changed.notify_all();
    }
}

bool ReadAhead::waitForLetGo(qsizetype index)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this, index] { return m_stop || (m_taken == index && m_letGo); });
    return !m_stop;
}

ReadFile ReadAhead::readOrFail(const QString &name, const LetGo &letGo) noexcept
{
    ReadFile file;
    try {
        read(name, file, letGo);
    } catch (const std::bad_alloc &) {
        // What the file took goes before it is handed over; its extension,
        // which came first, tells the store which language it was.
        file.state = ReadFile::State::NoMemory;
        file.plan.reset();
        file.keywordTexts = {};
        file.bytes = 0;
        // The texts kept across files may have been left half made.
        m_madeTexts = {};
    }
    return file;
}

void ReadAhead::read(const QString &name, ReadFile &file, const LetGo &letGo)
{
    file.extension = extensionOf(name);
    const int languageID = getLanguageIdByExt(file.extension, false);
    if (languageID < 1)
        return;
    const Parser parser = parserForLanguage(languageID);
    if (!parser) {
        file.state = ReadFile::State::NoParser;
        return;
    }
    // The list names files as the folder listing found them, "/" between
    // folders; a name written with "\" between folders is read that way
    // only when no file bears the name as it stands.
    QString relative = name;
    if (relative.contains(u'\\') && !QFileInfo::exists(m_appPath + QLatin1Char('/') + relative))
        relative.replace(u'\\', u'/');
    const QString path = m_appPath + QLatin1Char('/') + relative;
    // Under a limit on the address space a file is read only where the room
    // left holds its reading, parsing and storing: past that an allocation
    // fails, and Qt does not survive every one that does. What the heap
    // holds free counts too: what the files before it took and gave back.
    // What they still hold is no part of that room for good: it is measured
    // again once they are stored and let go.
    const auto roomToRead = [needed = datastore::importRoomBytes(fileBytes(path))] {
        const auto room = datastore::addressSpaceRoom();
        return !room || *room >= needed || *room + datastore::heapFreeBytes() >= needed;
    };
    if (!roomToRead() && (!letGo() || !roomToRead())) {
        file.state = ReadFile::State::NoMemory;
        return;
    }
    QByteArray bytes;
    if (!readRegularFile(path, bytes)) {
        file.state = ReadFile::State::Unreadable;
        return;
    }
    if (!text::isTextSource(bytes)) {
        file.state = ReadFile::State::NotText;
        return;
    }
    file.bytes = bytes.size();
    file.form = text::sourceFormOf(bytes);
    file.brokenUtf16 = text::hasBrokenUtf16(bytes);
    ParseInput input;
    input.classPath = relative;
    input.baseName = baseNameOf(relative);
    input.languageID = languageID;
    input.isDate = m_isDate;
    input.stop = &m_givenUp;
    auto plan = std::make_shared<ImportPlan>(parser(bytes, input));
    if (m_givenUp)
        return;   // a part of the file, which nobody takes
    file.state = ReadFile::State::Parsed;
    file.relative = relative;
    file.holdable = canHoldRows(*plan);
    file.plan = std::move(plan);
    addKeywordTexts(file);
}

void ReadAhead::addKeywordTexts(ReadFile &file)
{
    if (!m_keywordText || file.plan->notThisLanguage)
        return;
    const auto add = [&](const QString &comment) {
        if (comment.isEmpty() || file.keywordTexts.contains(comment))
            return;
        auto made = m_madeTexts.constFind(comment);
        if (made == m_madeTexts.cend()) {
            if (m_madeTexts.size() >= KeywordTextsKept)
                m_madeTexts.clear();
            made = m_madeTexts.insert(comment, m_keywordText(comment));
        }
        file.keywordTexts.insert(comment, *made);
    };
    for (const PlanStep &step : file.plan->steps) {
        if (const auto *cls = std::get_if<ClassStep>(&step))
            add(cls->notes.comment);
        else if (const auto *code = std::get_if<ProcedureStep>(&step))
            add(code->notes.comment);
    }
}

} // namespace larkspan::importexport
