#include "parsers.h"

#include "braceparser.h"
#include "languages.h"
#include "pageparser.h"
#include "vbparser.h"

namespace larkspan::importexport {

namespace {

// The brace languages and pages store nothing of a file of blanks and line
// ends: such a file is named as an empty one, not listed as imported.
template <Parser parse>
ImportPlan parseNamingBlankFile(QByteArrayView bytes, const ParseInput &input)
{
    ImportPlan plan = parse(bytes, input);
    nameFileOfNothing(plan, input);
    return plan;
}

} // namespace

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
        return &parseNamingBlankFile<&parseBraceFile>;
    case Asp:
    case Html:
        return &parseNamingBlankFile<&parsePageFile>;
    default:
        return nullptr;
    }
}

} // namespace larkspan::importexport
