// Writes the supplied, empty library: runs the schema script, brings the
// file up to this build's version (key columns, indexes, saved queries) and
// checks that each saved query prepares.
#include "datastore/connection.h"
#include "datastore/textindex.h"
#include "datastore/upgrade.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace larkspan::datastore;

namespace {

// Returns the empty text when the file cannot be opened, so an unreadable script and an empty one
// are both refused by main as unreadable.
QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Prints the message to standard error and gives 1, which main returns as the exit status.
int fail(const QString &message)
{
    std::fprintf(stderr, "makelibrary: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Expects exactly two arguments after the program name: the schema script and the output path.
    if (args.size() != 3)
        return fail(QStringLiteral("usage: makelibrary SCHEMA.sql OUTPUT"));
    const QString schema = readText(args.at(1));
    const QString output = args.at(2);
    if (schema.isEmpty())
        return fail(QStringLiteral("cannot read the schema script"));

    // The library is built under a ".part" name and renamed only after every step succeeds, so a
    // failed run never leaves a half-made file at the output path; a leftover from an earlier run
    // is removed first.
    const QString partial = output + QStringLiteral(".part");
    QFile::remove(partial);
    auto db = Connection::open(partial, Connection::Create::Yes);
    if (!db)
        return fail(db.error().description);
    if (auto r = (*db)->executeScript(schema); !r)
        return fail(QStringLiteral("schema: ") + r.error().description);
    if (auto r = upgradeLibrary(**db); !r)
        return fail(QStringLiteral("upgrade: ") + r.error().description);

    auto stored = (*db)->query(QStringLiteral("SELECT queryName FROM tblSavedQuery ORDER BY queryName"));
    if (!stored || stored->isEmpty())
        return fail(QStringLiteral("no saved queries were stored"));
    // Asking each saved query for its parameter count needs it to prepare, so any query that fails
    // to prepare stops the run with its name.
    for (const auto &row : stored->rows()) {
        const QString name = row.at(0).toString();
        if (auto r = (*db)->savedQueryParameterCount(name); !r)
            return fail(QStringLiteral("saved query %1: %2").arg(name, r.error().description));
    }
    if (auto r = buildTextIndexes(**db); !r)
        return fail(QStringLiteral("search indexes: ") + r.error().description);
    if (auto r = (*db)->executeScript(QStringLiteral("VACUUM")); !r)
        return fail(r.error().description);
    // The connection is dropped before the rename, so the file is not renamed while it is still
    // open.
    db->reset();
    // QFile::rename does not overwrite an existing file, so an older output is removed first.
    QFile::remove(output);
    if (!QFile::rename(partial, output))
        return fail(QStringLiteral("cannot write ") + output);
    return 0;
}
