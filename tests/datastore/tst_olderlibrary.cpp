// A library of an older version that cannot be written (a read-only share, a
// CD, mode 0444) opens for reading without its upgrade: the tree, the page,
// the index and every search read it as they read the same library brought
// up to date, and a write is refused with one plain box, the file unchanged. A
// failed upgrade of one that can be written says what failed.
//
// The tests run as root here and in CI, and root writes a file of mode 0444:
// FileModesHold sets that right aside for the thread that opens the library.
#include "datastore/browsequeries.h"
#include "datastore/cascades.h"
#include "datastore/favorites.h"
#include "datastore/items.h"
#include "datastore/msgutil.h"
#include "datastore/search.h"
#include "datastore/upgrade.h"
#include "olderlibrary.h"
#include "searchfixture.h"
#include "templibrary.h"

#include <QFile>
#include <QMap>
#include <QTest>

#include <functional>

#include <sys/stat.h>

using namespace larkspan::datastore;
using larkspan::testsupport::everythingSearches;
using larkspan::testsupport::FileModesHold;
using larkspan::testsupport::fileDigest;
using larkspan::testsupport::TempLibrary;

namespace {

// Every field of every row, as read.
QStringList lines(const std::optional<RecordSet> &rs)
{
    if (!rs)
        return {u"<failed>"_qs};
    QStringList rows;
    for (int r = 0; r < rs->rowCount(); ++r) {
        QStringList fields;
        for (const QVariant &v : rs->row(r))
            fields << v.toString();
        rows << fields.join(u'|');
    }
    return rows;
}

QStringList sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

// What the tree, the page, the index and the search pane read of the
// search fixture, each under its name. A search's rows come in the order
// its statement gives them, which its plan may change: they are compared
// sorted.
QMap<QString, QStringList> everythingRead(Library &lib)
{
    QMap<QString, QStringList> read;
    QStringList apps;
    if (const auto tops = readAppsWithClasses(lib)) {
        for (const AppWithClasses &app : *tops)
            apps << u"%1|%2|%3"_qs.arg(app.appID).arg(app.appName).arg(app.hasClasses);
    }
    read[u"tree: applications"_qs] = apps;
    read[u"tree: Application Undefined"_qs] = lines(openUnAppsWithCount(lib));
    read[u"tree: an application's classes"_qs] = lines(openClassesWithCodeCount(lib, 2));
    read[u"tree: a class's procedures"_qs] = lines(openClassCodeIDsNames(lib, 3));
    read[u"page: a procedure"_qs] = lines(openMiniCode(lib, 11));
    read[u"page: a class"_qs] = lines(openMiniClass(lib, 4));
    // The class export asks for the form of the class's file.
    const auto form = getClassFileForm(lib, 4);
    read[u"export: the form of a class's file"_qs] = {form ? larkspan::text::sourceFormText(*form) : u"none"_qs};
    QStringList words;
    openAllSearchWords(lib, [&words](QStringView word) { words << word.toString(); });
    read[u"index: the words"_qs] = words;
    QString word = u"Common"_qs;
    read[u"index: Display"_qs] = sorted(lines(findCodeBySearchWordName(lib, word)));
    read[u"index: Edit"_qs] = sorted(lines(findBySearchWord(lib, u"EVERY"_qs)));
    for (auto it = everythingSearches().cbegin(); it != everythingSearches().cend(); ++it) {
        for (const int language : {0, 1, 6, 7, 8})
            read[u"search %1, language %2"_qs.arg(it.key()).arg(language)] = sorted(lines(it.value()(lib, language)));
    }
    return read;
}

} // namespace

class tst_OlderLibrary : public QObject
{
    Q_OBJECT

private slots:
    void cannotBeWritten_readAsItIs_data();
    void cannotBeWritten_readAsItIs();
    void failedUpgrade_saysWhatFailed();
    void upgrade_storesThisBuildsSavedQueries_data();
    void upgrade_storesThisBuildsSavedQueries();
};

void tst_OlderLibrary::cannotBeWritten_readAsItIs_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("folderOnly");   // the folder read-only, the file itself not
    for (int version = 1; version <= LibraryVersion; ++version)
        QTest::addRow("version %d", version) << version << false;
    QTest::newRow("version 3, in a folder that cannot be written") << 3 << true;
}

