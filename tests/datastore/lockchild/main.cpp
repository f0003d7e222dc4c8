// A second program on a library, for the tests of two programs on one file.
//
// Usage: larkspan_lockchild LIBRARY_FOLDER ROLE
//   hold     opens the library, prints "ready", then answers lines on its
//            standard input: "add WORD" stores a noise word and prints "ok"
//            (or what failed); "count" prints the number of noise words.
//            Ends when its input ends.
//   write    opens the library, prints "ready", then stores noise words
//            "w1", "w2", ... each in its own unit, printing "committed N"
//            after each commit, until it is killed (or a while has passed).
//   compact  compacts the library as the menu command does, prints each
//            message it showed on one line, then "open" or "closed".
//   compactloop  compacts without end (the crash test kills it).

#include "datastore/library.h"
#include "scriptedmessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>

#include <cstdio>

using namespace larkspan::datastore;

namespace {

constexpr qint64 MaxRunMilliseconds = 60000;

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int hold(Library &lib)
{
    say(QStringLiteral("ready"));
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line)) {
        if (line.startsWith(QStringLiteral("add "))) {
            auto r = lib.connection()->execute(QStringLiteral("INSERT INTO tblCommonWord (commonWord) VALUES (?1)"),
                                               {line.mid(4)});
            say(r ? QStringLiteral("ok") : r.error().description);
        } else if (line == QStringLiteral("count")) {
            auto r = lib.connection()->query(QStringLiteral("SELECT count(*) FROM tblCommonWord"));
            say(r ? r->value(0, 0).toString() : r.error().description);
        }
    }
    return 0;
}

int write(Library &lib)
{
    say(QStringLiteral("ready"));
    QElapsedTimer clock;
    clock.start();
    for (int n = 1; clock.elapsed() < MaxRunMilliseconds; ++n) {
        auto r = lib.connection()->execute(QStringLiteral("INSERT INTO tblCommonWord (commonWord) VALUES (?1)"),
                                           {QStringLiteral("w%1").arg(n)});
        if (!r) {
            say(QStringLiteral("failed ") + r.error().description);
            return 3;
        }
        say(QStringLiteral("committed %1").arg(n));
        // A pause between units, as between a user's saves or an import's
        // files: a writer that never pauses starves the readers of a
        // rollback-journal database, this program's own start-up included.
        QThread::msleep(2);
    }
    return 0;
}

int compact(Library &lib, larkspan::testsupport::ScriptedMessages &messages)
{
    compactAndReopenDatabase(lib);
    for (const QString &text : messages.shownTexts())
        say(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    say(lib.connection() ? QStringLiteral("open") : QStringLiteral("closed"));
    return 0;
}

int compactLoop(Library &lib, larkspan::testsupport::ScriptedMessages &messages)
{
    say(QStringLiteral("ready"));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < MaxRunMilliseconds) {
        compactAndReopenDatabase(lib);
        if (!lib.connection() || messages.shown.size() != 1) {
            for (const QString &text : messages.shownTexts())
                say(QStringLiteral("failed ") + text);
            return 3;
        }
        messages.shown.clear();
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: larkspan_lockchild LIBRARY_FOLDER hold|write|compact|compactloop\n");
        return 2;
    }
    larkspan::testsupport::ScriptedMessages messages;
    Library lib(messages, QString::fromLocal8Bit(argv[1]));
    openDatabase(lib);
    if (!lib.connection()) {
        say(QStringLiteral("the library did not open"));
        return 2;
    }
    const QByteArray role = argv[2];
    if (role == "hold")
        return hold(lib);
    if (role == "write")
        return write(lib);
    if (role == "compact")
        return compact(lib, messages);
    if (role == "compactloop")
        return compactLoop(lib, messages);
    return 2;
}
