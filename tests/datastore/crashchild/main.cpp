// Writes to a library without end: new applications, class and procedure
// copies and cascading deletes, chosen by a seeded generator. The
// crash-safety test kills it at random moments and then checks the file.
//
// Usage: larkspan_crashchild LIBRARY_FOLDER SEED
// Prints "ready" once its first write is committed. Exits 3 when an
// operation fails or shows a message (which the test reports), and by
// itself after a while, should nobody kill it.

#include "datastore/authorsdates.h"
#include "datastore/cascades.h"
#include "datastore/copies.h"
#include "datastore/favorites.h"
#include "datastore/items.h"
#include "datastore/keywords.h"
#include "datastore/library.h"
#include "datastore/markers.h"
#include "scriptedmessages.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>

using namespace larkspan::datastore;

namespace {

// Words are w0 to w11; keywordWith draws distinct ones, so a request must stay at or below this
// count (callers ask for 2 or 3) or its loop never ends.
constexpr int VocabularySize = 12;
// case 0 of step creates an application only while fewer than this many "Crash" applications
// exist.
constexpr int MaxApplications = 4;
constexpr qint64 MaxRunMilliseconds = 30000;

class Writer
{
public:
    // Names are numbered from seed * 100000, so runs with different seeds name their items apart:
    // seed 7 makes "Crash 700001" first.
    Writer(Library &lib, quint32 seed) : m_lib(lib), m_rng(seed), m_serial(static_cast<int>(seed) * 100000) {}

    void step();

private:
    void check(bool ok, const char *what);
    int pick(const QString &sql);
    int keywordWith(int words);
    void attach(int ownerID, int kind);
    void createApplication();

