#pragma once

#include "bracelines.h"
#include "bracereader.h"
#include "importplan.h"

#include <QByteArray>
#include <QByteArrayView>

namespace larkspan::importexport {

// The brace languages: C and C++ (4, 5), Java and C# (2), JavaScript (7)
// and header files (10, 11). A file is one class named after it (headers
// with their extension); everything that is not a procedure is its class
// text, where each procedure leaves a marker line "/***Procedure
// SIGNATURE***/". The comment at the top of the file is the class comment,
// a comment directly above a procedure is the procedure's, and a comment
// block followed by one blank line is held until the next line decides.
// Header files keep their whole text as class text and make no procedure.
ImportPlan parseBraceFile(QByteArrayView bytes, const ParseInput &input);

// The JavaScript driver alone, for JavaScript files and for script text that
// other parsers hand over: the text is UTF-8 (sourcebytes.h) and comes out
// as the plan of one class named input.baseName.
ImportPlan parseJavaScriptText(QByteArrayView utf8, const ParseInput &input);

// The line tests that read on from the line through the reader, public for
// their tests. `line` and `rawText` grow by the lines read.

// True when the line cannot start a procedure: a statement, a preprocessor
// line (with an "#else"/"#elif" branch read on to its "#endif", a macro
// continuation to its last line), a message-map block, a namespace or
// class line that opens its block, a line beginning with "}". The ";" rule
// starts at `start` (0-based in the trimmed line).
bool rejectCodeLine(BraceReader &reader, QByteArray &line, QByteArray &rawText, qsizetype start = 0);

// A Java or C# class or interface line, read on to the line that holds its
// "{"; false when the line names neither or the text ends first.
bool readClassOrInterfaceHeader(BraceReader &reader, QByteArray &line, QByteArray &rawText);

// True when the code line begins a procedure (its signature set and `depth`
// the brace depth after its header) or a declaration with a body; `line`
// and `rawText` then hold the whole header. On false they hold what was
// read, a skipped block (struct, control statement) included. Preprocessor
// lines between the header's ")" and a line that begins with its "{" are
// passed over, and with oldStyle (C) the declarations of an old-style
// definition's parameters too; rawText holds them, the line does not.
bool detectProcedureHeader(BraceReader &reader, QByteArray &line, QByteArray &signature, QByteArray &rawText,
                           int &depth, bool oldStyle = false);

// The body from the header through the line that brings the depth back to
// 0 (the lines already read for it first); empty for a declaration, whose
// last code ends with ";". Of a preprocessor conditional only the first
// branch counts braces.
QByteArray readProcedureBody(BraceReader &reader, QByteArray &rawText, int &depth, bool &isDeclaration);

} // namespace larkspan::importexport
