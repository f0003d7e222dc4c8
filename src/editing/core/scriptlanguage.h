#pragma once

#include <QString>

namespace larkspan::editing {

// The script language of a procedure typed into a page class (ASP, HTML):
// recognised from its text, or chosen by the user when neither form fits.

inline constexpr int JavaScriptLanguage = 7;
inline constexpr int VBScriptLanguage = 8;

// A Sub or Function ("Public "/"Private " allowed before it, letter case
// ignored) whose text ends with its End line followed by exactly two
// characters, the one line break a typed text ends with. Only blanks are
// trimmed first; tabs and line breaks at either end stay.
bool isVBProcedure(const QString &code);

// A text beginning with "function " (lower case) that holds a "{" and whose
// braces outside string literals balance. Only blanks are trimmed first.
bool isJSFunction(const QString &code);

// Each "{" outside a string literal counts +1, each "}" -1. A quote
// preceded by an odd number of backslashes neither opens nor closes a
// literal.
int braceBalance(const QString &text);

} // namespace larkspan::editing
