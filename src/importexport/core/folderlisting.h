#pragma once

#include <QString>
#include <QStringList>

namespace larkspan::importexport {

// The import dialog's source list: the importable files of a folder and,
// on request, of all its subfolders, each named relative to the chosen
// folder with "/" between folders.
//
// Only regular files are listed (no FIFO, socket or device file). A folder
// reached through a symbolic link is walked unless it lies below the chosen
// folder (its files are listed under their own path), holds the chosen
// folder, or was walked already, so a link loop ends and no folder is
// listed twice; the kernel's own views (proc, sysfs, devices) are not
// walked. A
// folder's own files come first, sorted ignoring case, then its subfolders
// in the same order, depth first. The folders "_vti_pvt" and "_vti_cnf"
// (any case) are skipped with everything below them. A file name that holds
// "\" is one name: it is listed as it stands.

// The file types the dialog lists, as a ";"-separated pattern.
inline const QString SourceFilePattern = QStringLiteral(
    "*.frm;*.bas;*.cls;*.dob;*.ctl;*.pag;*.dsr;*.c;*.h;*.cpp;*.hpp;*.odl;*.java;*.js;*.asp;*.inc;*.cxx;*.hxx;"
    "*.vbs;*.vbi;*.cc;*.hh;*.cs");

// True when the name's extension (after its last dot) is one of the pattern's,
// in any case.
bool isListedFileName(const QString &name);

// What a listing shows while it walks and how it learns of a stop. Every
// member has a do-nothing default.
class ListingFace
{
public:
    virtual ~ListingFace() = default;
    virtual void showListing() {}                                  // window shown, both bars at 1
    virtual void topFolder(const QString &name) { (void)name; }    // "Current folder: " & name
    virtual void subfolder(const QString &name) { (void)name; }    // "Subfolder: " & name
    virtual void unitProgress(int percent) { (void)percent; }
    virtual void totalProgress(int percent) { (void)percent; }
    virtual void closeListing() {}
    // Lets the event loop in (the listing calls it once per file, once per
    // folder and every few dozen entries of a folder it reads; the face
    // decides how often it really yields). True when the user asked to stop.
    virtual bool yieldAndCheckStop() { return false; }
};

struct FolderListing
{
    QStringList files;         // relative names, in listing order
    QStringList unreadable;    // one line per folder that could not be read or file that could not be looked at
    bool stopped = false;      // the walk ended early: `files` holds what was found until then
};

// The listed files of the folder itself, sorted ignoring case.
FolderListing listFolderFiles(const QString &folder);

// The listed files of every subfolder of root, at any depth, relative to
// root; not the files of root itself.
FolderListing listSubfolderFiles(const QString &root, ListingFace &face);

// The text of a box that names such problems: the first `shown` lines and
// how many more there are, so the box fits on the screen however many
// folders could not be read.
QString problemSummary(const QStringList &lines, int shown = 12);

// The items of a source list without those found in subfolders (items
// holding "/").
QStringList withoutSubfolderItems(const QStringList &items);

} // namespace larkspan::importexport
