#pragma once

#include "importnotes.h"
#include "library.h"
#include "text/sourcebytes.h"

#include <QFlags>
#include <QString>
#include <QStringList>

#include <optional>

namespace larkspan::datastore {

class DeferredRows;

// The rows of applications, classes and procedures.
//
// Every text is plain and reaches the database bound. A name is cut to 255
// characters in the caller's variable, so the caller goes on with the name
// as stored. A class written with application 0 belongs to application 1
// ("Application Undefined"), a procedure written with class 0 to class 1
// ("Class/Module Undefined"); the caller's variable reads 1 afterwards.
//
// Optional texts (paths, comments, versions, declaration text) are left Null
// when empty: an insert does not write them and an update writes Null. A
// keyword identifier is written only when given (above 0); an update never
// clears an item's keyword, that is the keyword writers' work. `dates` holds
// one date text per element; when its first element is empty the item's date
// links are left as they are, otherwise they are replaced.
//
// A row and its comment are stored together or not at all. The date links
// are written in the same unit; a date that cannot be linked is reported by
// the date writer and the item is stored without it. A failure is reported
// with the operation's code and gives 0 or false; the class and procedure
// inserts, which run during an import, write a line of the import report
// instead where the import expects one.

// The columns an update writes; the others keep what is stored. An editor's
// save writes only the fields the user changed, so what another program or
// window stored meanwhile in the other columns stays. Dates stands for the
// item's date links.
enum class ItemColumn : unsigned {
    Name = 0x1,
    Path = 0x2,
    Comment = 0x4,
    Version = 0x8,
    Owner = 0x10,       // a class's application, a procedure's class
    Language = 0x20,
    ClassText = 0x40,   // a class's declaration text
    Code = 0x80,
    Dates = 0x100,
};
Q_DECLARE_FLAGS(ItemColumns, ItemColumn)
Q_DECLARE_OPERATORS_FOR_FLAGS(ItemColumns)
inline constexpr ItemColumns AllItemColumns = ItemColumns::fromInt(0x1ff);

int insertApplicationWithPath(Library &lib, QString &appName, const QString &appPath);
int insertApplication(Library &lib, QString &appName, const QString &appPath, const QString &appComment,
                      const QString &appVersion, const QStringList &dates, int keywordID);
// False when nothing was stored (also when no application has that
// identifier, and always for the reserved application 1).
bool updateApplication(Library &lib, int appID, QString &appName, const QString &appPath,
                       const QString &appComment, const QString &appVersion, const QStringList &dates,
                       int keywordID, ItemColumns columns = AllItemColumns);

// A class the engine refuses (a statement error) is a line of the import's
// report when an import stores it, and a box otherwise.
//
// With `held` the new class or procedure row is held back there and written
// with the other held rows (deferredrows.h); its key, its date links and
// everything that names it are stored at once. The engine sees the row only
// then, so a refusal of it fails that write instead.
//
// `fileForm`: the form of the file an imported class was read from, kept
// with the class (getClassFileForm); a class made by hand has none.
int insertClass(Library &lib, QString &className, const QString &classPath, int &appID,
                const QString &classComment, const QString &classDI, const QStringList &dates, int languageID,
                int keywordID, ImportNotes *notes = nullptr, DeferredRows *held = nullptr,
                const std::optional<text::SourceForm> &fileForm = std::nullopt);
bool updateClass(Library &lib, int classID, QString &className, const QString &classPath, int &appID,
                 const QString &classComment, const QString &classDI, const QStringList &dates, int languageID,
                 int keywordID, ItemColumns columns = AllItemColumns);

// 0 after a failure, which is never shown in a box: the caller tells it, and
// an import's report gets a line naming the procedure and its class.
int insertCode(Library &lib, QString &codeName, const QString &code, const QString &codeComment,
               const QStringList &dates, int &classID, int keywordID, ImportNotes *notes = nullptr,
               DeferredRows *held = nullptr);
bool updateCode(Library &lib, int codeID, QString &codeName, const QString &code, const QString &codeComment,
                const QStringList &dates, int &classID, int keywordID, ItemColumns columns = AllItemColumns);

// The importer's list of dates: each date followed by "; ". The elements
// keep the blank that followed each ";".
QStringList splitImportedDates(const QString &dateListText);

// The importer's stores. classID and codeID name the row to update, or 0 for
// a new one, and hold the row stored afterwards (0 after a failed insert).
// A class without a name is not stored: classID becomes 1. An existing
// procedure is overwritten only when the user answered Yes to the import's
// overwrite question (notes.overwrites()). A new row goes to `held` when
// one is given, as with insertClass.
// The class keeps the form of its file (`fileForm`), an overwritten one the
// form of the file that overwrote it.
void saveImportedClass(Library &lib, ImportNotes &notes, int appID, int &classID, const QString &className,
                       const QString &classPath, const QString &classComment, const QString &classDI,
                       const QString &dateListText, int languageID, int keywordID, DeferredRows *held = nullptr,
                       const std::optional<text::SourceForm> &fileForm = std::nullopt);

// The form of the file the class was imported from; nothing for a class
// made by hand, one stored by an older build, and in a library that has no
// place for forms yet (an older library opened without its upgrade): such
// a class is written back by its language's rule (after a failed read too,
// which is reported).
std::optional<text::SourceForm> getClassFileForm(const Library &lib, int classID);
void saveImportedCode(Library &lib, ImportNotes &notes, int &codeID, int classID, QString &codeName,
                      const QString &codeComment, const QString &dateListText, const QString &code, int keywordID,
                      DeferredRows *held = nullptr);

// The script language of a procedure inside a page class. A procedure keeps
// at most one language link: an existing one is changed. Nothing is written
// for a procedure that is not found. True when the link was stored.
bool setCodeLanguage(Library &lib, const QString &codeName, int classID, int languageID);
bool insertCodeLanguage(Library &lib, int codeID, int languageID);

// Replaces one procedure's comment; an empty comment is stored as Null.
bool setCodeComment(Library &lib, const QString &comment, int codeID);

// Whether the name is taken, compared ignoring case for every letter. The
// item being renamed is not left out: its own name counts as taken. These
// are the only name checks: the tree's rename, the save roads and the copy
// dialogs all ask them.
bool codeExistsInClass(const Library &lib, int classID, const QString &codeName);
bool classExistsInApp(const Library &lib, int appID, const QString &className);
bool applicationExists(const Library &lib, const QString &appName);

// The contents tree's quick renames. The name is stored as given (the tree
// refuses empty names and names over 255 characters). True when the new name
// was stored, so the tree can put the old label back otherwise.
bool renameCode(Library &lib, int codeID, const QString &name);
bool renameClass(Library &lib, int classID, const QString &name);
bool renameApplication(Library &lib, int appID, const QString &name);

} // namespace larkspan::datastore
