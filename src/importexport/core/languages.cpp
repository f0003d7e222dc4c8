/*
 * Maps a file extension to the parser language its import uses and to the name shown for it. Both
 * lookups search one fixed table in order, after folding only ASCII capitals to lower case.
 * getLanguageIdByExt adds the incNotSupported rule on top of that search.
 */
#include "languages.h"

namespace larkspan::importexport {

namespace {

struct ExtensionRow
{
    const char *extension;
    int languageID;
    const char *name;
};

// No extension appears twice, so the first matching row is the only one.
constexpr ExtensionRow Extensions[] = {
    {"bas", VisualBasic, "Visual Basic"},  {"frm", VisualBasic, "Visual Basic"},
    {"cls", VisualBasic, "Visual Basic"},  {"dob", VisualBasic, "Visual Basic"},
    {"ctl", VisualBasic, "Visual Basic"},  {"pag", VisualBasic, "Visual Basic"},
    {"dsr", VisualBasic, "Visual Basic"},  {"vbs", VBScript, "VBScript"},
    {"vbi", VBScript, "VBScript"},         {"asp", Asp, "ASP"},
    {"inc", Asp, "ASP"},                   {"htm", Html, "HTML"},
    {"html", Html, "HTML"},                {"js", JavaScript, "JavaScript"},
    {"c", CLanguage, "C"},                 {"cpp", CPlusPlus, "C++"},
    {"odl", CPlusPlus, "C++"},             {"cxx", CPlusPlus, "C++"},
    {"cc", CPlusPlus, "C++"},              {"hpp", CPlusPlus, ""},
    {"java", JavaOrCSharp, "Java"},        {"cs", JavaOrCSharp, "C#"},
    {"h", CHeader, "C/C++ Header"},        {"hxx", CPlusPlusHeader, "C++ Header"},
    {"hh", CPlusPlusHeader, "C++ Header"},
};

// "CPP" folds to "cpp" and finds the C++ row. An extension missing from the table finds no row and
// gives nullptr.
const ExtensionRow *rowOf(const QString &extension)
{
    // Only ASCII letters fold: "İNC" is no .inc file.
    QString key = extension;
    for (QChar &c : key) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    for (const ExtensionRow &row : Extensions) {
        if (key == QLatin1StringView(row.extension))
            return &row;
    }
    return nullptr;
}

} // namespace

int getLanguageIdByExt(const QString &extension, bool incNotSupported)
{
    const ExtensionRow *row = rowOf(extension);
    if (!row)
        return NotImported;
    // This check runs only after a row was found, so the flag changes only "inc" in any case,
    // turning ASP into NotImported. Other extensions ignore the flag.
    if (incNotSupported && extension.compare(QStringLiteral("inc"), Qt::CaseInsensitive) == 0)
        return NotImported;
    return row->languageID;
}

QString getLanguageNameByExt(const QString &extension)
{
    const ExtensionRow *row = rowOf(extension);
    return row ? QString::fromLatin1(row->name) : QString();
}

} // namespace larkspan::importexport
