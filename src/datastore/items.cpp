#include "items.h"

#include "authorsdates.h"
#include "deferredrows.h"
#include "lookups.h"
#include "msgutil.h"
#include "namekeys.h"
#include "statements.h"
#include "text/namelimits.h"

#include <sqlite3.h>

namespace larkspan::datastore {

namespace {

constexpr int InsertApplicationWithPathCode = 10911;
constexpr int InsertApplicationCode = 10912;
constexpr int UpdateApplicationCode = 10913;
constexpr int InsertClassCode = 11158;
constexpr int UpdateClassCode = 11159;
constexpr int UpdateCodeCode = 11160;
constexpr int SetCodeLanguageCode = 10939;
constexpr int InsertCodeLanguageCode = 10940;
constexpr int SetCodeCommentCode = 10941;
constexpr int CodeExistsInClassCode = 10968;
constexpr int ClassExistsInAppCode = 10969;
constexpr int ApplicationExistsCode = 10970;
constexpr int RenameCodeCode = 10971;
constexpr int RenameClassCode = 10972;
constexpr int RenameApplicationCode = 10973;
// The class export (exportClassFile) reads the form of the class's file.
constexpr int GetClassFileFormCode = 10977;

constexpr int ApplicationOwner = 1;
constexpr int ClassOwner = 2;
constexpr int CodeOwner = 3;

// Optional texts are stored as Null, never as the empty text.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Item names are stored with at most 255 characters; the caller keeps the cut name.
void cutName(QString &name)
{
    name = text::firstCharacters(name, text::NameLength);
}

// The engine refused the text of a statement: the nearest thing this store
// has to a statement the database could not read. Every value is bound, so
// it points at the statement, never at the imported text.
bool statementRejected(const Error &error)
{
    return error.number == -SQLITE_ERROR;
}

// An INSERT whose optional columns are named only when they hold a value, so
// the ones left out keep the table's default, Null. A held row names them
// all, Null where empty (the same row): rows held together are written many
// to a statement, so the rows of a table share their columns.
class InsertStatement
{
public:
    enum class Optional { Left, Null };
    explicit InsertStatement(QString table, Optional optional = Optional::Left)
        : m_table(std::move(table)), m_optional(optional)
    {
    }

    void add(const QString &column, const QVariant &value)
    {
        m_columns << column;
        m_values << value;
    }
    void addText(const QString &column, const QString &text)
    {
        if (!text.isEmpty())
            add(column, text);
        else if (m_optional == Optional::Null)
            add(column, QVariant());
    }
    void addKey(const QString &column, int id)
    {
        if (id > 0)
            add(column, id);
        else if (m_optional == Optional::Null)
            add(column, QVariant());
    }