    Library &m_lib;
    QRandomGenerator m_rng;
    int m_serial;
};

void Writer::check(bool ok, const char *what)
{
    // The cast relies on main having built the library with ScriptedMessages; any recorded box
    // counts as a failure, even when ok is true.
    auto &messages = static_cast<larkspan::testsupport::ScriptedMessages &>(m_lib.messages());
    if (ok && messages.shown.isEmpty())
        return;
    std::fprintf(stderr, "%s failed\n", what);
    for (const auto &box : messages.shown)
        std::fprintf(stderr, "%s\n", qPrintable(box.text));
    // Exit code 3 tells the crash test that an operation failed, as opposed to being killed.
    std::exit(3);
}

// One identifier from the statement's rows, or 0 when there is none.
int pick(Connection &db, QRandomGenerator &rng, const QString &sql)
{
    auto rs = db.query(sql);
    // Also 0 when the query fails; callers treat 0 as nothing to act on.
    if (!rs || rs->isEmpty())
        return 0;
    // bounded picks a row in 0 to rowCount - 1, and column 0 holds the identifier.
    return rs->value(static_cast<int>(rng.bounded(rs->rowCount())), 0).toInt();
}

int Writer::pick(const QString &sql)
{
    // Qualified with :: so the member calls the namespace-level helper rather than itself.
    return ::pick(*m_lib.connection(), m_rng, sql);
}

// A keyword row of distinct words from a small vocabulary, so that search
// words are shared between the applications.
int Writer::keywordWith(int words)
{
    QStringList chosen;
    while (chosen.size() < words) {
        const QString word = QStringLiteral("w%1").arg(m_rng.bounded(VocabularySize));
        if (!chosen.contains(word))
            chosen << word;
    }
    // The keyword row holds the words joined by spaces, and each word is then linked to it as a
    // search word.
    const int keywordID = insertKeyword(m_lib, chosen.join(QLatin1Char(' ')), 1);
    check(keywordID > 0, "insertKeyword");
    for (const QString &word : chosen)
        check(linkSearchWord(m_lib, word, keywordID), "linkSearchWord");
    return keywordID;
}

// One author and one date, both from small sets that the items share.
void Writer::attach(int ownerID, int kind)
{
    // Four author names and five dates, from 2001-01-01 to 2001-01-05, so items share authors and
    // dates; getOrAddAuthor reuses an existing author.
    const QString name = QStringLiteral("Author%1").arg(m_rng.bounded(4));
    const int authorID = getOrAddAuthor(m_lib, QString(), QString(), name);
    check(authorID > 0 && insertAuthorLink(m_lib, ownerID, authorID, kind), "author link");
    const QDate date = QDate(2001, 1, 1).addDays(m_rng.bounded(5));
    check(addDateLink(m_lib, ownerID, kind, date), "date link");
}

// An application with a brace class and a VB class of three procedures
// each, every item with keywords, an author and a date: one unit.
void Writer::createApplication()
{
    // All inserts of the application, its classes and procedures are committed together at the
    // end, so a kill before the commit leaves none of them written.
    Transaction tx(*m_lib.connection());
    check(tx.begun().ok(), "begin");
    QString appName = QStringLiteral("Crash %1").arg(++m_serial);
    const int appID = insertApplication(m_lib, appName, QString(), QString(), QString(), {}, keywordWith(2));
    check(appID > 0, "insertApplication");
    attach(appID, 1);
    for (const int language : {4, 1}) {
        QString className = QStringLiteral("Class %1").arg(++m_serial);
        int owner = appID;
        const int classID = insertClass(m_lib, className, QString(), owner, QString(), QStringLiteral("// head\r\n"), {},
                                        language, keywordWith(2));
        check(classID > 0, "insertClass");
        attach(classID, 2);
        for (int p = 0; p < 3; ++p) {
            QString codeName = QStringLiteral("proc%1").arg(++m_serial);
            int inClass = classID;
            const int codeID = insertCode(m_lib, codeName, QStringLiteral("return 0;"), QString(), {}, inClass,
                                          keywordWith(3));
            check(codeID > 0, "insertCode");
            attach(codeID, 3);
            // Every procedure gets a marker; the first of each class is added to favorites as "c"
            // plus its codeID, and each class as "f" plus its classID.
            check(addProcedureMarker(m_lib, language, classID, codeName), "addProcedureMarker");
            if (p == 0)
                check(addFavorite(m_lib, QStringLiteral("c%1").arg(codeID)), "addFavorite");
        }
        check(addFavorite(m_lib, QStringLiteral("f%1").arg(classID)), "addFavorite");
    }
    check(tx.commit().ok(), "commit");
}

const QString CrashApps = QStringLiteral("SELECT appID FROM tblApplication WHERE appName LIKE 'Crash %'");
const QString CrashClasses = QStringLiteral(
    "SELECT classID FROM tblClass WHERE appID IN (SELECT appID FROM tblApplication WHERE appName LIKE 'Crash %')");
const QString CrashCodes = QStringLiteral(
    "SELECT codeID FROM tblCode WHERE classID IN (SELECT classID FROM tblClass WHERE appID IN "
    "(SELECT appID FROM tblApplication WHERE appName LIKE 'Crash %'))");

void Writer::step()
{
    // Below two "Crash" applications every step creates one, so the deletes always have something
    // to choose from.
    const int apps = static_cast<int>(m_lib.connection()->query(CrashApps)->rowCount());
    if (apps < 2) {
        createApplication();
        return;
    }
    // Seven equally likely operations; a pick that finds nothing returns 0 and the step does
    // nothing.
    switch (m_rng.bounded(7)) {
    case 0:
        if (apps < MaxApplications)
            createApplication();
        break;
    case 1:
        if (const int appID = pick(CrashApps))
            check(deleteApplication(m_lib, appID), "deleteApplication");
        break;
    case 2:
        if (const int classID = pick(CrashClasses))
            check(deleteClass(m_lib, classID), "deleteClass");
        break;
    case 3:
        if (const int classID = pick(CrashClasses))
            check(deleteClassRecord(m_lib, classID), "deleteClassRecord");
        break;
    case 4:
        if (const int codeID = pick(CrashCodes))
            check(deleteCode(m_lib, codeID), "deleteCode");
        break;
    case 5:
        if (const int classID = pick(CrashClasses)) {
            // The copy goes into the class's own application, read from tblClass.
            const int appID = m_lib.connection()->query(QStringLiteral("SELECT appID FROM tblClass WHERE classID = ?1"),
                                                        {classID})->value(0, 0).toInt();
            check(copyClassWithCodes(m_lib, appID, classID, QStringLiteral("Copy %1").arg(++m_serial)) > 0,
                  "copyClassWithCodes");
        }
        break;
    case 6: {
        // The code and the target class are drawn separately, so a code may be copied into a class
        // of another application.
        const int codeID = pick(CrashCodes);
        const int classID = pick(CrashClasses);
        if (codeID && classID)
            check(copyCode(m_lib, classID, codeID, QStringLiteral("copy%1").arg(++m_serial)) > 0, "copyCode");
        break;
    }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: larkspan_crashchild LIBRARY_FOLDER SEED\n");
        // Exit 2 marks bad usage or a library that did not open, apart from the 3 of a failed
        // operation.
        return 2;
    }
    larkspan::testsupport::ScriptedMessages messages;
    Library lib(messages, QString::fromLocal8Bit(argv[1]));
    openDatabase(lib);
    if (!lib.connection()) {
        std::fprintf(stderr, "the library did not open\n");
        return 2;
    }
    // strtoul reads the seed in base 10; text that is not a number gives seed 0.
    Writer writer(lib, static_cast<quint32>(std::strtoul(argv[2], nullptr, 10)));
    QElapsedTimer clock;
    clock.start();
    // "ready" is printed only after the first step returns, so a kill after it never meets an
    // empty run.
    writer.step();
    std::printf("ready\n");
    // Flushed at once so the parent sees "ready" even when stdout is a buffered pipe.
    std::fflush(stdout);
    // Steps until 30 seconds have passed, then exits with 0 if nobody killed it.
    while (clock.elapsed() < MaxRunMilliseconds)
        writer.step();
    return 0;
}
