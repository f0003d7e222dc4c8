// The import dialog's folder listing on real folders: what is listed, in
// which order, what is left out, and how a stop ends the walk.
#include "importexport/core/folderlisting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace larkspan::importexport;

namespace {

void touch(const QDir &root, const QString &relative)
{
    QDir().mkpath(QFileInfo(root.filePath(relative)).path());
    QFile file(root.filePath(relative));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Stops once it has been asked `after` times; counts what it was shown.
struct StoppingFace : ListingFace
{
    int after = -1;
    int asked = 0;
    int shown = 0;
    int closed = 0;
    QStringList topFolders;
    QList<int> totals;
    void showListing() override { ++shown; }
    void closeListing() override { ++closed; }
    void topFolder(const QString &name) override { topFolders << name; }
    void totalProgress(int percent) override { totals << percent; }
    bool yieldAndCheckStop() override { return ++asked >= after && after >= 0; }
};

} // namespace

class tst_FolderListing : public QObject
{
    Q_OBJECT

private slots:
    void listsRegularSourceFilesInOrder();
    void stopKeepsWhatWasFound();
    void unreadableFolderGetsOneLine();
    void fileTypesAndSubfolderItems();
    void pseudoFileSystemsAreNotWalked_data();
    void pseudoFileSystemsAreNotWalked();
    void tooLongPathsAreNamed();
    void manyProblemsFitOneBox();
    void linkedFoldersAreWalkedOnce();
    void aLargeFolderHearsAStop();
};

void tst_FolderListing::listsRegularSourceFilesInOrder()
{
    QTemporaryDir tmp;
    const QDir root(tmp.path());
    for (const char *name : {"Top.bas", "sub/b.cls", "sub/A.BAS", "sub/readme", "sub/y.htm", "sub/z.rc",
                             "sub/x.CS", "sub/deep/c.frm", "sub/Deeper/d.js", "_vti_cnf/c.bas", "other/_VTI_PVT/e.bas",
                             "other/f.cpp", "Alpha/g.java", "sub/back\\slash.bas"})
        touch(root, QString::fromLatin1(name));
    // A link back up (a loop), a link to a file and a FIFO named like a source file.
    QVERIFY(QFile::link(root.filePath(QStringLiteral("sub")), root.filePath(QStringLiteral("sub/deep/loop"))));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("other/f.cpp")), root.filePath(QStringLiteral("other/link.h"))));
    QCOMPARE(::mkfifo(QFile::encodeName(root.filePath(QStringLiteral("sub/pipe.bas"))).constData(), 0600), 0);

    StoppingFace face;
    const FolderListing found = listSubfolderFiles(tmp.path(), face);
    QCOMPARE(found.files, (QStringList{QStringLiteral("Alpha/g.java"), QStringLiteral("other/f.cpp"),
                                       QStringLiteral("other/link.h"), QStringLiteral("sub/A.BAS"),
                                       QStringLiteral("sub/b.cls"), QStringLiteral("sub/back\\slash.bas"),
                                       QStringLiteral("sub/x.CS"), QStringLiteral("sub/deep/c.frm"),
                                       QStringLiteral("sub/Deeper/d.js")}));
    QVERIFY(!found.stopped);
    QVERIFY(found.unreadable.isEmpty());
    QCOMPARE(face.topFolders, (QStringList{QStringLiteral("Alpha"), QStringLiteral("other"), QStringLiteral("sub")}));
    QCOMPARE(face.totals.constLast(), 100);
    QCOMPARE(face.shown, 1);
    QCOMPARE(face.closed, 1);

    // The folder's own files alone.
    QCOMPARE(listFolderFiles(tmp.path()).files, QStringList{QStringLiteral("Top.bas")});
}

void tst_FolderListing::stopKeepsWhatWasFound()
{
    QTemporaryDir tmp;
    const QDir root(tmp.path());
    for (const char *name : {"a/1.bas", "a/2.bas", "b/3.bas", "b/4.bas", "c/5.bas"})
        touch(root, QString::fromLatin1(name));
    StoppingFace face;
    face.after = 4;   // asked after 1.bas, 2.bas, the folder a, then b's first file
    const FolderListing found = listSubfolderFiles(tmp.path(), face);
    QVERIFY(found.stopped);
    QCOMPARE(found.files, (QStringList{QStringLiteral("a/1.bas"), QStringLiteral("a/2.bas"), QStringLiteral("b/3.bas")}));
    QVERIFY(!face.topFolders.contains(QStringLiteral("c")));
    QCOMPARE(face.closed, 1);

    // No subfolder at all: nothing listed, the bar ends full.
    QTemporaryDir empty;
    StoppingFace quiet;
    QVERIFY(listSubfolderFiles(empty.path(), quiet).files.isEmpty());
    QCOMPARE(quiet.totals, QList<int>{100});
}

