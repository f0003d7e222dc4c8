#include "parsers.h"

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
    case Asp:
    case Html:
        return &parsePageFile;
    default:
        return nullptr;
    }
}

} // namespace larkspan::importexport
