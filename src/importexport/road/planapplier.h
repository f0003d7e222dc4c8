#pragma once

#include "datastore/library.h"
#include "importexport/core/importplan.h"
#include "importstate.h"
#include "text/sourcebytes.h"

#include <QString>

#include <functional>
#include <optional>

namespace larkspan::datastore {
class DeferredRows;
}

namespace larkspan::importexport {

// Makes the keyword row of an imported item from its comment: owner kind
// ("Class" or "Code"), the item's name and its comment in, the new
// keywordID out (0 when the comment gives no word).
using KeywordMaker = std::function<int(datastore::Library &lib, const QString &ownerKind, const QString &name,
                                       const QString &comment)>;

// Where one file's plan goes.
struct PlanTarget
{
    int appID = 1;
    QString appName;
    QString classPath;    // relative to the application's folder, with "/"
    // The application's folder the file was read from; empty when the
    // file is not there to be looked at.
    QString appFolder;
    int languageID = 0;
    // The file's encoding, byte-order mark and line ends: a class the file
    // stores keeps them, so the export writes the file back in them.
    std::optional<text::SourceForm> fileForm;
};

struct ApplyOutcome
{
    int classID = 0;               // the file's class, stored or found; 0 for none
    bool classStored = false;      // inserted or overwritten
    int proceduresStored = 0;      // inserted or overwritten
    bool failed = false;           // a store failure (reported): nothing of the file stays
    bool stopped = false;          // the user stopped the run meanwhile: nothing of the file stays
};

// Called between the steps of a plan with how many steps are done of how
// many; answers true when the user asked to stop during it.
using ApplyYield = std::function<bool(int done, int total)>;

// Carries a plan out against the library, in one transaction for the whole
// file: its class, procedures, keywords, authors, dates and declaration text
// are stored together or not at all.
//
// The overwrite rule reads state.overwriteAnswer: 6 (Yes) overwrites a
// class of the same name and path in the application and procedures of the
// same name in it; any other value stores only what is new. An overwritten
// item's old keyword row, author links and date links are replaced (the
// shared rows nothing links any more go with them). When an existing class
// is not overwritten, only the markers of the procedures this file added
// go into its declaration text, so every procedure keeps exactly one marker:
// each after the marker of the procedure before it in the file (or before
// the marker of the one after it), so it stays inside the class body. A page's whole text (ClassTextStep::wholeText) replaces the
// declaration text of a class the file stored. An overwritten class takes
// the file's text; a procedure of the class that the file does not hold
// stays, and keeps its marker (datastore::keepProcedureMarkers).
//
// A class found under the file's path in another letter case is the class
// of another file when both files are in the application's folder (two
// files whose names differ only in case): the file is then not imported,
// and a report line names it.
//
// Report lines of the plan go to state.importLog and mark the file as
// having a problem; so do procedures the store refused. Texts are stored
// whole, however long. `yield` is called between steps, and now and then
// while the markers of many procedures are placed (the run decides whether
// enough time has passed to let the event loop in); when it answers that
// the user stopped, the file is rolled back whole, never kept in part.
//
// With `held` (only for a plan canHoldRows accepts) the file's new class and
// procedure rows are held there instead of inserted, to be written with the
// held rows of other files (datastore/deferredrows.h); everything else of
// the file is stored as it goes. A file rolled back takes its held rows with
// it.
//
// The file's unit first asks whether the target's application is still
// stored (another copy of the program may have deleted it). Where it is
// not, nothing of the file is written and lib.storeFailure becomes
// applicationDeleted(): nothing more can be stored for that application.
// Asked inside the unit, the answer holds until the transaction that holds
// the unit ends (an import's batch, its held rows written last): no other
// program writes meanwhile.
ApplyOutcome applyPlan(datastore::Library &lib, ImportState &state, const ImportPlan &plan, const PlanTarget &target,
                       const KeywordMaker &makeKeywords, const ApplyYield &yield = {},
                       datastore::DeferredRows *held = nullptr);

// The store failure of a file whose application is no longer stored,
// naming it ("the application '...' has been deleted").
datastore::Error applicationDeleted(const QString &appName);
bool isApplicationDeleted(const datastore::Error &error);

// True when the plan's rows may be held: it names each procedure once,
// letter case aside, so none of its procedures has to be found among rows
// the file itself holds.
bool canHoldRows(const ImportPlan &plan);

} // namespace larkspan::importexport
