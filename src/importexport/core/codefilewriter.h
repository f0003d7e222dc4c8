#pragma once

#include "text/sourcebytes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace larkspan::importexport {

// Writing classes and procedures back to code files. A class keeps the text
// of its file outside its procedures in its declaration text, with one
// marker line where each procedure stood; writing the class replaces every
// marker by its procedure's comment and code and places the class comment
// by language group.
//
// Marker forms, by the export's language groups:
//   brace 2, 4, 5, 7:  "/***Procedure NAME***/"        -> comment & code (the marker's line end stays)
//                      (a comment that does not end with a line end gets one before the code)
//   page 6, 9:         "<!--**Procedure NAME**-->" CRLF -> comment & CRLF & code & CRLF
//   VB, all others:    "'***Procedure NAME***" CRLF     -> comment & CRLF & code & CRLF
// where a comment or code that ends with its line end (as imported ones do)
// gets no second one. A marker is a whole line: a VB or page marker is
// found whether a line end follows it or the text ends there (its code then
// ends the text without a CR LF of its own). A null comment adds nothing; an
// empty one still adds its CR LF in the VB and page groups. NAME is the
// stored name, matched exactly. A marker whose
// procedure is not in the class is written unchanged; a procedure without
// a marker is not written, and the writer names it to its caller.

enum class ExportGroup { VB, Brace, Page };
ExportGroup exportGroupOf(int languageID);

struct ProcedureText
{
    QString name;
    QString code;
    std::optional<QString> comment;   // nullopt: the stored comment is Null
};

// The class text with its markers replaced. One scan of the class text:
// code that happens to hold a marker line is never expanded again.
// Procedures that share a name (overloads) take that name's markers in
// list order; a marker beyond them takes the last. `leftOut`, when given,
// receives the names of the procedures no marker stands for.
QString expandMarkers(ExportGroup group, const QString &classText, const QList<ProcedureText> &procedures,
                      QStringList *leftOut = nullptr);

// The whole class file: each part written as lines (followed by CR LF
// unless it ends with a line end). Where the class comment goes, so that the
// file loads in its own tools:
//   VB (1): after the header that VB reads first (VERSION, BEGIN ... END,
//     Object and Attribute lines, with any empty lines before and among
//     them); without one, and in the rest of the VB
//     group, before the first "Option Explicit" (any case) when the text
//     has one after its start, else first.
//   Page: on its side of "<% %>": a script comment (apostrophe, "//", "/*")
//     after the first line that leaves a script block open (a "<%@"
//     directive is none), an HTML comment first (after a "<%@" directive
//     the text begins with, through the line that closes it); any other
//     comment after such a directive, else after the first line when the
//     text begins with "<%", else first. The page parser keeps a comment as
//     the page's own only where this puts it back where it stood.
//   Brace: first.
QString classFileText(int languageID, const QString &classComment, const QString &classText,
                      const QList<ProcedureText> &procedures, QStringList *leftOut = nullptr);

// A procedure as a procedure file holds it: the comment (when not null)
// followed by the code, with a line end between them when the comment lacks
// one.
QString procedureText(const ProcedureText &procedure);

// How a "\" of a relative path reads: between folders (a path from a
// library made elsewhere), or as a character of a name (on this system a
// file name may hold one).
enum class Backslash { SeparatesFolders, InName };

// The stored path as a path of this system, relative, "/" between folders.
QString relativeFilePath(const QString &storedPath, Backslash backslash);

// The path of a file to write, built from stored or typed text under a
// chosen root folder: "/" separates folders, and so does "\" unless it is
// part of a name; nothing when the relative part is empty, absolute, holds
// a ".." step, or leads out of the root through a symbolic link of a folder
// that exists.
std::optional<QString> pathUnderRoot(const QString &root, const QString &relative,
                                     Backslash backslash = Backslash::SeparatesFolders);

// The bytes of a code file of the language, so that it loads in its own
// tools as the imported file did.
//
// With the form of the file the class was imported from (text/sourcebytes.h)
// the file goes back in that form: its encoding, its byte-order mark and its
// line ends (CR LF for a file that had none). A file that was ASCII alone
// takes the language's encoding as below, and so does a Windows-1252 file
// once a character does not fit it.
//
// Without one (a class made by hand, or stored by an older build), and for
// every other file the program writes, CR LF line ends (a lone LF or CR
// becomes CR LF). The VB family (1, 8) and pages (6, 9) are written in
// Windows-1252, what their tools read, when every character has a byte
// there, and otherwise in UTF-8 with a byte-order mark; a page that
// declares itself UTF-8 ("charset=utf-8", "CodePage=65001") is written in
// UTF-8 as it says. Every other language is written in UTF-8 without a
// mark.
QByteArray codeFileBytes(int languageID, const QString &text,
                         const std::optional<text::SourceForm> &form = std::nullopt);
// A file's bytes with the text appended, on a line of its own (a last line
// without a line end gets one), in the file's own form: its line ends (CR
// LF when it has none) and its encoding, UTF-16 included. A file of ASCII
// alone takes the language's encoding, as codeFileBytes. When the text does
// not fit a Windows-1252 file, the whole file takes the language's encoding
// as codeFileBytes gives it (UTF-8 with a byte-order mark for the VB family
// and pages, without one for the brace languages).
QByteArray withTextAppended(const QByteArray &existing, const QString &text, int languageID);

// Writes the text as codeFileBytes makes it for the language (0: UTF-8
// without BOM) and the form, through a temporary file in the target's
// folder that is renamed over the target, so a failed write leaves the old
// file whole. False when it could not be written; `error` says why.
bool writeTextFile(const QString &path, const QString &text, QString *error = nullptr, int languageID = 0,
                   const std::optional<text::SourceForm> &form = std::nullopt);
// Appends the text to an existing file the same safe way, in the file's
// own form (withTextAppended).
bool appendTextFile(const QString &path, const QString &text, QString *error = nullptr, int languageID = 0);

} // namespace larkspan::importexport
