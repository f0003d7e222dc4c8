#pragma once

#include "datastore/threadstart.h"
#include "importexport/core/commentnotes.h"
#include "importexport/core/importplan.h"
#include "text/sourcebytes.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace larkspan::importexport {

// One listed file as the reader left it.
struct ReadFile
{
    // NoMemory: the room left under a limit on the address space would not
    // hold the file, or an allocation failed while it was read or parsed.
    enum class State { NoLanguage, NoParser, Unreadable, NotText, NoMemory, Parsed };
    State state = State::NoLanguage;
    QString extension;   // of the file's last name, without the dot
    QString relative;    // the path read, relative to the application's folder
    std::shared_ptr<const ImportPlan> plan;
    // The plan's new rows may be held for its batch (canHoldRows), worked
    // out here: for a module of many thousand procedures it takes a while.
    bool holdable = false;
    // The keyword text of each comment of the plan, when the reader makes them.
    QHash<QString, QString> keywordTexts;
    qint64 bytes = 0;
    // The file's encoding, byte-order mark and line ends, which its class keeps.
    text::SourceForm form;
    // UTF-16 with bytes its text cannot give back (text::hasBrokenUtf16).
    bool brokenUtf16 = false;
};

// Reads and parses the files of an import run on a thread of its own, ahead
// of the store, which takes them one by one in the order of the list. The
// parsers are pure functions of a file's bytes, and so is the keyword text
// of a comment (keywordText, when given), so nothing of the library is
// touched here: the store still decides what becomes of each file (an .inc
// file the run no longer takes is parsed for nothing). At most a few dozen
// files, or some tens of megabytes, wait to be taken. When the system
// refuses the thread, take() reads each file on the calling thread. A file
// whose reading finds no memory, or too little room for it before it is
// read (datastore::importRoomBytes, what the heap holds free counted in),
// fails alone (State::NoMemory):
// nothing is thrown across the thread, and the files after it are read.
// The room is measured while the files before it may still hold theirs
// (read ahead, or being stored); where it is too little then, the file
// waits until the store has taken them all and let them go (take()'s
// whileWaiting has run), and it is measured again: only then is the file
// refused.
class ReadAhead final
{
public:
    using KeywordText = std::function<QString(const QString &comment)>;
    ReadAhead(QStringList files, QString appPath, DateTest isDate, KeywordText keywordText);
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // The next file of the list; while it waits for it, whileWaiting is
    // called every few hundredths of a second (the event loop comes in).
    // When that answers false (the run was stopped), the reader gives up:
    // the file it reads is left between two lines, no file after it is
    // read, and nothing is taken. It lets go of what the files taken before
    // hold (the store commits them), so that a file the room was short for
    // is measured again.
    std::optional<ReadFile> take(const std::function<bool()> &whileWaiting = {});
    // True when take() would not wait (nor read the file itself).
    bool nextReady();

    // The extension of the file's last name, without the dot.
    static QString extensionOf(const QString &file);

private:
    void run();
    // `letGo` returns once the files before this one hold nothing: true,
    // or false when the reader is stopped meanwhile.
    using LetGo = std::function<bool()>;
    ReadFile readOrFail(const QString &name, const LetGo &letGo) noexcept;
    void read(const QString &name, ReadFile &file, const LetGo &letGo);
    // On the reader's thread: waits until the store has taken every file
    // before file `index` and let them go (true), or the reader is stopped.
    bool waitForLetGo(qsizetype index);
    void addKeywordTexts(ReadFile &file);

    const QStringList m_files;
    const QString m_appPath;
    const DateTest m_isDate;
    const KeywordText m_keywordText;
    QHash<QString, QString> m_madeTexts;   // the reader's own, across files

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // A place for every file of the list, made before the reader starts:
    // handing a file over takes no memory.
    std::vector<ReadFile> m_read;
    qsizetype m_readCount = 0;   // files read, from the list's start
    qsizetype m_taken = 0;       // files taken, from the list's start
    qint64 m_readyBytes = 0;
    // The store waits for file m_taken and holds nothing of the files before.
    bool m_letGo = false;
    bool m_stop = false;
    // The reader was given up (by take, or as it ends): the parse under way
    // reads no further line (ParseInput::stop).
    std::atomic<bool> m_givenUp = false;
    datastore::StartedThread m_thread;   // not joinable when the system refused it
};

} // namespace larkspan::importexport