    QString sql() const
    {
        QStringList marks;
        for (int i = 1; i <= m_values.size(); ++i)
            marks << QStringLiteral("?%1").arg(i);
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(m_table, m_columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    const QString &table() const { return m_table; }
    const QStringList &columns() const { return m_columns; }
    const Params &values() const { return m_values; }

private:
    QString m_table;
    Optional m_optional;
    QStringList m_columns;
    Params m_values;
};

// The SET list of one update: each column with its value, named only when
// its field is written.
class UpdateStatement
{
public:
    UpdateStatement(QString table, QString key, ItemColumns columns)
        : m_table(std::move(table)), m_key(std::move(key)), m_columns(columns)
    {
    }

    void set(ItemColumn field, const QString &column, const QVariant &value)
    {
        if (m_columns.testFlag(field))
            m_sets << std::pair{column, value};
    }
    // keywordID only when one is given: an update never clears a keyword.
    void setKeyword(int keywordID)
    {
        if (keywordID > 0)
            m_sets << std::pair{QStringLiteral("keywordID"), QVariant(keywordID)};
    }

    // "UPDATE table SET column = ?1, ... WHERE key = ?n"; with nothing to
    // set, a look-up of the row, so a row that is gone still shows.
    QString sql() const
    {
        if (m_sets.isEmpty())
            return QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?1").arg(m_table, m_key);
        QStringList sets;
        for (qsizetype i = 0; i < m_sets.size(); ++i)
            sets << QStringLiteral("%1 = ?%2").arg(m_sets.at(i).first).arg(i + 1);
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?%4")
            .arg(m_table, sets.join(QStringLiteral(", ")), m_key)
            .arg(m_sets.size() + 1);
    }
    Params values(int id) const
    {
        Params values;
        for (const auto &set : m_sets)
            values << set.second;
        values << id;
        return values;
    }
    bool writesRow() const { return !m_sets.isEmpty(); }

private:
    QString m_table;
    QString m_key;
    ItemColumns m_columns;
    QList<std::pair<QString, QVariant>> m_sets;
};

void replaceDateLinks(Library &lib, int ownerID, int ownerTableID, const QStringList &dates)
{
    // The date writer reports its own failures; the item is kept without
    // the dates that could not be linked.
    if (!dates.isEmpty() && !dates.constFirst().isEmpty())
        (void)setDateLinks(lib, ownerID, ownerTableID, dates);
}

// Runs `write` inside one unit of work and commits it. Whatever `write`
// answers as a failure, and a failed begin or commit, leaves nothing behind.
template <class T, class Write>
Result<T> inOneUnit(const Library &lib, Write write)
{
    auto db = lib.db();
    if (!db)
        return db.error();
    Transaction tx(**db);
    if (!tx.begun())
        return tx.begun().error();
    Result<T> written = write(**db);
    if (!written)
        return written;
    if (auto r = tx.commit(); !r)
        return r.error();
    return written;
}

// A row INSERT and the item's date links, as one unit. The row is written
// whole by its one statement, comment included.
Result<int> insertRow(Library &lib, const InsertStatement &row, int ownerTableID, const QStringList &dates)
{
    return inOneUnit<int>(lib, [&](Connection &db) -> Result<int> {
        if (auto r = db.execute(row.sql(), row.values()); !r)
            return r.error();
        const int id = static_cast<int>(db.lastInsertRowId());
        replaceDateLinks(lib, id, ownerTableID, dates);
        return id;
    });
}

// The same with the row held back in `held`: its key is given now, the row
// is written with the other held rows.
Result<int> holdRow(Library &lib, DeferredRows &held, const InsertStatement &row, const QString &keyColumn,
                    int ownerTableID, const QStringList &dates)
{
    const size_t mark = held.mark();
    auto id = inOneUnit<int>(lib, [&](Connection &db) -> Result<int> {
        auto key = held.hold(db, row.table(), keyColumn, row.columns(), row.values());
        if (key)
            replaceDateLinks(lib, *key, ownerTableID, dates);
        return key;
    });
    if (!id)
        held.rollBack(mark);
    return id;
}

// The row's insert, or its hold when `held` is given.
Result<int> storeRow(Library &lib, DeferredRows *held, const InsertStatement &row, const QString &keyColumn,
                     int ownerTableID, const QStringList &dates)
{
    return held ? holdRow(lib, *held, row, keyColumn, ownerTableID, dates) : insertRow(lib, row, ownerTableID, dates);
}

// Runs the statements of one update as a unit. Answers false, without a
// failure, when the row to update does not exist: nothing is then written.
// An empty commentSql writes no comment; the dates replace the item's date
// links only when `columns` names them.
Result<bool> updateRow(Library &lib, const UpdateStatement &row, const QString &commentSql,
                       const Params &commentValues, int id, int ownerTableID, const QStringList &dates,
                       ItemColumns columns)
{
    return inOneUnit<bool>(lib, [&](Connection &db) -> Result<bool> {
        if (row.writesRow()) {
            auto changed = db.execute(row.sql(), row.values(id));
            if (!changed)
                return changed.error();
            if (*changed == 0)
                return false;
        } else {
            auto found = db.query(row.sql(), row.values(id));
            if (!found)
                return found.error();
            if (found->isEmpty())
                return false;
        }
        if (!commentSql.isEmpty()) {
            if (auto r = db.execute(commentSql, commentValues); !r)
                return r.error();
        }
        if (columns.testFlag(ItemColumn::Dates))
            replaceDateLinks(lib, id, ownerTableID, dates);
        return true;
    });
}

// The answer of a unit of work, or its empty value after reporting its failure.
template <class T>
T reported(const Library &lib, int code, const Result<T> &result)
{
    if (!result) {
        lib.report(code, result.error());
        return T{};
    }
    return *result;
}

bool rename(Library &lib, int code, const QString &sql, const QString &name, int id)
{
    auto db = lib.db();
    if (!db) {
        lib.report(code, db.error());
        return false;
    }
    auto changed = (*db)->execute(sql, {name, id});
    if (!changed) {
        lib.report(code, changed.error());
        return false;
    }
    return *changed > 0;
}

// One language link per procedure: the existing one is changed, else one added.
bool storeCodeLanguage(Library &lib, int code, int codeID, int languageID)
{
    if (codeID <= 0)
        return false;
    auto stored = inOneUnit<bool>(lib, [&](Connection &db) -> Result<bool> {
        auto changed = db.execute(QStringLiteral("UPDATE tblCode_Link_Language SET languageID = ?1 WHERE codeID = ?2"),
                                  {languageID, codeID});
        if (!changed)
            return changed.error();
        if (*changed == 0) {
            if (auto r = db.execute(QStringLiteral("INSERT INTO tblCode_Link_Language (codeID, languageID) VALUES (?1, ?2)"),
                                    {codeID, languageID});
                !r)
                return r.error();
        }
        return true;
    });
    return reported(lib, code, stored);
}

// The names are looked for as they would be stored: cut to 255 characters,
// so a longer name finds the row it would duplicate.
bool nameTaken(const Library &lib, int code, const QString &queryName, const Params &params)
{
    const auto rs = runSavedQuery(lib, code, queryName, params);
    return rs && !rs->isEmpty();
}

} // namespace

int insertApplicationWithPath(Library &lib, QString &appName, const QString &appPath)
{
    cutName(appName);
    InsertStatement row(QStringLiteral("tblApplication"));
    row.add(QStringLiteral("appName"), appName);
    row.add(QStringLiteral("appNameKey"), nameKey(appName));
    row.addText(QStringLiteral("appPath"), appPath);
    return reported(lib, InsertApplicationWithPathCode, insertRow(lib, row, ApplicationOwner, {}));
}

int insertApplication(Library &lib, QString &appName, const QString &appPath, const QString &appComment,
                      const QString &appVersion, const QStringList &dates, int keywordID)
{
    cutName(appName);
    InsertStatement row(QStringLiteral("tblApplication"));
    row.add(QStringLiteral("appName"), appName);
    row.add(QStringLiteral("appNameKey"), nameKey(appName));
    row.addText(QStringLiteral("appPath"), appPath);
    row.addText(QStringLiteral("appComment"), appComment);
    row.addText(QStringLiteral("appVersion"), appVersion);
    row.addKey(QStringLiteral("keywordID"), keywordID);
    // An application's comment is a column of its row, not a second statement.
    return reported(lib, InsertApplicationCode, insertRow(lib, row, ApplicationOwner, dates));
}

bool updateApplication(Library &lib, int appID, QString &appName, const QString &appPath,
                       const QString &appComment, const QString &appVersion, const QStringList &dates,
                       int keywordID, ItemColumns columns)
{
    // The reserved "Application Undefined" keeps its row as supplied.
    if (appID == 1)
        return false;
    cutName(appName);
    UpdateStatement row(QStringLiteral("tblApplication"), QStringLiteral("appID"), columns);
    row.set(ItemColumn::Name, QStringLiteral("appName"), appName);
    row.set(ItemColumn::Name, QStringLiteral("appNameKey"), nameKey(appName));
    row.set(ItemColumn::Comment, QStringLiteral("appComment"), textOrNull(appComment));
    row.set(ItemColumn::Path, QStringLiteral("appPath"), textOrNull(appPath));
    row.set(ItemColumn::Version, QStringLiteral("appVersion"), textOrNull(appVersion));
    row.setKeyword(keywordID);
    return reported(lib, UpdateApplicationCode,
                    updateRow(lib, row, {}, {}, appID, ApplicationOwner, dates, columns));
}

int insertClass(Library &lib, QString &className, const QString &classPath, int &appID,
                const QString &classComment, const QString &classDI, const QStringList &dates, int languageID,
                int keywordID, ImportNotes *notes, DeferredRows *held, const std::optional<text::SourceForm> &fileForm)
{
    if (appID == 0)
        appID = 1;
    cutName(className);
    InsertStatement row(QStringLiteral("tblClass"), held ? InsertStatement::Optional::Null : InsertStatement::Optional::Left);
    row.add(QStringLiteral("className"), className);
    row.add(QStringLiteral("classNameKey"), nameKey(className));
    row.add(QStringLiteral("appID"), appID);
    row.add(QStringLiteral("languageID"), languageID);
    row.addText(QStringLiteral("classPathInApp"), classPath);
    row.addText(QStringLiteral("classDI"), classDI);
    row.addKey(QStringLiteral("keywordID"), keywordID);
    row.addText(QStringLiteral("classComment"), classComment);
    row.addText(QStringLiteral("classFileForm"), fileForm ? text::sourceFormText(*fileForm) : QString());
    auto id = storeRow(lib, held, row, QStringLiteral("classID"), ClassOwner, dates);
    if (id)
        return *id;
    if (notes && statementRejected(id.error())) {
        notes->addReportLine(QStringLiteral("There are some illegal characters in ") + classPath
                             + QStringLiteral(" file, so it can not be imported."));
    } else {
        lib.report(InsertClassCode, id.error());
    }
    return 0;
}

bool updateClass(Library &lib, int classID, QString &className, const QString &classPath, int &appID,
                 const QString &classComment, const QString &classDI, const QStringList &dates, int languageID,
                 int keywordID, ItemColumns columns)
{
    if (appID == 0)
        appID = 1;
    cutName(className);
    UpdateStatement row(QStringLiteral("tblClass"), QStringLiteral("classID"), columns);
    row.set(ItemColumn::Name, QStringLiteral("className"), className);
    row.set(ItemColumn::Name, QStringLiteral("classNameKey"), nameKey(className));
    row.set(ItemColumn::Owner, QStringLiteral("appID"), appID);
    row.set(ItemColumn::Language, QStringLiteral("languageID"), languageID);
    row.set(ItemColumn::Path, QStringLiteral("classPathInApp"), textOrNull(classPath));
    row.set(ItemColumn::ClassText, QStringLiteral("classDI"), textOrNull(classDI));
    row.setKeyword(keywordID);
    const QString commentSql = columns.testFlag(ItemColumn::Comment)
        ? QStringLiteral("UPDATE tblClass SET classComment = ?1 WHERE classID = ?2")
        : QString();
    return reported(lib, UpdateClassCode,
                    updateRow(lib, row, commentSql, {textOrNull(classComment), classID}, classID, ClassOwner, dates,
                              columns));
}

int insertCode(Library &lib, QString &codeName, const QString &code, const QString &codeComment,
               const QStringList &dates, int &classID, int keywordID, ImportNotes *notes, DeferredRows *held)
{
    if (classID == 0)
        classID = 1;
    cutName(codeName);
    InsertStatement row(QStringLiteral("tblCode"), held ? InsertStatement::Optional::Null : InsertStatement::Optional::Left);
    row.add(QStringLiteral("codeName"), codeName);
    row.add(QStringLiteral("codeNameKey"), nameKey(codeName));
    // The code text is no optional column: an empty procedure stores the empty text.
    row.add(QStringLiteral("code"), code.isNull() ? QStringLiteral("") : code);
    row.add(QStringLiteral("classID"), classID);
    row.addKey(QStringLiteral("keywordID"), keywordID);
    row.addText(QStringLiteral("codeComment"), codeComment);
    auto id = storeRow(lib, held, row, QStringLiteral("codeID"), CodeOwner, dates);
    if (id)
        return *id;
    if (lib.holdStoreFailures && isStoreFailure(id.error())) {
        // The import that holds it ends and tells it once.
        if (!lib.storeFailure)
            lib.storeFailure = id.error();
        return 0;
    }
    if (!notes)
        return 0;
    // Read after the unit has rolled back, so the look-up runs on a settled library.
    const QString className = getClassNameByID(lib, classID);
    QString line = QStringLiteral("The ") + codeName + QStringLiteral(" procedure in ") + className
        + QStringLiteral(" class was not imported.");
    if (statementRejected(id.error()))
        line += QStringLiteral(" There are some illegal characters in ") + codeName + QStringLiteral(" procedure.");
    notes->addReportLine(line);
    return 0;
}

bool updateCode(Library &lib, int codeID, QString &codeName, const QString &code, const QString &codeComment,
                const QStringList &dates, int &classID, int keywordID, ItemColumns columns)
{
    if (classID == 0)
        classID = 1;
    cutName(codeName);
    UpdateStatement row(QStringLiteral("tblCode"), QStringLiteral("codeID"), columns);
    row.set(ItemColumn::Name, QStringLiteral("codeName"), codeName);
    row.set(ItemColumn::Name, QStringLiteral("codeNameKey"), nameKey(codeName));
    row.set(ItemColumn::Code, QStringLiteral("code"), code.isNull() ? QStringLiteral("") : code);
    row.set(ItemColumn::Owner, QStringLiteral("classID"), classID);
    row.setKeyword(keywordID);
    const QString commentSql = columns.testFlag(ItemColumn::Comment)
        ? QStringLiteral("UPDATE tblCode SET codeComment = ?1 WHERE codeID = ?2")
        : QString();
    return reported(lib, UpdateCodeCode,
                    updateRow(lib, row, commentSql, {textOrNull(codeComment), codeID}, codeID, CodeOwner, dates,
                              columns));
}

QStringList splitImportedDates(const QString &dateListText)
{
    if (dateListText.isEmpty())
        return {QString()};
    return dateListText.chopped(qMin<qsizetype>(2, dateListText.size())).split(QLatin1Char(';'));
}

void saveImportedClass(Library &lib, ImportNotes &notes, int appID, int &classID, const QString &className,
                       const QString &classPath, const QString &classComment, const QString &classDI,
                       const QString &dateListText, int languageID, int keywordID, DeferredRows *held,
                       const std::optional<text::SourceForm> &fileForm)
{
    const QStringList dates = splitImportedDates(dateListText);
    if (className.isEmpty()) {
        classID = 1;
        return;
    }
    QString name = className;
    if (classID != 0) {
        if (updateClass(lib, classID, name, classPath, appID, classComment, classDI, dates, languageID, keywordID))
            runStatement(lib, UpdateClassCode, QStringLiteral("UPDATE tblClass SET classFileForm = ?1 WHERE classID = ?2"),
                         {fileForm ? QVariant(text::sourceFormText(*fileForm)) : QVariant(), classID});
        return;
    }
    classID = insertClass(lib, name, classPath, appID, classComment, classDI, dates, languageID, keywordID, &notes,
                          held, fileForm);
}

std::optional<text::SourceForm> getClassFileForm(const Library &lib, int classID)
{
    const auto place = runQuery(lib, GetClassFileFormCode,
                                QStringLiteral("SELECT count(*) FROM pragma_table_info('tblClass') "
                                               "WHERE name = 'classFileForm'"));
    if (!place || place->value(0, 0).toInt() == 0)
        return std::nullopt;
    const auto rs = runQuery(lib, GetClassFileFormCode,
                             QStringLiteral("SELECT classFileForm FROM tblClass WHERE classID = ?1"), {classID});
    if (!rs || rs->isEmpty() || rs->value(0, 0).isNull())
        return std::nullopt;
    return text::sourceFormFromText(rs->value(0, 0).toString());
}

void saveImportedCode(Library &lib, ImportNotes &notes, int &codeID, int classID, QString &codeName,
                      const QString &codeComment, const QString &dateListText, const QString &code, int keywordID,
                      DeferredRows *held)
{
    const QStringList dates = splitImportedDates(dateListText);
    cutName(codeName);
    if (codeID == 0) {
        codeID = insertCode(lib, codeName, code, codeComment, dates, classID, keywordID, &notes, held);
        return;
    }
    if (notes.overwrites())
        updateCode(lib, codeID, codeName, code, codeComment, dates, classID, keywordID);
}

bool setCodeLanguage(Library &lib, const QString &codeName, int classID, int languageID)
{
    QString name = codeName;
    return storeCodeLanguage(lib, SetCodeLanguageCode, getCodeIDByName(lib, name, classID), languageID);
}

bool insertCodeLanguage(Library &lib, int codeID, int languageID)
{
    return storeCodeLanguage(lib, InsertCodeLanguageCode, codeID, languageID);
}

bool setCodeComment(Library &lib, const QString &comment, int codeID)
{
    return runStatement(lib, SetCodeCommentCode, QStringLiteral("UPDATE tblCode SET codeComment = ?1 WHERE codeID = ?2"),
                        {textOrNull(comment), codeID});
}

bool codeExistsInClass(const Library &lib, int classID, const QString &codeName)
{
    return nameTaken(lib, CodeExistsInClassCode, QStringLiteral("qryCodeIDByCodeNameClassID"),
                     {text::firstCharacters(codeName, text::NameLength), classID});
}

bool classExistsInApp(const Library &lib, int appID, const QString &className)
{
    return nameTaken(lib, ClassExistsInAppCode, QStringLiteral("qryClassIDByClassNameAppID"),
                     {text::firstCharacters(className, text::NameLength), appID});
}

bool applicationExists(const Library &lib, const QString &appName)
{
    return nameTaken(lib, ApplicationExistsCode, QStringLiteral("qryAppIDUsingAppName"),
                     {text::firstCharacters(appName, text::NameLength)});
}

bool renameCode(Library &lib, int codeID, const QString &name)
{
    return rename(lib, RenameCodeCode, QStringLiteral("UPDATE tblCode SET codeName = ?1, codeNameKey = ufold(?1) WHERE codeID = ?2"), name,
                  codeID);
}

bool renameClass(Library &lib, int classID, const QString &name)
{
    return rename(lib, RenameClassCode, QStringLiteral("UPDATE tblClass SET className = ?1, classNameKey = ufold(?1) WHERE classID = ?2"), name,
                  classID);
}

bool renameApplication(Library &lib, int appID, const QString &name)
{
    return rename(lib, RenameApplicationCode,
                  QStringLiteral("UPDATE tblApplication SET appName = ?1, appNameKey = ufold(?1) WHERE appID = ?2"), name, appID);
}

} // namespace larkspan::datastore
