#pragma once

#include "library.h"

#include <QString>

#include <utility>
#include <vector>

namespace larkspan::datastore {

// Copies of classes and procedures, behind "Add Existing Class" and "Add
// Existing Procedure".
//
// A copy takes the item's texts and settings, its keyword (as a new keyword
// row with the same text and separator, linking the same search words) and
// its date links (the shared date rows themselves are not copied). It leaves
// behind author links, favorites and a procedure's own language link. A copy
// whose source has no keyword gets keywordID 0.
//
// Each copy is one unit: after any failure nothing of it is stored, the
// failure is reported with the operation's code and the answer is 0 (or
// false). Names are plain text, cut to 255 characters; the caller has
// checked them with classExistsInApp / codeExistsInClass (items.h), the only
// name checks there are.

// A source procedure and its copy.
using CodeCopyPairs = std::vector<std::pair<int, int>>;

// The class copied into the application (0 means application 1) under the
// new name, with its declaration text whole: the procedure markers come
// along, and the procedure copies keep their names. The copy keeps the form
// of the file the class was imported from, so both are written back alike.
// Answers the new class.
int copyClass(Library &lib, int appID, int classID, const QString &newName);

// copyClass and copyClassCodes as one unit: the class copy with all its
// procedures, or nothing. The copy dialog's road.
int copyClassWithCodes(Library &lib, int appID, int classID, const QString &newName);

// Every procedure of the old class copied into the new class, in the order
// they were stored. Each copy is paired with its own source, so procedures
// that share a name (overloads) keep their own keywords and dates. The
// markers came with the class text: none is written.
bool copyClassCodes(Library &lib, int oldClassID, int newClassID);

// The procedure copied into the class (0 means class 1) under the new name;
// the target class gains the copy's marker when its language keeps markers.
// Answers the new procedure.
int copyCode(Library &lib, int classID, int codeID, const QString &newName);

// A new keyword row with the text and separator of the given one, linking
// the same search words. 0 when there is nothing to copy (0, or no such row)
// or after a failure.
int copyKeyword(Library &lib, int keywordID);

// Each copy gets the date links of its source procedure.
bool copyCodeDateLinks(Library &lib, const CodeCopyPairs &pairs);

// The class's keyword row; 0 when it has none.
int getKeywordIDByClassID(const Library &lib, int classID);

} // namespace larkspan::datastore
