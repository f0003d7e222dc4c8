#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace larkspan::importexport {

// The parsers' fixed tables. They are built once and only read afterwards;
// initImportTables builds them at start-up so no import pays for it.

// The characters that separate words on a source line: blank, TAB, LF, CR.
const QStringList &whitespaceChars();

// Brace-language keywords whose "(...)" would otherwise look like the
// parameter list of a procedure header.
const QStringList &controlKeywords();

enum class ProcedureKind { Sub = 1, Function = 2, Property = 3 };

// A VB-family procedure header begins with one of these, in any letter
// case. Each ends in one blank, so "SUBMIT" never counts as "SUB ".
struct ProcedurePrefix
{
    QString text;          // upper case
    int length = 0;        // characters of text, blank included
    ProcedureKind kind = ProcedureKind::Sub;
};
const QList<ProcedurePrefix> &procedurePrefixes();

// The start-up tables: the fixed tables above and the separator runs. The
// noise-word list, the one table that comes from the library, is read by
// the main window's start-up once the library is open.
void initImportTables();

// The export keeps no open record set between exports (result sets are
// plain values), so the shut-down road has nothing to let go of here.
void releaseExportRecordset();

} // namespace larkspan::importexport
