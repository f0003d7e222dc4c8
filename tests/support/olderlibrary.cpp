#include "olderlibrary.h"

#include "datastore/upgrade.h"

#include <QFile>
#include <QStringList>
#include <QtGlobal>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace larkspan::testsupport {

namespace {

// What each upgrade step added, taken out again: the script that brings a
// library of version v + 1 back to version v, for v = 1 to 6.
QString stepUndone(int version)
{
    switch (version) {
    case 6: // the forms of the imported files
        return QStringLiteral("ALTER TABLE tblClass DROP COLUMN classFileForm");
    case 5: // the class comments in the class index
        return QStringLiteral("DROP INDEX idxClassSearch;"
                              "CREATE INDEX idxClassSearch ON tblClass (classID, appID, languageID, className)");
    case 4: // the indexes of the comment searches
        return QStringLiteral("DROP INDEX idxCodeComment; DROP INDEX idxClassSearch");
    case 3: { // the kept keys of deleted rows
        QStringList script{QStringLiteral("DROP TABLE tblLastKey")};
        for (const char *table : {"Keyword", "SearchWord", "Author", "Date", "Language"})
            script << QStringLiteral("DROP TRIGGER trg%1KeyKept").arg(QLatin1String(table));
        return script.join(u';');
    }
    case 2: // the names in the application key index
        return QStringLiteral("DROP INDEX idxApplicationNameKey;"
                              "CREATE INDEX idxApplicationNameKey ON tblApplication (appNameKey)");
    case 1: { // the name keys
        QStringList script;
        for (const char *table : {"Application", "Class", "Code", "SearchWord", "Author", "Language", "CommonWord"})
            script << QStringLiteral("DROP TRIGGER trg%1KeyCleared").arg(QLatin1String(table));
        for (const char *index : {"idxApplicationNameKey", "idxClassNameKey", "idxCodeNameKey", "idxSearchWordKey",
                                  "idxAuthorNameKey", "idxLanguageKey", "idxCommonWordKey", "idxClassWithoutKey",
                                  "idxCodeWithoutKey"})
            script << QStringLiteral("DROP INDEX ") + QLatin1String(index);
        for (const char *column : {"tblApplication.appNameKey", "tblClass.classNameKey", "tblCode.codeNameKey",
                                   "tblSearchWord.searchWordKey", "tblAuthor.authorFNameKey",
                                   "tblAuthor.authorMNameKey", "tblAuthor.authorLNameKey", "tblLanguage.languageKey",
                                   "tblCommonWord.commonWordKey"}) {
            const QStringList parts = QString::fromLatin1(column).split(u'.');
            script << QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(parts.at(0), parts.at(1));
        }
        script << QStringLiteral("CREATE INDEX idxSearchWordNoCase ON tblSearchWord (searchWord COLLATE NOCASE)");
        return script.join(u';');
    }
    default:
        return {};
    }
}

// The builds of version 1 knew no trigram indexes, and those of version 2
// wrote them in a form that later builds build again (textIndexesPresent):
// read as they are, they are as good as none.
bool dropTextIndexes(datastore::Connection &db)
{
    auto objects = db.query(QStringLiteral(
        "SELECT type, name FROM sqlite_master WHERE (type = 'trigger' AND sql LIKE '%tblTrigram%')"
        " OR (type = 'table' AND name LIKE 'tblTrigram%' AND sql LIKE 'CREATE VIRTUAL TABLE%') ORDER BY type DESC"));
    if (!objects)
        return false;
    QStringList script;
    for (int r = 0; r < objects->rowCount(); ++r)
        script << QStringLiteral("DROP %1 %2").arg(objects->text(r, u"type").toUpper(), objects->text(r, u"name"));
    return script.isEmpty() || db.executeScript(script.join(u';')).ok();
}

// The saved queries of `version` where they differ from this build's.
bool storeSavedQueriesOf(datastore::Connection &db, int version)
{
    QFile file(QStringLiteral(LARKSPAN_OLDER_QUERIES "/version%1.sql").arg(version));
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const auto &[name, sql] : datastore::savedQueriesOfScript(QString::fromUtf8(file.readAll()))) {
        auto changed = db.execute(QStringLiteral("UPDATE tblSavedQuery SET queryText = ?2 WHERE queryName = ?1"),
                                  {name, sql});
        if (!changed || *changed != 1)
            return false;
    }
    return true;
}

bool capabilities(__user_cap_header_struct &header, __user_cap_data_struct (&data)[2])
{
    header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

} // namespace

bool makeOlderLibrary(datastore::Connection &db, int version)
{
    // A later version brings its own step to take out here.
    if (datastore::LibraryVersion != 7 || version < 1 || version >= datastore::LibraryVersion) {
        qWarning("no library of version %d can be made from one of version %d", version, datastore::LibraryVersion);
        return false;
    }
    for (int v = datastore::LibraryVersion - 1; v >= version; --v) {
        if (auto r = db.executeScript(stepUndone(v)); !r) {
            qWarning("taking out version %d: %s", v + 1, qPrintable(r.error().description));
            return false;
        }
        if (!storeSavedQueriesOf(db, v)) {
            qWarning("the saved queries of version %d", v);
            return false;
        }
    }
    if (version <= 2 && !dropTextIndexes(db)) {
        qWarning("the text indexes");
        return false;
    }
    return db.executeScript(QStringLiteral("PRAGMA user_version = %1").arg(version)).ok();
}

FileModesHold::FileModesHold()
{
    // Capabilities are a thread's own: the raw calls change this thread's.
    __user_cap_header_struct header{};
    __user_cap_data_struct data[2]{};
    if (!capabilities(header, data) || !(data[0].effective & (1u << CAP_DAC_OVERRIDE)))
        return;
    data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    m_setAside = syscall(SYS_capset, &header, data) == 0;
}

FileModesHold::~FileModesHold()
{
    __user_cap_header_struct header{};
    __user_cap_data_struct data[2]{};
    if (!m_setAside || !capabilities(header, data))
        return;
    data[0].effective |= 1u << CAP_DAC_OVERRIDE;
    syscall(SYS_capset, &header, data);
}

} // namespace larkspan::testsupport
