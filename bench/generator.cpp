/*
 * Fills a copy of an empty library database with a generated benchmark library holding a requested
 * number of procedures. generateLibrary prepares and opens the output file, and a Writer then
 * inserts applications, then classes with their procedures, all inside one transaction. The
 * library's upgrade and ANALYZE run last. planLayout decides in advance how many classes each
 * application gets and how many procedures each class gets. The Writer assigns row identifiers
 * from counters and remembers which search words, authors and dates it has already stored, so each
 * is inserted once. All chance comes from one Dice seeded from the options, so every draw's
 * position in the sequence matters.
 */
#include "generator.h"

#include "codetext.h"
#include "datastore/connection.h"
#include "datastore/library.h"
#include "datastore/upgrade.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace larkspan::bench {

using datastore::Connection;
using datastore::Error;
using datastore::Params;
using datastore::Result;

namespace {

// Owner kinds of author and date links.
constexpr int OwnerApplication = 1;
constexpr int OwnerClass = 2;
constexpr int OwnerCode = 3;

// Generated applications and classes are numbered from 2, so identifier 1 stays free for these
// undefined entries, which loose classes and procedures point to.
constexpr int UndefinedApplication = 1;
constexpr int UndefinedClass = 1;
// The separatorID stored with each keyword, whose words are joined with a single space.
constexpr int SpaceSeparator = 1;

// How many classes each application gets, and how many procedures each class.
struct Layout
{
    int applications = 1;
    // Grouped by application in ascending order, with the unowned classes last; classes() relies
    // on that grouping to reset its name set.
    std::vector<int> classApp;          // per generated class, its appID
    std::vector<int> classProcedures;   // per generated class
    int looseProcedures = 0;            // procedures of "Class/Module Undefined"
};

Layout planLayout(int procedures)
{
    Layout layout;
    const int classes = std::max(1, procedures / 10);
    layout.applications = std::max(1, procedures / 100);
    // A few classes without an application and procedures without a class,
    // as a library that has seen some editing holds.
    const int unowned = classes / 500;
    layout.looseProcedures = procedures / 500;
    const int owned = classes - unowned;

    // The first application is a big one (a hundred classes in a large
    // library) so that deleting it shows what a cascade of a thousand
    // procedures costs; the others share the rest evenly.
    const int apps = layout.applications;
    // With 10000 procedures there are 1000 classes, 100 applications, 2 unowned classes and 20
    // loose procedures, so 998 classes are owned. The big application takes min(100, 1000 / 10) =
    // 100, and the other 99 share 898: 9 each, with the first 7 getting one more. With a single
    // application it takes every owned class.
    const int big = apps == 1 ? owned : std::max(1, std::min(100, classes / 10));
    layout.classApp.assign(static_cast<size_t>(big), 2);
    if (apps > 1) {
        const int rest = std::max(0, owned - big);
        const int base = rest / (apps - 1);
        const int extra = rest % (apps - 1);
        for (int a = 1; a < apps; ++a) {
            const int n = base + (a - 1 < extra ? 1 : 0);
            layout.classApp.insert(layout.classApp.end(), static_cast<size_t>(n), 2 + a);
        }
    }
    layout.classApp.insert(layout.classApp.end(), static_cast<size_t>(unowned), UndefinedApplication);

    const int classCount = static_cast<int>(layout.classApp.size());
    const int placed = procedures - layout.looseProcedures;
    // Spreads the procedures that are not loose evenly, with the earlier classes taking the
    // remainder: 9980 over 1000 classes gives the first 980 classes ten and the rest nine.
    for (int c = 0; c < classCount; ++c)
        layout.classProcedures.push_back(placed / classCount + (c < placed % classCount ? 1 : 0));
    return layout;
}

// Appends 2, 3 and so on to base until its case-folded form is unused, then records it; a taken
// orderTotal becomes orderTotal2.
QString uniqueName(const QString &base, QSet<QString> &used)
{
    QString name = base;
    for (int i = 2; used.contains(name.toCaseFolded()); ++i)
        name = base + QString::number(i);
    used.insert(name.toCaseFolded());
    return name;
}

QVariant orNull(const QString &text)
{
    // An empty text is stored as SQL NULL rather than as an empty string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

class Writer final
{
public:
    // Initializers read earlier members (m_searchWordIDs reads the vocabulary's size, m_authorIDs
    // the pool size), so these members must stay declared in this order. With 10000 procedures the
    // vocabulary holds 2000 words and the author pool 20; each has at least 8.
    Writer(Connection &db, const GenerateOptions &options)
        : m_db(db), m_dice(options.seed), m_vocabulary(std::max(8, options.procedures / 5)),
          m_searchWordIDs(static_cast<size_t>(m_vocabulary.size()), 0),
          m_authorPool(std::clamp(options.procedures / 500, 8, authorNameCount())),
          m_authorIDs(static_cast<size_t>(m_authorPool), 0), m_layout(planLayout(options.procedures))
    {
    }

    Result<GenerateSummary> write();

private:
    bool exec(const QString &sql, const Params &params);
    // The new keyword row's identifier (a null value when the item gets
    // none); `topic` receives its first word.
    QVariant keyword(int percent, QString &topic);
    bool linkAuthor(int ownerID, int ownerTable, int percent);
    bool linkDates(int ownerID, int ownerTable);
    bool favorite(int appID, int classID, QVariant codeID);
    bool applications();
    bool classes();
    bool procedure(int classID, int appID, Language language, const QString &name, const QString &owner);

    Connection &m_db;
    Dice m_dice;
    Vocabulary m_vocabulary;
    std::vector<int> m_searchWordIDs;   // per vocabulary word, 0 until stored
    int m_authorPool;
    std::vector<int> m_authorIDs;       // per pool author, 0 until stored
    // Keyed by days after the first date, so each calendar day gets one tblDate row.
    std::unordered_map<int, int> m_dateIDs;   // day number -> dateID
    Layout m_layout;
    std::vector<QString> m_appNames;
    // Code identifiers are handed out before the insert, separately from m_summary.procedures,
    // which counts only rows written.
    int m_nextCodeID = 1;
    GenerateSummary m_summary;
    std::optional<Error> m_error;
};

// Keeps the failure in m_error for write() to return; callers only pass the false upwards.
bool Writer::exec(const QString &sql, const Params &params)
{
    auto r = m_db.execute(sql, params);
    if (!r)
        m_error = r.error();
    return r.ok();
}

QVariant Writer::keyword(int percent, QString &topic)
{
    topic.clear();
    // A null QVariant here means no keyword; callers tell it apart from a failure by checking
    // m_error.
    if (!m_dice.chance(percent))
        return {};
    const std::vector<int> words = m_vocabulary.keywordWords(m_dice);
    QStringList texts;
    for (int w : words)
        texts << m_vocabulary.word(w);
    // The summary counter doubles as the identifier source, so identifiers run 1, 2, 3 in insert
    // order.
    const int keywordID = ++m_summary.keywords;
    if (!exec(QStringLiteral("INSERT INTO tblKeyword (keywordID, keyword, separatorID) VALUES (?1, ?2, ?3)"),
              {keywordID, texts.join(QLatin1Char(' ')), SpaceSeparator}))
        return {};
    // Each vocabulary word gets its tblSearchWord row on first use only, cached in
    // m_searchWordIDs; every word of this keyword gets a link row.
    for (int w : words) {
        int &searchWordID = m_searchWordIDs[static_cast<size_t>(w)];
        if (searchWordID == 0) {
            searchWordID = ++m_summary.searchWords;
            if (!exec(QStringLiteral("INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES (?1, ?2)"),
                      {searchWordID, m_vocabulary.word(w)}))
                return {};
        }
        if (!exec(QStringLiteral("INSERT INTO tblKeyword_link_searchWord (keywordID, searchWordID) VALUES (?1, ?2)"),
                  {keywordID, searchWordID}))
            return {};
    }
    // keywordWords always keeps its first draw, so texts has at least one word here.
    topic = texts.constFirst();
    return keywordID;
}

bool Writer::linkAuthor(int ownerID, int ownerTable, int percent)
{
    if (!m_dice.chance(percent))
        return true;
    // A pool author's row is inserted the first time that author is drawn; later owners only get a
    // link.
    const int pick = m_dice.below(m_authorPool);
    int &authorID = m_authorIDs[static_cast<size_t>(pick)];
    if (authorID == 0) {
        authorID = ++m_summary.authors;
        const AuthorName name = authorName(pick);
        if (!exec(QStringLiteral("INSERT INTO tblAuthor (authorID, authorFName, authorMName, authorLName) "
                                 "VALUES (?1, ?2, ?3, ?4)"),
                  {authorID, name.first, name.middle, name.last}))
            return false;
    }
    return exec(QStringLiteral("INSERT INTO tbl_Author_Link (ownerID, authorID, ownerTableID) VALUES (?1, ?2, ?3)"),
                {ownerID, authorID, ownerTable});
}

bool Writer::linkDates(int ownerID, int ownerTable)
{
    static const QDate first(2001, 1, 1);
    // One owner in five draws a second date. An equal second day is skipped, so an owner never
    // gets two links to the same date.
    const int count = m_dice.chance(20) ? 2 : 1;
    int previous = -1;
    for (int i = 0; i < count; ++i) {
        const int day = m_dice.below(8400);
        if (day == previous)
            continue;
        previous = day;
        auto [it, isNew] = m_dateIDs.try_emplace(day, 0);
        if (isNew) {
            it->second = ++m_summary.dates;
            if (!exec(QStringLiteral("INSERT INTO tblDate (dateID, dDate) VALUES (?1, ?2)"),
                      {it->second, first.addDays(day).toString(Qt::ISODate)}))
                return false;
        }
        if (!exec(QStringLiteral("INSERT INTO tbl_date_link (ownerID, dateID, ownerTableID) VALUES (?1, ?2, ?3)"),
                  {ownerID, it->second, ownerTable}))
            return false;
    }
    return true;
}

bool Writer::favorite(int appID, int classID, QVariant codeID)
{
    // Counted before the insert; a failed insert stops the whole write.
    ++m_summary.favorites;
    return exec(QStringLiteral("INSERT INTO tblFavorite (appID, classID, codeID) VALUES (?1, ?2, ?3)"),
                {appID, classID, codeID});
}

bool Writer::applications()
{
    for (int a = 0; a < m_layout.applications; ++a) {
        // Application a becomes row 2 + a, and its name is kept at index a, which classes() reads
        // back as appID − 2.
        const int appID = 2 + a;
        const QString name = applicationName(a);
        m_appNames.push_back(name);
        QString topic;
        const QVariant keywordID = keyword(100, topic);
        if (m_error)
            return false;
        const QString comment = m_dice.chance(70) ? commentText(m_dice, topic) : QString();
        const QString version = m_dice.chance(60) ? versionText(m_dice) : QString();
        if (!exec(QStringLiteral("INSERT INTO tblApplication (appID, appName, appPath, appComment, appVersion, "
                                 "keywordID) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
                  {appID, name, applicationPath(name), orNull(comment), orNull(version), keywordID}))
            return false;
        // Every application gets an author and one or two dates.
        if (!linkAuthor(appID, OwnerApplication, 100) || !linkDates(appID, OwnerApplication))
            return false;
        ++m_summary.applications;
    }
    return true;
}

bool Writer::procedure(int classID, int appID, Language language, const QString &name, const QString &owner)
{
    const int codeID = m_nextCodeID++;
    QString topic;
    const QVariant keywordID = keyword(100, topic);
    if (m_error)
        return false;
    const QString comment = m_dice.chance(80) ? commentText(m_dice, topic) : QString();
    if (!exec(QStringLiteral("INSERT INTO tblCode (codeID, codeName, code, codeComment, classID, keywordID) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
              {codeID, name, procedureCode(m_dice, language, name, owner), orNull(comment), classID, keywordID}))
        return false;
    if (!linkAuthor(codeID, OwnerCode, 40) || !linkDates(codeID, OwnerCode))
        return false;
    // About one procedure in 500 becomes a favorite.
    if (m_dice.below(500) == 0 && !favorite(appID, classID, codeID))
        return false;
    ++m_summary.procedures;
    return true;
}

bool Writer::classes()
{
    QSet<QString> classNames;
    int previousApp = -1;
    const int count = static_cast<int>(m_layout.classApp.size());
    for (int c = 0; c < count; ++c) {
        const int classID = 2 + c;
        const int appID = m_layout.classApp[static_cast<size_t>(c)];
        // Class names are unique within one application only. The set resets when the application
        // changes, which works because the layout keeps each application's classes together.
        if (appID != previousApp) {
            classNames.clear();
            previousApp = appID;
        }
        const Language language = pickLanguage(m_dice);
        const QString name = uniqueName(className(m_dice, language), classNames);
        // Classes without an application get their path and namespace under the fixed name
        // snippets.
        const QString appName = appID == UndefinedApplication ? QStringLiteral("snippets")
                                                              : m_appNames[static_cast<size_t>(appID - 2)];
        QSet<QString> procedureNames;
        QStringList names;
        // Procedure names are drawn before the class row, so classText can place one marker per
        // procedure in the order the procedures are then written.
        for (int p = 0; p < m_layout.classProcedures[static_cast<size_t>(c)]; ++p)
            names << uniqueName(procedureName(m_dice, language), procedureNames);

        QString topic;
        const QVariant keywordID = keyword(70, topic);
        if (m_error)
            return false;
        // The keyword was drawn with a 70 % chance; without one, the class's own name becomes the
        // comment's topic.
        const QString comment = m_dice.chance(60) ? commentText(m_dice, topic.isEmpty() ? name : topic) : QString();
        if (!exec(QStringLiteral("INSERT INTO tblClass (classID, className, appID, languageID, classPathInApp, "
                                 "classComment, classDI, keywordID) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
                  {classID, name, appID, static_cast<int>(language), classPath(appName, name, language),
                   orNull(comment), classText(m_dice, language, name, appName, names), keywordID}))
            return false;
        if (!linkAuthor(classID, OwnerClass, 60) || !linkDates(classID, OwnerClass))
            return false;
        if (m_dice.below(200) == 0 && !favorite(appID, classID, QVariant()))
            return false;
        ++m_summary.classes;
        // The class row goes in first so that its procedures' rows can refer to its classID.
        for (const QString &p : std::as_const(names)) {
            if (!procedure(classID, appID, language, p, name))
                return false;
        }
    }

    // Procedures saved without a class: their language is whatever they were
    // written in, their class's is "Undefined".
    QSet<QString> looseNames;
    // Loose procedures go to class and application 1, with Module as owner, which only the C++
    // signature uses; their names are unique only among themselves.
    for (int p = 0; p < m_layout.looseProcedures; ++p) {
        const Language language = pickLanguage(m_dice);
        if (!procedure(UndefinedClass, UndefinedApplication, language,
                       uniqueName(procedureName(m_dice, language), looseNames), QStringLiteral("Module")))
            return false;
    }
    return true;
}

Result<GenerateSummary> Writer::write()
{
    // Every insert shares one transaction; commit is reached only when all steps have succeeded.
    datastore::Transaction tx(m_db);
    if (!tx.begun())
        return tx.begun().error();
    // m_error holds the failing statement's error; the fallback covers a false return with no
    // error recorded.
    if (!applications() || !classes())
        return m_error.value_or(Error{-1, QStringLiteral("The library could not be written.")});
    if (auto r = tx.commit(); !r)
        return r.error();
    return m_summary;
}

} // namespace

Result<GenerateSummary> generateLibrary(const GenerateOptions &options)
{
    if (options.procedures < 1)
        return Error{-1, QStringLiteral("The number of procedures must be at least 1.")};
    if (!QFileInfo(options.templatePath).isFile())
        return Error{-1, QStringLiteral("The empty library %1 does not exist.").arg(options.templatePath)};
    if (!QDir().mkpath(options.outFolder))
        return Error{-1, QStringLiteral("Cannot create the folder %1.").arg(options.outFolder)};

    // The output file always takes the library's fixed file name inside outFolder.
    const QString target = QDir(options.outFolder).filePath(datastore::LibraryFileName);
    // A leftover SQLite journal beside the fresh copy could be taken for the copy's own and
    // applied to it, so both files are removed first.
    for (const QString &old : {target, target + QStringLiteral("-journal")}) {
        if (QFileInfo::exists(old) && !QFile::remove(old))
            return Error{-1, QStringLiteral("Cannot replace %1.").arg(old)};
    }
    if (!QFile::copy(options.templatePath, target))
        return Error{-1, QStringLiteral("Cannot copy %1 to %2.").arg(options.templatePath, target)};
    // A copy of a read-only template would stay read-only.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    auto db = Connection::open(target);
    if (!db)
        return db.error();
    // The file is new and rebuilt on any failure, so nothing needs to reach
    // the disk before the end; a large cache keeps the index pages in memory.
    if (auto r = (*db)->executeScript(QStringLiteral("PRAGMA synchronous = OFF; PRAGMA cache_size = -262144;")); !r)
        return r.error();
    // The Writer keeps a reference to the connection, which must outlive it; both end in this
    // function.
    Writer writer(**db, options);
    auto written = writer.write();
    if (!written)
        return written;
    // The rows were written without their name keys: the library's own
    // upgrade at open fills them. Then the planner's statistics, so that a
    // run's first statements are planned as its last.
    if (auto r = datastore::upgradeLibrary(**db); !r)
        return r.error();
    if (auto r = (*db)->executeScript(QStringLiteral("ANALYZE")); !r)
        return r.error();
    return written;
}

} // namespace larkspan::bench