void tst_FolderListing::unreadableFolderGetsOneLine()
{
    if (::geteuid() == 0)
        QSKIP("the superuser reads any folder");
    QTemporaryDir tmp;
    const QDir root(tmp.path());
    touch(root, QStringLiteral("a/1.bas"));
    touch(root, QStringLiteral("locked/inner/2.bas"));
    touch(root, QStringLiteral("z/3.bas"));
    QVERIFY(QFile::setPermissions(root.filePath(QStringLiteral("locked")), QFileDevice::WriteOwner));
    StoppingFace face;
    const FolderListing found = listSubfolderFiles(tmp.path(), face);
    QFile::setPermissions(root.filePath(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(found.files, (QStringList{QStringLiteral("a/1.bas"), QStringLiteral("z/3.bas")}));
    QCOMPARE(found.unreadable.size(), 1);
    QVERIFY(found.unreadable.first().contains(QStringLiteral("locked")));
}

void tst_FolderListing::fileTypesAndSubfolderItems()
{
    for (const char *listed : {"a.frm", "a.BAS", "a.cs", "a.Hh", "x.y.inc", "b\\c.vbi"})
        QVERIFY2(isListedFileName(QString::fromLatin1(listed)), listed);
    for (const char *left : {"a.htm", "a.html", "readme", "a.", ".bas.txt", "a.cls;x", "a.c s"})
        QVERIFY2(!isListedFileName(QString::fromLatin1(left)), left);
    QCOMPARE(withoutSubfolderItems({QStringLiteral("a.bas"), QStringLiteral("sub/b.bas"),
                                    QStringLiteral("sub/deep/c.bas"), QStringLiteral("back\\slash.bas")}),
             (QStringList{QStringLiteral("a.bas"), QStringLiteral("back\\slash.bas")}));
}

// The kernel's views of processes, system state and devices hold no source
// and walking them takes long or never ends: none is entered.
void tst_FolderListing::pseudoFileSystemsAreNotWalked_data()
{
    QTest::addColumn<QString>("root");
    for (const char *root : {"/proc", "/sys", "/dev"})
        QTest::newRow(root) << QString::fromLatin1(root);
}

void tst_FolderListing::pseudoFileSystemsAreNotWalked()
{
    QFETCH(QString, root);
    if (!QFileInfo(root).isDir())
        QSKIP("not on this system");
    StoppingFace face;
    const FolderListing found = listSubfolderFiles(root, face);
    QCOMPARE(face.topFolders, QStringList{});
    QCOMPARE(found.files, QStringList{});
    QCOMPARE(face.closed, 1);
}

// A file whose path is longer than the system takes is named, not left out
// without a word.
void tst_FolderListing::tooLongPathsAreNamed()
{
    QTemporaryDir tmp;
    // Folders of 200-character names, made one inside the other (each by
    // its parent's handle), until the path of a file in the last one is
    // longer than PATH_MAX.
    const QByteArray step(200, 'd');
    const QByteArray name = QByteArray(200, 'f') + ".bas";
    std::vector<int> folders{::open(QFile::encodeName(tmp.path()).constData(), O_RDONLY | O_DIRECTORY)};
    qsizetype length = tmp.path().size();
    while (length + name.size() + 1 <= PATH_MAX) {
        QCOMPARE(::mkdirat(folders.back(), step.constData(), 0700), 0);
        folders.push_back(::openat(folders.back(), step.constData(), O_RDONLY | O_DIRECTORY));
        QVERIFY(folders.back() >= 0);
        length += 1 + step.size();
    }
    const int file = ::openat(folders.back(), name.constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(file >= 0);
    ::close(file);

    StoppingFace face;
    const FolderListing found = listSubfolderFiles(tmp.path(), face);

    // Taken down the same way (a path that long cannot be removed by name).
    ::unlinkat(folders.back(), name.constData(), 0);
    while (folders.size() > 1) {
        ::close(folders.back());
        folders.pop_back();
        ::unlinkat(folders.back(), step.constData(), AT_REMOVEDIR);
    }
    ::close(folders.back());

    QCOMPARE(found.files, QStringList{});
    QCOMPARE(found.unreadable.size(), 1);
    QVERIFY2(found.unreadable.first().contains(QString::fromLatin1(name))
                 && found.unreadable.first().contains(QStringLiteral("File name too long")),
             qPrintable(found.unreadable.first()));
}

// However many folders could not be read, the box that names them fits on
// the screen: the first few, and how many more.
void tst_FolderListing::manyProblemsFitOneBox()
{
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("  The folder /x/%1 could not be read.").arg(i);
    const QString text = problemSummary(lines);
    QCOMPARE(text.count(u'\n') + 1, 13);
    QVERIFY(text.startsWith(QStringLiteral("The folder /x/1 could not be read.\n")));
    QVERIFY(text.endsWith(QStringLiteral("The folder /x/12 could not be read.\n... and 28 more.")));
    QCOMPARE(problemSummary(lines.first(2)),
             QStringLiteral("The folder /x/1 could not be read.\nThe folder /x/2 could not be read."));
}

// A folder reached through a link is walked when the walk would not meet it
// anyway, once: links back up to the root or above it, to a folder below
// the root or to one walked already are skipped, so a loop ends; a link
// that loops on itself is one report line, and the walk goes on.
void tst_FolderListing::linkedFoldersAreWalkedOnce()
{
    QTemporaryDir tmp;
    const QDir base(tmp.path());
    for (const char *name : {"root/sub/a.bas", "outside/o.bas", "outside/deep/p.bas"})
        touch(base, QString::fromLatin1(name));
    const QDir root(base.filePath(QStringLiteral("root")));
    const auto link = [](const QString &target, const QString &name) { QVERIFY(QFile::link(target, name)); };
    link(root.path(), root.filePath(QStringLiteral("sub/up")));
    link(base.path(), root.filePath(QStringLiteral("sub/base")));
    link(root.filePath(QStringLiteral("sub")), root.filePath(QStringLiteral("again")));
    link(base.filePath(QStringLiteral("outside")), root.filePath(QStringLiteral("ext")));
    link(base.filePath(QStringLiteral("outside")), root.filePath(QStringLiteral("ext2")));
    link(base.filePath(QStringLiteral("outside")), base.filePath(QStringLiteral("outside/deep/back")));
    // Two links that lead to each other, named like source files.
    QCOMPARE(::symlink("l2.bas", QFile::encodeName(root.filePath(QStringLiteral("sub/l1.bas"))).constData()), 0);
    QCOMPARE(::symlink("l1.bas", QFile::encodeName(root.filePath(QStringLiteral("sub/l2.bas"))).constData()), 0);

    StoppingFace face;
    const FolderListing found = listSubfolderFiles(root.path(), face);
    QCOMPARE(found.files, (QStringList{QStringLiteral("ext/o.bas"), QStringLiteral("ext/deep/p.bas"),
                                       QStringLiteral("sub/a.bas")}));
    QVERIFY(!found.stopped);
    QCOMPARE(found.unreadable.size(), 2);
    for (const QString &line : found.unreadable)
        QVERIFY2(line.startsWith(QStringLiteral("  The file ")) && line.contains(QStringLiteral("could not be listed")),
                 qPrintable(line));
}

// Reading one folder of many thousand entries lets the event loop in and
// hears a stop, even when none of them is listed.
void tst_FolderListing::aLargeFolderHearsAStop()
{
    QTemporaryDir tmp;
    const QDir root(tmp.path());
    QVERIFY(root.mkpath(QStringLiteral("big")));
    for (int i = 0; i < 3000; ++i) {
        QFile file(root.filePath(QStringLiteral("big/n%1.txt").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    touch(root, QStringLiteral("later/x.bas"));

    StoppingFace counting;
    QVERIFY(listSubfolderFiles(tmp.path(), counting).files == QStringList{QStringLiteral("later/x.bas")});
    QVERIFY2(counting.asked >= 3000 / 100, qPrintable(QString::number(counting.asked)));

    StoppingFace stopping;
    stopping.after = 5;
    const FolderListing found = listSubfolderFiles(tmp.path(), stopping);
    QVERIFY(found.stopped);
    QCOMPARE(found.files, QStringList{});
    QCOMPARE(stopping.closed, 1);
}

QTEST_GUILESS_MAIN(tst_FolderListing)
#include "tst_folderlisting.moc"
