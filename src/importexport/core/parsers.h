#pragma once

#include "importplan.h"

namespace larkspan::importexport {

// The parser of a parser language (languages.h); nullptr for a language
// that has none yet, whose files the import road reports as not supported.
Parser parserForLanguage(int languageID);

} // namespace larkspan::importexport
