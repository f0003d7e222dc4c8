#pragma once

#include <QString>
#include <QStringView>

namespace larkspan::datastore {

// Comparison and pattern matching that ignore letter case for every letter,
// not only ASCII. The connection registers both with SQLite: the collation
// as UNOCASE (used by statements that compare names) and the matcher as the
// LIKE operator.

// Negative, zero or positive, as a collation must answer.
int compareIgnoringCase(QStringView a, QStringView b);

// LIKE with the wildcards the library's patterns use: % any run of characters,
// _ one character, [list] one character of the list (ranges such as a-z are
// allowed) and [!list] one character not in it. A [ without a closing ] is an
// ordinary character. With an escape character, escape + c always means c.
bool likeMatches(QStringView pattern, QStringView text, QChar escape = QChar());

// The same on UTF-8 bytes, as SQLite hands them over; ASCII-only input never
// leaves the byte level.
bool likeMatchesUtf8(const char *pattern, int patternLength, const char *text, int textLength,
                     char32_t escape);
int compareIgnoringCaseUtf8(const char *a, int aLength, const char *b, int bLength);

} // namespace larkspan::datastore
