/*
 * Lets the import tests drive the import road without windows. Source files are written to a
 * temporary folder, and importFiles runs one road over them with a RecordingFace that counts and
 * collects every call the road makes. The other helpers read results back out of the temporary
 * library. libraryDump turns the rows an import writes into one text, so two libraries can be
 * compared whole or against a golden file.
 */
#pragma once

// Helpers of the import tests: a folder of source files and a headless face
// that records what the road shows.

#include "importexport/road/importroad.h"
#include "templibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace importtest {

using namespace larkspan;

inline QByteArray fixtureBytes(const QString &name)
{
    // LARKSPAN_FIXTURES names the fixture folder at build time; a missing file gives a warning and
    // an empty array.
    QFile file(QStringLiteral(LARKSPAN_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qWarning("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The same text with CR LF line ends and in Windows-1252 (the fixture's
// letters are all in Latin-1, where Windows-1252 agrees).
inline QByteArray asCrLfWindows1252(const QByteArray &utf8LfText)
{
    // Decodes as UTF-8, puts a CR before each LF, then encodes each character as one Latin-1 byte;
    // for example, "é\n" (three UTF-8 bytes) becomes the three bytes E9 0D 0A.
    return QString::fromUtf8(utf8LfText).replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toLatin1();
}

// A temporary folder that is removed with the object; write creates the subfolders of a relative
// path, and QVERIFY returns only from write, so the calling test goes on after a failed open is
// recorded.
class SourceFolder
{
public:
    QString path() const { return m_dir.path(); }
    void write(const QString &relative, const QByteArray &bytes)
    {
        const QString full = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private:
    QTemporaryDir m_dir;
};

// Records instead of showing: each override adds to a list or a counter, so a test can compare
// what the road asked the user interface to do.
struct RecordingFace : importexport::ImportFace
{
    QStringList reports;
    QStringList contents;
    QList<float> totals;
    int indexRefreshes = 0;
    int progressShown = 0;
    int progressClosed = 0;
    int treeUpdates = 0;
    QList<int> deletedApplications;   // the nodes the road dropped
    // An optional hook, called after each file's content is recorded, for tests that act in the
    // middle of an import.
    std::function<void(const QString &)> onFileStarted;

    void showProgress() override { ++progressShown; }
    void closeProgress() override { ++progressClosed; }
    void fileStarted(const QString &content) override
    {
        contents << content;
        if (onFileStarted)
            onFileStarted(content);
    }
    void showReport(const QString &text) override { reports << text; }
    void totalProgress(float value) override { totals << value; }
    void refreshIndex() override { ++indexRefreshes; }
    void applicationDeleted(int appID) override { deletedApplications << appID; }
    // Sets appInTree to true on every call and keeps only the count of calls.
    void showImportedClass(int, const QString &, int, const QString &, bool &appInTree) override
    {
        ++treeUpdates;
        appInTree = true;
    }
};

inline int classIDOf(testsupport::TempLibrary &t, const QString &name)
{
    // Looks a class up by name alone, so with two classes of one name the result is whichever row
    // the query returns.
    return t.scalar(QStringLiteral("SELECT classID FROM tblClass WHERE className = ?1"), {name}).toInt();
}

inline QString classDI(testsupport::TempLibrary &t, const QString &name)
{
    return t.scalar(QStringLiteral("SELECT classDI FROM tblClass WHERE className = ?1"), {name}).toString();
}

inline QString readText(const QString &path)
{
    QFile file(path);
    // An unreadable file gives the text <unreadable>, so a comparison shows that rather than an
    // empty string.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}

// Runs the import road on files of a folder as application appName; the
// run's state as it ended goes to `after` when one is given.
inline importexport::ImportResult importFiles(testsupport::TempLibrary &t, RecordingFace &face, const QString &folder,
                                              const QStringList &files, const QString &appName,
                                              importexport::ImportState *after = nullptr)
{
    // A new road for each call; every request names Visual Basic as its language, whatever the
    // files' extensions.
    importexport::ImportRoad road(t.lib(), face);
    importexport::ImportRequest request;
    request.files = files;
    request.appName = appName;
    request.appPath = folder;
    request.languageText = QStringLiteral("Visual Basic");
    const importexport::ImportResult result = road.run(request);
    // The state is copied out before the road is destroyed at return.
    if (after)
        *after = road.state();
    return result;
}

// Every stored row that an import writes, as text, with the keys left out
// where they depend on the order of inserts.
inline QString libraryDump(testsupport::TempLibrary &t)
{
    QString out;
    // Each row becomes one line of cells joined by " | ", with nulls shown as <null> and a "--"
    // line after each query; a failed query leaves FAILED and its SQL in the text, so the
    // comparison shows which one broke.
    const auto dumpQuery = [&](const QString &sql) {
        auto rs = t.db().query(sql);
        if (!rs) {
            out += QStringLiteral("FAILED ") + sql;
            return;
        }
        for (const auto &row : rs->rows()) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            out += cells.join(QStringLiteral(" | ")) + u'\n';
        }
        out += QStringLiteral("--\n");
    };
    // classID > 1 leaves out the class row that a fresh library already holds; ordering by names
    // instead of keys keeps the dump the same whatever order the rows were inserted in.
    dumpQuery(QStringLiteral("SELECT a.appName, c.className, c.classPathInApp, c.classComment, c.classDI, c.languageID, "
                             "k.keyword FROM tblClass c JOIN tblApplication a ON a.appID = c.appID "
                             "LEFT JOIN tblKeyword k ON k.keywordID = c.keywordID WHERE c.classID > 1 ORDER BY 1, 2"));
    dumpQuery(QStringLiteral("SELECT c.className, d.codeName, d.code, d.codeComment, k.keyword FROM tblCode d "
                             "JOIN tblClass c ON c.classID = d.classID LEFT JOIN tblKeyword k ON k.keywordID = d.keywordID "
                             "ORDER BY 1, 2"));
    // Author and date links are listed by owner id and their values, without the keys of the link
    // rows.
    dumpQuery(QStringLiteral("SELECT l.ownerTableID, au.authorFName, au.authorMName, au.authorLName FROM tbl_Author_Link l "
                             "JOIN tblAuthor au ON au.authorID = l.authorID ORDER BY 1, 2, 3, 4"));
    dumpQuery(QStringLiteral("SELECT l.ownerTableID, d.dDate FROM tbl_date_link l JOIN tblDate d ON d.dateID = l.dateID "
                             "ORDER BY 1, 2"));
    dumpQuery(QStringLiteral("SELECT searchWord FROM tblSearchWord ORDER BY 1"));
    return out;
}

} // namespace importtest
