#pragma once

#include "datastore/search.h"
#include "templibrary.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace larkspan::testsupport {

// The longest search word the fixture holds (50 characters).
inline const QString SearchFixtureLongWord(50, u'w');

// Application 2 holds a VB module (class 2), an ASP page (class 3) with a
// JavaScript procedure (11), a VBScript procedure (14) and one without a
// language row (12); application 3 holds a JavaScript class (class 4). Every
// one of these items carries the keyword "common every", the author Ann B Lee,
// the date 2024-03-05 and the comment "a shared note"; every procedure's code
// says "marker" and its name ends in "Proc". A few items carry one more word,
// author or date that only they match. The names are written without their
// keys, as another tool writes them: the next open gives them theirs.
void fillSearchFixture(TempLibrary &t);

// A search of the fixture, without a language when languageID is 0.
using Search = std::function<std::optional<datastore::RecordSet>(datastore::Library &, int languageID)>;

// An author whose first, middle or last name is `name`.
datastore::SqlCondition anyAuthorName(const QString &name);

// Each search with a condition that every item of the fixture meets, by name.
const QHash<QString, Search> &everythingSearches();

} // namespace larkspan::testsupport
