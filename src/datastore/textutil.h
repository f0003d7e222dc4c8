#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace larkspan::datastore {

// Small text routines shared by the search translator, the keyword dialogs
// and the source parsers. Positions are counted from 1, as the parsers and
// the translator count them; 0 means "not found". All of them are pure: none
// of them can fail, so none of them reports.

// The text without its closed string literals. A literal opens at a double
// quote or an apostrophe and closes at the next same character that is not
// escaped by an odd number of backslashes directly before it; the other
// quote character means nothing inside it. An unclosed literal stays in the
// result from its opening quote to the end.
QString removeStringLiterals(const QString &text);

// True when the end of the text lies inside an unclosed literal: the parsers
// ask this of the text before a comment marker they found.
bool isInsideStringLiteral(const QString &text);

void clearFourStrings(QString &a, QString &b, QString &c, QString &d);
void clearThreeStrings(QString &a, QString &b, QString &c);

// Drops a leading double quote or apostrophe, then, independently, a trailing
// one; the two need not match.
QString stripOuterQuotes(const QString &text);

qint32 minLong(qint32 a, qint32 b);

// The smallest position at or after `start` where any of the needles occurs
// (exact, case-sensitive), or 0. A start before 1 or beyond the end finds
// nothing.
qint32 findFirstOf(const QString &text, const QStringList &needles, qint32 start);

// The text without its separator comment lines: each line that holds the
// separator run findSeparatorRun() chooses is removed from the apostrophe
// before the run through its CR LF. A line holding the run without an
// apostrophe of its own is not a comment line and stays, as do lines of other
// runs and a last line without CR LF.
QString removeSeparatorLines(const QString &text);

// The text from its first to its last ASCII letter or digit; "" when it has
// none.
QString trimToAlphanumeric(const QString &text);

// The position of the first ASCII letter or digit among positions 1 to
// `length`, or length + 1. Positions past the end of the text hold none.
qint32 firstAlnumPos(const QString &text, qint32 length);

// The position of the last ASCII letter or digit among positions `length`
// down to 1, or 0. Positions past the end of the text hold none.
qint32 lastAlnumPos(const QString &text, qint32 length);

// True for the codes 48-57, 65-90 and 97-122 only; accented and other
// letters are not part of an identifier for the importer.
bool isAlnumChar(QChar c);

} // namespace larkspan::datastore
