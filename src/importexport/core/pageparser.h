#pragma once

#include "importplan.h"

#include <QByteArray>
#include <QByteArrayView>

namespace larkspan::importexport {

// ASP pages (.asp, .inc) and HTML pages (.htm, .html): one class per file,
// named after the file. The page's own text (HTML, directives, script blocks
// without procedures) becomes the class's declaration text; every VBScript
// or JavaScript procedure of a script block is cut out with the comment
// above it, stored with its script language (7 JavaScript, 8 VBScript), and
// replaced in the page text by the line "<!--**Procedure SIGNATURE**-->".
// The page's first comment block is the class's comment only where the
// code file writer puts it back where it stood (classFileText); anywhere
// else its lines stay page text. In a JavaScript block an apostrophe starts
// a string, never a comment.
//
// A header without a name in an .inc file means the file is no ASP page:
// the plan then holds nothing and says notThisLanguage.
ImportPlan parsePageFile(QByteArrayView bytes, const ParseInput &input);

// The single steps, public for their tests. Texts are UTF-8 bytes, line
// tests take the squeezed text of a line.

// The script language a language name stands for: "VBSCRIPT" 8, "JSCRIPT"
// and "JAVASCRIPT" 7 (any case), anything else 0.
int getScriptLanguageID(QByteArrayView name);

// The value of an attribute on a tag line, without its quotes; empty when
// the attribute does not occur.
QByteArray getAttributeValue(QByteArrayView text, QByteArrayView attribute);

// The script language of a line that opens a script block: a "<%" block
// left open on the line speaks the page's language (8 when it has none);
// an open "<script" tag or a "<%@" directive speaks its language attribute
// (JavaScript without one). Any other line sets the page language to 8 and
// gives 0.
int getBlockLanguage(QByteArrayView text, int &pageLanguage);

// True when the last "<" + tag opener of the line is closed on it ("</script>"
// for "script", "%>" for "%"); false without an opener.
bool isTagClosedOnLine(QByteArrayView text, QByteArrayView tag);

// The procedure's signature from its raw header line(s): from the name
// (after "Sub " or "Function "; after "Property ", with its verb) through the last
// ")"; empty when no ")" follows the name. A header read over several lines
// gives one line: with continuedLines (the VB family's script) a " _"
// continuation is taken out; any other line break, and in JavaScript every
// one, becomes one blank with the blanks around it.
QByteArray getPageSignature(QByteArrayView rawHeader, bool continuedLines);

// "End Sub", "End Function" or "End Property", in any case, with any blanks
// between the words and an optional apostrophe or Rem comment after them;
// the line may also close its server block after them ("End Sub %>") or be
// a block of its own ("<% End Sub %>").
bool isScriptProcedureEnd(QByteArrayView line);

} // namespace larkspan::importexport
