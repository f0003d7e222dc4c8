/*
 * Builds the parsers' fixed lookup tables as function-local statics, each filled on its first call
 * and returned by reference afterwards. initImportTables calls every builder once, so the building
 * cost is paid at start-up rather than during an import. The VB parser turns procedurePrefixes
 * into upper-case byte prefixes and tests them in this table's order.
 */
#include "parsertables.h"

#include "text/separatorruns.h"

namespace larkspan::importexport {

const QStringList &whitespaceChars()
{
    static const QStringList chars{QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("\n"),
                                   QStringLiteral("\r")};
    return chars;
}

const QStringList &controlKeywords()
{
    static const QStringList keywords{QStringLiteral("catch"), QStringLiteral("for"),  QStringLiteral("if"),
                                      QStringLiteral("while"), QStringLiteral("else"), QStringLiteral("switch")};
    return keywords;
}

const QList<ProcedurePrefix> &procedurePrefixes()
{
    // The lambda runs only once, on the first call; later calls return the list it built.
    static const QList<ProcedurePrefix> prefixes = [] {
        // The order is the table's: a caller that reports "the first prefix
        // that matched" depends on it.
        const struct { const char16_t *text; ProcedureKind kind; } rows[] = {
            {u"SUB ", ProcedureKind::Sub},
            {u"PUBLIC SUB ", ProcedureKind::Sub},
            {u"PRIVATE SUB ", ProcedureKind::Sub},
            {u"FRIEND SUB ", ProcedureKind::Sub},
            {u"STATIC SUB ", ProcedureKind::Sub},
            {u"PUBLIC STATIC SUB ", ProcedureKind::Sub},
            {u"PRIVATE STATIC SUB ", ProcedureKind::Sub},
            {u"FRIEND STATIC SUB ", ProcedureKind::Sub},
            {u"FUNCTION ", ProcedureKind::Function},
            {u"PUBLIC FUNCTION ", ProcedureKind::Function},
            {u"PRIVATE FUNCTION ", ProcedureKind::Function},
            {u"FRIEND FUNCTION ", ProcedureKind::Function},
            {u"STATIC FUNCTION ", ProcedureKind::Function},
            {u"PUBLIC STATIC FUNCTION ", ProcedureKind::Function},
            {u"PRIVATE STATIC FUNCTION ", ProcedureKind::Function},
            {u"FRIEND STATIC FUNCTION ", ProcedureKind::Function},
            {u"PROPERTY ", ProcedureKind::Property},
            {u"PUBLIC PROPERTY ", ProcedureKind::Property},
            {u"FRIEND PROPERTY ", ProcedureKind::Property},
            {u"PRIVATE PROPERTY ", ProcedureKind::Property},
        };
        QList<ProcedurePrefix> list;
        for (const auto &row : rows) {
            const QString text = QString::fromUtf16(row.text);
            // length counts the UTF-16 characters of text, with the blank included: "PUBLIC SUB "
            // gives 11.
            list.append({text, static_cast<int>(text.size()), row.kind});
        }
        return list;
    }();
    return prefixes;
}

// The results are thrown away; calling the builders only forces each static table to be built.
void initImportTables()
{
    (void)whitespaceChars();
    (void)text::separatorRuns();
    (void)controlKeywords();
    (void)procedurePrefixes();
}

// The body is empty on purpose: there is nothing to release.
void releaseExportRecordset() {}

} // namespace larkspan::importexport
