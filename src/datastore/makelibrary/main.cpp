// Writes the supplied, empty library: runs the schema script, stores every
// saved query and checks that each one prepares.
#include "datastore/connection.h"
#include "datastore/textindex.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

using namespace larkspan::datastore;

namespace {

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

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
    if (args.size() != 4)
        return fail(QStringLiteral("usage: makelibrary SCHEMA.sql SAVEDQUERIES.sql OUTPUT"));
    const QString schema = readText(args.at(1));
    const QString queries = readText(args.at(2));
    const QString output = args.at(3);
    if (schema.isEmpty() || queries.isEmpty())
        return fail(QStringLiteral("cannot read the scripts"));

    const QString partial = output + QStringLiteral(".part");
    QFile::remove(partial);
    auto db = Connection::open(partial, Connection::Create::Yes);
    if (!db)
        return fail(db.error().description);
    if (auto r = (*db)->executeScript(schema); !r)
        return fail(QStringLiteral("schema: ") + r.error().description);

    static const QRegularExpression marker(QStringLiteral("^-- query: (\\w+)\\s*$"),
                                           QRegularExpression::MultilineOption);
    QStringList names;
    auto it = marker.globalMatch(queries);
    QList<QRegularExpressionMatch> matches;
    while (it.hasNext())
        matches << it.next();
    if (auto r = (*db)->executeScript(QStringLiteral("BEGIN")); !r)
        return fail(r.error().description);
    for (int i = 0; i < matches.size(); ++i) {
        const auto &m = matches.at(i);
        const qsizetype end = i + 1 < matches.size() ? matches.at(i + 1).capturedStart() : queries.size();
        const QString name = m.captured(1);
        const QString sql = queries.mid(m.capturedEnd(), end - m.capturedEnd()).trimmed();
        if (names.contains(name, Qt::CaseInsensitive))
            return fail(QStringLiteral("saved query %1 is defined twice").arg(name));
        names << name;
        if (auto r = (*db)->execute(QStringLiteral("INSERT INTO tblSavedQuery (queryName, queryText) VALUES (?1, ?2)"),
                                    {name, sql});
            !r)
            return fail(r.error().description);
    }
    if (auto r = (*db)->executeScript(QStringLiteral("COMMIT")); !r)
        return fail(r.error().description);
    for (const QString &name : names) {
        if (auto r = (*db)->savedQueryParameterCount(name); !r)
            return fail(QStringLiteral("saved query %1: %2").arg(name, r.error().description));
    }
    if (auto r = buildTextIndexes(**db); !r)
        return fail(QStringLiteral("search indexes: ") + r.error().description);
    if (auto r = (*db)->executeScript(QStringLiteral("VACUUM")); !r)
        return fail(r.error().description);
    db->reset();
    QFile::remove(output);
    if (!QFile::rename(partial, output))
        return fail(QStringLiteral("cannot write ") + output);
    return 0;
}
