#include "parsers.h"

#include "braceparser.h"
#include "languages.h"
#include "pageparser.h"
#include "vbparser.h"

namespace larkspan::importexport {

Parser parserForLanguage(int languageID)
{
    switch (languageID) {
    case VisualBasic:
    case VBScript:
        return &parseVBFile;
    case CLanguage:
    case CPlusPlus:
    case JavaOrCSharp:
    case JavaScript:
    case CHeader:
    case CPlusPlusHeader:
        return &parseBraceFile;
    case Asp:
    case Html:
        return &parsePageFile;
    default:
        return nullptr;
    }
}

} // namespace larkspan::importexport
