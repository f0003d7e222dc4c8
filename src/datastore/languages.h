#pragma once

#include "library.h"

#include <QString>

namespace larkspan::datastore {

// The languages that classes and procedures carry. Supplied languages
// (Status false) are the ones the program relies on by identifier: they are
// never renamed or deleted here. Names are plain text, bound, compared
// ignoring case, and hold 1 to 255 characters. A failure is reported with
// the operation's code and gives 0 or false.

// The language's Status: true for a language the user added; false for a
// supplied one and for a name no language has.
bool getLanguageStatus(const Library &lib, const QString &language);
// Deletes a language the user added that no class and no procedure uses;
// true when it is gone.
bool deleteLanguageIfUnused(Library &lib, int languageID);
// Adds the language with the largest identifier + 1 and Status true, or,
// when a language of that name exists, writes the name's letter case into a
// language the user added (a supplied one keeps its name). Answers the
// identifier of the language that carries the name; 0 when the name is
// empty or too long, or after a failure.
int saveLanguage(Library &lib, const QString &language);
// Renames a language the user added. Refused (false) for a supplied
// language, an empty or too long name and a name that another language has.
bool renameLanguage(Library &lib, int languageID, const QString &name);

} // namespace larkspan::datastore
