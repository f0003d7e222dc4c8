/*
 * Reformats every procedure comment of one class for a language: each non-blank comment is
 * trimmed, formatted and written back through setCodeComment, all inside one write unit that is
 * committed only after the last row.
 */
#include "classcomments.h"

#include "browsequeries.h"
#include "items.h"
#include "text/commentformat.h"
#include "text/wordfilters.h"
#include "writeunit.h"

namespace larkspan::datastore {

namespace {

constexpr int ReformatClassCommentsCode = 10723;

} // namespace

bool reformatClassComments(Library &lib, int classID, int languageID)
{
    WriteUnit unit(lib, ReformatClassCommentsCode);
    if (!unit)
        return false;
    const auto rows = openClassCodeComments(lib, classID);
    if (!rows)
        return false;
    const int idField = rows->columnIndex(u"codeID");
    const int commentField = rows->columnIndex(u"codeComment");
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QVariant comment = rows->value(row, commentField);
        // Null comments and comments of blanks only are skipped, so they keep their stored value.
        if (comment.isNull())
            continue;
        const QString trimmed = text::trimBlanks(comment.toString());
        if (trimmed.isEmpty())
            continue;
        if (!setCodeComment(lib, text::formatComment(trimmed, languageID), rows->value(row, idField).toInt()))
            return false;
    }
    return unit.commit();
}

} // namespace larkspan::datastore
