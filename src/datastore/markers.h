#pragma once

#include "library.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace larkspan::datastore {

// A class's declaration text (tblClass.classDI) and the marker lines in it
// that stand where each procedure belongs. Export expands every marker into
// its procedure's code, so the markers follow the procedures through
// creation, copy, rename, move and delete.
//
// Marker forms, by the class's language, the forms the export expands:
//   brace languages 2, 4, 5, 7:  "/***Procedure NAME***/"
//   pages 6, 9:                  "<!--**Procedure NAME**-->"
//   every other language (the VB family, header files, a class without a
//   known language):             "'***Procedure NAME***"
// NAME is the procedure's stored name (the VB-family and brace imports store
// the signature, so their markers carry it). Markers are matched exactly, case
// included, and only as whole lines (spaces or tabs around them allowed):
// the marker of "b" is not the start of the marker of "b***/", nor is a
// marker quoted inside a longer line one. Procedures of one name may stand in a class more than once
// (overloads), each with its own marker: while another procedure of that
// name stays in the class, a rename or delete touches one marker only.
//
// Texts are plain and reach the database bound. Each operation reads the
// stored text, changes it and writes it back in one unit; it reports its own
// failure and answers false, leaving the stored text as it was. Operations
// called inside a caller's Transaction join it as a savepoint.

enum class MarkerForm { VB, Brace, Page };

// The form a class of this language keeps its markers in.
MarkerForm markerFormOf(int languageID);
// The marker line of a procedure (without its line end).
QString procedureMarker(MarkerForm form, const QString &name);

// The class's declaration text; the empty text when it has none (or after a
// reported failure).
QString getClassDI(const Library &lib, int classID);

// Appends imported text after a line break; the text is kept whole however
// long it grows.
bool appendClassDI(Library &lib, int classID, const QString &text);

// Adds the marker of a new, copied or moved-in procedure, on a line of its
// own. Language 2 puts it with an empty line before the "}" that closes the
// class body (the type named like the class, else the one holding the
// class's markers, else the first; braces in comments and strings are no
// code). An ASP page (6) puts it inside a server block: before the "%>" of
// the page's last "<% %>" block when that closer begins its line, else in a
// block of its own appended ("<% %>"); a procedure whose script language is
// not the page's goes before the "</script>" of the page's last server
// script of its language, else into one of its own appended. An HTML page
// (9) puts a JavaScript or VBScript procedure into its last script block of
// that language, else into one of its own appended. A language of the
// user's named like a script language ("JScript") counts as that one.
// scriptLanguageID: the procedure's script language (a copy, a move, the
// editor's new procedure); 0 takes the one stored for the procedure of that
// name. The VB form goes before a last line "End Class" (a VBScript
// class); otherwise the marker is appended.
bool addProcedureMarker(Library &lib, int languageID, int classID, const QString &name, int scriptLanguageID = 0);

// Renames a procedure's marker. With codeID (the renamed procedure, before
// or after its row took the new name) the marker that stands for it is
// found among the markers of its name; without it the row must already
// carry newName. When no other procedure of the class carries oldName every
// equal marker is renamed, otherwise one only. A missing marker leaves the
// text unchanged; an empty text gets the new marker (a page's where
// addProcedureMarker puts it, the row then carrying newName).
bool renameProcedureMarker(Library &lib, int languageID, int classID, const QString &newName,
                           const QString &oldName, int codeID = 0);

// Removes the marker of a procedure that is still stored (call it before
// deleting the row, inside the delete's transaction). Its whole line goes,
// with the line end that adding it brought (the empty line after it, or the
// line end before it when it is the text's last line), so that an added and
// removed marker leaves the text as it was. When another procedure of that name
// stays in the class only the procedure's own marker is removed, otherwise
// every equal one.
bool removeProcedureMarker(Library &lib, int codeID, int languageID);

// Renames a procedure and its marker as one unit, for every language that
// keeps markers. No name check here: the caller asks codeExistsInClass
// first. False, with nothing changed, when the procedure is not found or a
// step failed (reported).
bool renameCodeWithMarker(Library &lib, int codeID, const QString &newName);

// Moves a procedure's marker after its row moved to another class (the
// procedure editor's save, possibly with a new name): the old class loses
// the marker of oldName, the class the row now names gains the marker of
// the row's name, each in its own language's form, placed in a page by the
// procedure's script language (its own, else the old class's language).
// One unit: both or neither.
bool moveProcedureMarker(Library &lib, int codeID, int fromClassID, const QString &oldName);

// After the class's language changed: every marker line of another form
// that names a procedure of the class takes the form of the language, in
// its place, its indentation kept. Other lines, a marker of a name that is
// no procedure of the class among them, stay as they are. One unit.
bool rewriteProcedureMarkers(Library &lib, int classID, int languageID);

// The marker lines of a file's procedures, in the file's order, with the
// file's text around them: where the markers of the procedures it added go
// in a class text that a re-import keeps.
struct FileMarkers
{
    // Each marker line with the line ends that follow it.
    QStringList lines;
    // textBetween[i]: the file's text before lines[i] (after lines[i - 1]);
    // one entry more, the text after the last.
    QStringList textBetween;
    // The markers to place (the procedures the file added): their indexes
    // in lines, in the file's order.
    QList<qsizetype> added;
};

// Asked now and then while many markers are placed: true stops the work,
// and nothing of it is written.
using MarkerStop = std::function<bool()>;

// How a placement of many markers into a stored class text ended.
enum class MarkersPlaced {
    Written,
    Failed,    // reported; nothing written
    Stopped,   // the stop answered true; nothing written
};

// Places each added marker in turn (so a later one can follow an earlier
// one): on the line after the nearest marker before it in the file that the
// text holds, else on the line before the nearest one after it, else
// appended after a line break. Next to the nearest neighbour, the lines of
// the file's text between them that the stored text also holds there (blank
// lines aside: an "#End If", a closing line) stay between them. Time and
// memory grow with the text and the number of markers, not with their
// product.
QString withMarkersPlaced(const QString &text, const FileMarkers &markers);
// The same on a stored class text, read, changed and written in one unit.
MarkersPlaced placeProcedureMarkers(Library &lib, int classID, const FileMarkers &markers,
                                    const MarkerStop &stop = {});

// After a class's text was replaced by a new one (a re-import that
// overwrote the class), every procedure of the class that the new text has
// no marker for keeps one: beside the markers that stood around it in the
// old text, or, when none of them is in the new text, where
// addProcedureMarker puts a new procedure's. One unit. Time and memory grow
// with the texts and the class's procedures, not with their product.
MarkersPlaced keepProcedureMarkers(Library &lib, int classID, int languageID, const QString &oldText,
                                   const MarkerStop &stop = {});

} // namespace larkspan::datastore
