/*
 * Checks a library's tables with fixed SQL rules and turns each breach into a readable line, so a
 * test can compare the answer with an empty list and print it when it isn't empty.
 * danglingReferences runs one query per rule; each query answers the key of every row whose
 * reference finds no row, and one rule also flags leftover rows in tblIDsToDelete.
 * unlinkedSharedRows checks the other direction: shared search-word, author and date rows that no
 * link row uses. Both only read through the given Connection and share no state, so a test may
 * call them in either order and as often as it needs.
 */
#pragma once

// What must hold in a library after any delete, committed or rolled back:
// every row that points somewhere points at a row that is there. Shared by
// the cascade tests and the crash-safety test.

#include "datastore/connection.h"

#include <QString>
#include <QStringList>

namespace larkspan::testsupport {

// One line per broken rule, naming the rule and the offending keys; empty
// when the library is sound.
inline QStringList danglingReferences(datastore::Connection &db)
{
    // Pairs a rule's name, which heads its report line, with the query that finds its breaches.
    struct Rule
    {
        const char *name;
        const char *sql;   // answers one key per offending row
    };
    // Static, so the table is built once per program. The keyword rules skip rows whose keywordID
    // is 0. The owner rules map ownerTableID 1, 2 and 3 to tblApplication, tblClass and tblCode,
    // so a link row with any other ownerTableID is never reported. Those two rules answer a key
    // such as 3:12, built with || from ownerTableID and ownerID.
    static const Rule rules[] = {
        {"procedure without class", "SELECT codeID FROM tblCode WHERE classID NOT IN (SELECT classID FROM tblClass)"},
        {"class without application",
         "SELECT classID FROM tblClass WHERE appID NOT IN (SELECT appID FROM tblApplication)"},
        {"application keyword missing",
         "SELECT appID FROM tblApplication WHERE keywordID <> 0 AND keywordID NOT IN (SELECT keywordID FROM tblKeyword)"},
        {"class keyword missing",
         "SELECT classID FROM tblClass WHERE keywordID <> 0 AND keywordID NOT IN (SELECT keywordID FROM tblKeyword)"},
        {"procedure keyword missing",
         "SELECT codeID FROM tblCode WHERE keywordID <> 0 AND keywordID NOT IN (SELECT keywordID FROM tblKeyword)"},
        {"keyword row without owner",
         "SELECT keywordID FROM tblKeyword WHERE keywordID NOT IN (SELECT keywordID FROM tblApplication "
         "WHERE keywordID IS NOT NULL UNION SELECT keywordID FROM tblClass WHERE keywordID IS NOT NULL "
         "UNION SELECT keywordID FROM tblCode WHERE keywordID IS NOT NULL)"},
        {"search-word link to missing keyword",
         "SELECT keywordID FROM tblKeyword_link_searchWord WHERE keywordID NOT IN (SELECT keywordID FROM tblKeyword)"},
        {"search-word link to missing word",
         "SELECT searchWordID FROM tblKeyword_link_searchWord "
         "WHERE searchWordID NOT IN (SELECT searchWordID FROM tblSearchWord)"},
        {"author link to missing author",
         "SELECT authorID FROM tbl_Author_Link WHERE authorID NOT IN (SELECT authorID FROM tblAuthor)"},
        {"date link to missing date", "SELECT dateID FROM tbl_date_link WHERE dateID NOT IN (SELECT dateID FROM tblDate)"},
        {"author link of missing item",
         "SELECT ownerTableID || ':' || ownerID FROM tbl_Author_Link WHERE "
         "(ownerTableID = 1 AND ownerID NOT IN (SELECT appID FROM tblApplication)) OR "
         "(ownerTableID = 2 AND ownerID NOT IN (SELECT classID FROM tblClass)) OR "
         "(ownerTableID = 3 AND ownerID NOT IN (SELECT codeID FROM tblCode))"},
        {"date link of missing item",
         "SELECT ownerTableID || ':' || ownerID FROM tbl_date_link WHERE "
         "(ownerTableID = 1 AND ownerID NOT IN (SELECT appID FROM tblApplication)) OR "
         "(ownerTableID = 2 AND ownerID NOT IN (SELECT classID FROM tblClass)) OR "
         "(ownerTableID = 3 AND ownerID NOT IN (SELECT codeID FROM tblCode))"},
        {"favorite of missing class", "SELECT classID FROM tblFavorite WHERE classID NOT IN (SELECT classID FROM tblClass)"},
        {"favorite of missing procedure",
         "SELECT codeID FROM tblFavorite WHERE codeID IS NOT NULL AND codeID NOT IN (SELECT codeID FROM tblCode)"},
        {"language link of missing procedure",
         "SELECT codeID FROM tblCode_Link_Language WHERE codeID NOT IN (SELECT codeID FROM tblCode)"},
        {"scratch list not empty", "SELECT ID FROM tblIDsToDelete"},
    };
    QStringList broken;
    for (const Rule &rule : rules) {
        auto rs = db.query(QString::fromLatin1(rule.sql));
        // A failed query is reported with the engine's description, and the remaining rules still
        // run, so one broken query does not hide the others.
        if (!rs) {
            broken << QStringLiteral("%1: query failed: %2").arg(QLatin1String(rule.name), rs.error().description);
            continue;
        }
        // A rule that finds no rows adds nothing; this is what keeps the whole answer empty for a
        // sound library.
        if (rs->isEmpty())
            continue;
        // All offending keys of one rule share a line: procedures 5 and 9 whose class is missing
        // give "procedure without class: 5,9".
        QStringList keys;
        for (const auto &row : rs->rows())
            keys << row.at(0).toString();
        broken << QStringLiteral("%1: %2").arg(QLatin1String(rule.name), keys.join(QLatin1Char(',')));
    }
    return broken;
}

// Shared rows that nothing links any more: the clean-ups must not leave any.
inline QStringList unlinkedSharedRows(datastore::Connection &db)
{
    // Each pair is a name, then a query. Search words and dates are reported by their text and
    // date rather than their key; authors are reported by their key.
    static const char *const rules[][2] = {
        {"unlinked search word",
         "SELECT searchWord FROM tblSearchWord WHERE searchWordID NOT IN (SELECT searchWordID FROM tblKeyword_link_searchWord)"},
        {"unlinked author", "SELECT authorID FROM tblAuthor WHERE authorID NOT IN (SELECT authorID FROM tbl_Author_Link)"},
        {"unlinked date", "SELECT dDate FROM tblDate WHERE dateID NOT IN (SELECT dateID FROM tbl_date_link)"},
    };
    QStringList broken;
    for (const auto &rule : rules) {
        auto rs = db.query(QString::fromLatin1(rule[1]));
        // Unlike in danglingReferences, a failed query here is reported without the engine's
        // description.
        if (!rs) {
            broken << QStringLiteral("%1: query failed").arg(QLatin1String(rule[0]));
            continue;
        }
        // One line per unlinked row, not one per rule, so two unlinked dates give two lines.
        for (const auto &row : rs->rows())
            broken << QStringLiteral("%1: %2").arg(QLatin1String(rule[0]), row.at(0).toString());
    }
    return broken;
}

} // namespace larkspan::testsupport