void tst_OlderLibrary::cannotBeWritten_readAsItIs()
{
    QFETCH(int, version);
    QFETCH(bool, folderOnly);
    TempLibrary t;
    QVERIFY(t.ok());
    larkspan::testsupport::fillSearchFixture(t);
    closeDatabase(t.lib());
    openDatabase(t.lib());
    Library &lib = t.lib();
    // Read in parts wherever a search can be.
    lib.splitFromProcedures = 1;
    lib.splitParts = 3;
    const QMap<QString, QStringList> expected = everythingRead(lib);
    QVERIFY2(t.messages.shown.isEmpty(), qPrintable(t.messages.shownTexts().join(u'\n')));
    if (version < LibraryVersion)
        QVERIFY(larkspan::testsupport::makeOlderLibrary(t.db(), version));
    closeDatabase(lib);
    const QByteArray content = fileDigest(t.path());

    const QString locked = folderOnly ? t.folder() : t.path();
    QCOMPARE(::chmod(QFile::encodeName(locked).constData(), folderOnly ? 0555 : 0444), 0);
    {
        FileModesHold modes;
        openDatabase(lib);
        QVERIFY(lib.connection());
        QVERIFY(!lib.abortRequested);
        QVERIFY2(t.messages.shown.isEmpty(), qPrintable(t.messages.shownTexts().join(u'\n')));
        QCOMPARE(t.scalar(u"PRAGMA user_version"_qs).toInt(), version);

        const QMap<QString, QStringList> read = everythingRead(lib);
        QVERIFY2(t.messages.shown.isEmpty(), qPrintable(t.messages.shownTexts().join(u'\n')));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(read.value(it.key()), it.value());

        // Writes of each kind: a unit, a statement naming a name key, a
        // plain insert, a cascade. Each is refused with one plain box.
        const std::pair<const char *, std::function<bool()>> writes[] = {
            {"a unit", [&] {
                 QString name = u"New"_qs;
                 return insertApplication(lib, name, {}, {}, {}, {}, 0) > 0;
             }},
            {"a rename", [&] { return renameApplication(lib, 3, u"Gamma2"_qs); }},
            {"a favorite", [&] { return addFavorite(lib, u"c11"_qs); }},
            {"a delete", [&] { return deleteApplication(lib, 3); }},
        };
        for (const auto &[what, write] : writes) {
            t.messages.clear();
            QVERIFY2(!write(), what);
            QCOMPARE(t.messages.shownTexts(), QStringList{LibraryReadOnlyText});
            QCOMPARE(t.messages.last().title, InfoTitle);
        }
        t.messages.clear();
        closeDatabase(lib);
    }
    QCOMPARE(::chmod(QFile::encodeName(locked).constData(), folderOnly ? 0755 : 0644), 0);
    QCOMPARE(fileDigest(t.path()), content);
}

void tst_OlderLibrary::failedUpgrade_saysWhatFailed()
{
    TempLibrary t;
    QVERIFY(t.ok());
    QVERIFY(larkspan::testsupport::makeOlderLibrary(t.db(), 1));
    // Another tool added a column of the name the upgrade adds.
    t.exec(u"ALTER TABLE tblClass ADD COLUMN classNameKey TEXT"_qs);
    closeDatabase(t.lib());
    const QByteArray content = fileDigest(t.path());

    openDatabase(t.lib());
    QVERIFY(!t.lib().connection());
    QVERIFY(t.lib().abortRequested);
    QCOMPARE(t.messages.shown.size(), 1);
    const QString text = t.messages.last().text;
    QVERIFY2(text.contains(u"Error Description: Connection to Larkspan database failed. The library file %1 could "
                           "not be upgraded. The upgrade from version 1 to version %2 failed at the name keys "
                           "(version 2): duplicate column name: classNameKey"_qs.arg(t.path())
                               .arg(LibraryVersion)),
             qPrintable(text));
    // The upgrade is one unit: nothing of it stays.
    QCOMPARE(fileDigest(t.path()), content);
}

void tst_OlderLibrary::upgrade_storesThisBuildsSavedQueries_data()
{
    QTest::addColumn<int>("version");
    for (int version = 1; version < LibraryVersion; ++version)
        QTest::addRow("version %d", version) << version;
}

// Whatever statements an older library holds, its upgrade leaves it with
// those of this build, and only those.
void tst_OlderLibrary::upgrade_storesThisBuildsSavedQueries()
{
    QFETCH(int, version);
    TempLibrary t;
    QVERIFY(t.ok());
    QVERIFY(larkspan::testsupport::makeOlderLibrary(t.db(), version));
    closeDatabase(t.lib());
    openDatabase(t.lib());
    QVERIFY(t.lib().connection());
    QCOMPARE(t.scalar(u"PRAGMA user_version"_qs).toInt(), LibraryVersion);
    const auto stored = t.db().query(u"SELECT queryName, queryText FROM tblSavedQuery ORDER BY queryName"_qs);
    QVERIFY(stored);
    QVERIFY(stored->rowCount() > 0);
    for (int row = 0; row < stored->rowCount(); ++row) {
        const QString name = stored->text(row, u"queryName");
        const QString ours = savedQueryOfThisBuild(name);
        QVERIFY2(!ours.isEmpty() && stored->text(row, u"queryText") == ours, qPrintable(name));
    }
    QVERIFY(t.messages.shown.isEmpty());
}

QTEST_GUILESS_MAIN(tst_OlderLibrary)
#include "tst_olderlibrary.moc"
