#pragma once

#include <QString>

namespace larkspan::importexport {

// The parser languages fixed in the program; an imported class stores its
// file's language in tblClass.languageID. 3 is never produced.
enum ParserLanguage : int {
    NotImported = 0,
    VisualBasic = 1,
    JavaOrCSharp = 2,
    CPlusPlus = 4,
    CLanguage = 5,
    Asp = 6,
    JavaScript = 7,
    VBScript = 8,
    Html = 9,
    CHeader = 10,
    CPlusPlusHeader = 11,
};

// The parser language of a file by its extension (the text after the last
// dot, without the dot, in any letter case); 0 when the file type is not
// imported. "inc" is ASP until a .inc file of the run proved not to be ASP
// (incNotSupported), and 0 from then on.
int getLanguageIdByExt(const QString &extension, bool incNotSupported = false);

// The language's name for the import dialog's language box; "" when there
// is none (.hpp files are imported as C++ but add no name).
QString getLanguageNameByExt(const QString &extension);

} // namespace larkspan::importexport
