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
QByteArray ensureParentheses(QByteArrayView header);
// From the procedure's name through the last ")" of the header ("Get
// Name()" for a Property Get); empty when no ")" follows the name.
QByteArray getVBSignature(QByteArrayView header, ProcedureKind kind);
// "End Sub" (Function, Property) of the kind, in any case, with any blanks
// between the words and an optional comment (apostrophe or Rem) after them.
bool isVBProcedureEnd(QByteArrayView line, ProcedureKind kind);

} // namespace larkspan::importexport
