#include "languages.h"

#include "lookups.h"
#include "statements.h"
#include "text/namelimits.h"
#include "writeunit.h"

namespace larkspan::datastore {

namespace {

constexpr int GetLanguageStatusCode = 10942;
constexpr int DeleteLanguageIfUnusedCode = 10943;
// Renaming is the dialog's Save of an edited language, so it reports as the save.
constexpr int SaveLanguageCode = 10944;

bool fitsLanguageName(const QString &name)
{
    return !name.trimmed().isEmpty() && name.toUcs4().size() <= text::NameLength;
}

// Only a language the user added takes a new written form.
const QString RenameUserLanguage =
    QStringLiteral("UPDATE tblLanguage SET language = ?1, languageKey = ufold(?1) WHERE languageID = ?2 AND Status <> 0");

} // namespace

bool getLanguageStatus(const Library &lib, const QString &language)
{
    const auto rs = runSavedQuery(lib, GetLanguageStatusCode, QStringLiteral("qryStatusRSByLanguage"), {language});
    return rs && !rs->isEmpty() && rs->value(0, u"Status").toBool();
}

bool deleteLanguageIfUnused(Library &lib, int languageID)
{
    // One statement: the use test and the delete cannot be separated by
    // another write.
    const auto deleted = runCounted(lib, DeleteLanguageIfUnusedCode,
                                    QStringLiteral("DELETE FROM tblLanguage WHERE languageID = ?1 AND Status <> 0"
                                                   " AND NOT EXISTS (SELECT 1 FROM tblClass WHERE languageID = ?1)"
                                                   " AND NOT EXISTS (SELECT 1 FROM tblCode_Link_Language"
                                                   " WHERE languageID = ?1)"),
                                    {languageID});
    return deleted && *deleted > 0;
}

int saveLanguage(Library &lib, const QString &language)
{
    if (!fitsLanguageName(language))
        return 0;
    WriteUnit unit(lib, SaveLanguageCode);
    if (!unit)
        return 0;
    int languageID = getLanguageID(lib, language);
    if (languageID != 0) {
        if (!unit.run(RenameUserLanguage, {language, languageID}))
            return 0;
    } else {
        languageID = insertWithNextID(lib, SaveLanguageCode, KeyTable::Language,
                                      QStringLiteral("INSERT INTO tblLanguage (languageID, language, Status, languageKey)"
                                                     " VALUES (?1, ?2, ?3, ufold(?2))"),
                                      {language, true});
        if (languageID == 0)
            return 0;
    }
    return unit.commit() ? languageID : 0;
}

bool renameLanguage(Library &lib, int languageID, const QString &name)
{
    if (!fitsLanguageName(name))
        return false;
    WriteUnit unit(lib, SaveLanguageCode);
    if (!unit)
        return false;
    // Two languages of one name could not be told apart by the look-ups,
    // which find a language by its name.
    const int holder = getLanguageID(lib, name);
    if (holder != 0 && holder != languageID)
        return false;
    const auto changed = unit.run(RenameUserLanguage, {name, languageID});
    return changed && *changed == 1 && unit.commit();
}

} // namespace larkspan::datastore
