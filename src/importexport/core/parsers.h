#pragma once

#include "importplan.h"

namespace larkspan::importexport {

// The parser of a parser language (languages.h); nullptr for a language
// that has none yet, whose files the import road reports as not supported.
// A file that its parser stores nothing of and says nothing about (blanks
// and line ends alone, outside the VB family) gets the report line of an
// empty file (nameFileOfNothing, importplan.h).
Parser parserForLanguage(int languageID);

} // namespace larkspan::importexport
