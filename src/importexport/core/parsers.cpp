#include "parsers.h"

#include "languages.h"
#include "vbparser.h"

namespace larkspan::importexport {

Parser parserForLanguage(int languageID)
{
    switch (languageID) {
    case VisualBasic:
    case VBScript:
        return &parseVBFile;
    default:
        return nullptr;
    }
}

} // namespace larkspan::importexport
