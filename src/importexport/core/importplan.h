#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <variant>
#include <vector>

namespace larkspan::importexport {

// What a parser makes of one source file: an ordered plan of store steps and
// report lines. A parser is a pure function from the file's bytes to its
// plan; it knows no library, no window and no program-wide state. The
// applier (importexport/road/planapplier.h) carries a plan out against the
// library in one transaction, under the overwrite rule, so parsers can be
// tested, fuzzed and timed alone.
//
// A plan holds at most one class. Its steps come in file order:
//
//   ReportStep*  ClassStep  (ProcedureStep | ReportStep)*  [ClassTextStep]
//
// - Nothing before the ClassStep except report lines: a file whose class
//   name comes out empty has only its ReportStep ("  Class name is
//   missing."), and so has an empty file (emptyFilePlan); the applier
//   stores nothing for either.
// - A plan without a ClassStep stores nothing; parserForLanguage
//   (parsers.h) names such a file when its plan says nothing else either
//   (nameFileOfNothing below).
// - ProcedureSteps belong to the plan's class. The applier numbers them 0, 1,
//   2 ... in plan order; ClassTextStep names them by that number.
// - The ClassTextStep, when there is one, comes last: the text outside the
//   procedures that follows the first procedure, with the procedures'
//   marker lines in it. It follows the class's declaration text on the next
//   line (after a CR LF only when that text does not end with one). A page's ClassTextStep is the whole page instead (wholeText):
//   it becomes the declaration text of a class the file stores. Either way
//   an existing class that is not overwritten gets only the markers of the
//   procedures this file added.
//
// Every text is the store's plain text (decoded, CR LF line ends as the
// file had them), stored whole however long. Names are already cut to 255 characters (cutName below), so
// a procedure's marker names it exactly as it is stored.

// Authors as the store takes them: first, middle and last name of each
// author in turn. An empty list means no authors.
using AuthorTriples = QStringList;

// The comment of one item with what was taken from it.
struct ItemNotes
{
    QString comment;          // the comment lines, each followed by CR LF
    AuthorTriples authors;
    QString dates;            // each date text followed by "; "

    bool isEmpty() const { return comment.isEmpty() && authors.isEmpty() && dates.isEmpty(); }
};

// The class of the file, stored (or found) under its name and its path in
// the application.
struct ClassStep
{
    QString name;               // never empty
    ItemNotes notes;            // the class's own comment; empty when it went to the first procedure
    QString declarationText;    // the file's text up to its first procedure
};

struct ProcedureStep
{
    QString name;               // the signature as the marker names it; never empty
    ItemNotes notes;
    QString code;               // header line through End line, as read
    int scriptLanguageID = 0;   // a page's script procedure: its own language; 0 for none
};

// One piece of the class text: plain text, or the marker line (with the
// line ends that follow it) of the plan's procedure number `procedure`.
// A marker that stands for no stored procedure (a header without a name)
// is plain text.
struct ClassTextPiece
{
    QString text;
    int procedure = -1;
};

struct ClassTextStep
{
    QList<ClassTextPiece> pieces;
    bool wholeText = false;   // the pieces are the class's whole declaration text
};

// A line of the import report about this file, without its CR LF. It marks
// the file as having a problem.
struct ReportStep
{
    QString line;
};

using PlanStep = std::variant<ClassStep, ProcedureStep, ClassTextStep, ReportStep>;

struct ImportPlan
{
    std::vector<PlanStep> steps;
    // The contents tree's procedure mark: not empty once a procedure header
    // was met ("hasCode" for the VB family; pages give their last header).
    QString procedureMark;
    qsizetype lineCount = 0;
    // The file proved not to be of the language its extension promised (an
    // .inc file that is no ASP page): the road reports it as not supported,
    // stores nothing of it and treats further files of that extension in
    // the run the same way.
    bool notThisLanguage = false;
};

// What a parser is told about the file besides its bytes.
struct ParseInput
{
    // The file's path relative to the application's folder, with "/".
    QString classPath;
    // The file name without folder and extension: the class name when the
    // file names none itself.
    QString baseName;
    int languageID = 0;
    // The date test of Created/Modified lines ("is this text a date?"). The
    // library's date reader, passed in so parsers stay free of it; when
    // empty no text is a date.
    std::function<bool(const QString &)> isDate;
    // Set by whoever waits for the plan when it no longer wants it (the
    // import was stopped): the parser reads no further line, and what it
    // gives back then is no plan of the whole file.
    const std::atomic<bool> *stop = nullptr;
};

// A parser: the file's bytes as read (any encoding of sourcebytes.h) in,
// its plan out. It never fails: bytes it cannot make sense of become text.
using Parser = ImportPlan (*)(QByteArrayView bytes, const ParseInput &input);

// A file that defines a procedure of a name it already used (the two
// branches of an "#If", the Class blocks of one VBScript page) stores only
// the first under that name: names are compared as the library compares
// them, letter case aside. Each later one goes back into the class text
// where its marker stood, as its comment and code were read, and a report
// line names it; the plan's remaining procedures are numbered anew, so every
// stored procedure keeps exactly one marker. Every parser ends with this.
void keepRepeatedProceduresAsText(ImportPlan &plan);

// The plan of a file that holds no text at all (no byte, or a byte-order
// mark alone): nothing to store, and a report line that names it, so it is
// neither listed among the imported files nor passed over without a word.
// Every parser gives it for such a file.
ImportPlan emptyFilePlan(const ParseInput &input);

// A plan that stores nothing and reports nothing (a file of nothing but
// blanks, tabs and line ends, which a parser other than the VB family's
// drops) gets the report line of emptyFilePlan: a file is never passed over
// without a word.
void nameFileOfNothing(ImportPlan &plan, const ParseInput &input);

// The longest item name, in characters.
inline constexpr qsizetype ItemNameLength = 255;
// The name cut to ItemNameLength characters; a character outside the Basic
// Multilingual Plane counts once and is never split.
QString cutName(const QString &name);

} // namespace larkspan::importexport
