#pragma once

#include "importplan.h"
#include "parsertables.h"

#include <QByteArray>
#include <QByteArrayView>

namespace larkspan::importexport {

// The VB family (modules, forms, classes, user controls, property pages,
// designers and VBScript files): one class per file with its comment and
// its declaration text up to the first procedure, then every procedure from
// its header line to its End line with the comment above it, and a marker
// line "'***Procedure SIGNATURE***" in the class text where each stood.
ImportPlan parseVBFile(QByteArrayView bytes, const ParseInput &input);

// The single steps, public for their tests. Texts are UTF-8 bytes.

// Runs of blanks squeezed (12, 5, 3, then 2 blanks each become one, each
// once over the text), blanks around "=", ">" and "(" removed, then blanks
// at both ends.
QByteArray squeezeSpaces(QByteArrayView text);
bool isVBCommentLine(QByteArrayView squeezed);
// True for a line that begins with a procedure prefix; `kind` gets its kind.
bool isVBProcedureHeader(QByteArrayView squeezed, ProcedureKind *kind);
// The module's name from its "Attribute VB_Name=" line, without quotes;
// empty for any other line.
QByteArray getVBName(QByteArrayView squeezed);
// "()" for a header that has none, right after its name: before a comment
// or a statement that follows it on its line, else at its end.
QByteArray ensureParentheses(QByteArrayView header);
// From the procedure's name through the last ")" of the header ("Get
// Name()" for a Property Get); empty when no ")" follows the name.
QByteArray getVBSignature(QByteArrayView header, ProcedureKind kind);
// The length of the first statement of a VB line: up to the first ":"
// outside string literals, or to an apostrophe comment, or the whole line.
qsizetype firstStatementLength(QByteArrayView line);
// The header's own statement, which alone names the procedure: the text
// before a ":" that begins another statement on its line or before its
// comment; the whole header otherwise.
QByteArrayView headerStatement(QByteArrayView header);
// A header that holds its whole procedure ("Public Function A() As Long:
// End Function"): a statement after the header's own, before any comment,
// is the End line of the kind.
bool headerEndsProcedure(QByteArrayView header, ProcedureKind kind);
// "End Sub" (Function, Property) of the kind, in any case, with any blanks
// between the words and an optional comment (apostrophe or Rem) after them.
bool isVBProcedureEnd(QByteArrayView line, ProcedureKind kind);
// The same for any End statement: "End " and the word ("type", "enum").
bool isEndStatement(QByteArrayView line, QByteArrayView word);

} // namespace larkspan::importexport
