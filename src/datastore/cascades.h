#pragma once

#include "cleanup.h"
#include "library.h"

namespace larkspan::datastore {

// Cascading deletes of applications, classes and procedures.
//
// Each delete removes the item with everything that hangs from it: the
// items below it, their keywords, author and date links, language links and
// favorites, and the search words, authors and dates nothing links any more
// (cleanup.h). It runs as ONE transaction: when any step fails, that step
// reports its error, the whole delete is rolled back, the critical message
// "The selected ... failed to be deleted." is shown and the delete answers
// false. Nothing is ever left half deleted, so a false answer means the
// library is exactly as before.
//
// Application 1 ("Application Undefined") and class 1 ("Class/Module
// Undefined") are never deleted: deleting one of them removes what is below
// and what hangs from it, and the row stays (without its keyword).
//
// deleteCode, deleteClass and deleteApplication first find their item
// stored, in their transaction: an item another program deleted first is
// deleted by nobody here, and the answer is false without a message (the
// caller, which knows the item's node, says that it is gone).
//
// Progress goes through lib.progress; the hourglass through lib.busyPointer.
// A single favorite is removed by deleteFavorite (favorites.h).

// The procedure; for a class of a language that keeps markers, its marker
// leaves the class text too.
bool deleteCode(Library &lib, int codeID);
// The class with all its procedures and its favorites. The class text goes
// with the class; class 1 keeps its text.
bool deleteClass(Library &lib, int classID);
// The application with all its classes and their procedures.
bool deleteApplication(Library &lib, int appID);
// The import's delete of a page class it gave up: removes what deleteClass
// removes, without pointer or progress window, so the abandoned file leaves
// nothing behind (no procedure is left without its class).
bool deleteClassRecord(Library &lib, int classID);

// The row deletes of the cascades, by set. Each reports its own failure.
// deleteCodeRows also takes the procedures' language links and favorites;
// deleteClassRows the favorites of the classes (class and procedure ones).
bool deleteCodeRows(Library &lib, const OwnerSet &codes);
bool deleteClassRows(Library &lib, const OwnerSet &classes);
bool deleteApplicationRows(Library &lib, const OwnerSet &apps);
// The procedures of a set, checked afterwards with the counting query for
// the owner id and deleted again while it still sees some (a few passes at
// most; a pass that removes nothing, or procedures left, is a failure).
bool deleteCodesUntilGone(Library &lib, const OwnerSet &codes, CountQuery countQuery, int id);
// Every procedure in the classes of the application.
bool deleteApplicationCodes(Library &lib, int appID);

} // namespace larkspan::datastore
