#pragma once

#include "datastore/library.h"
#include "importexport/core/codefilewriter.h"

#include <QList>
#include <QString>

namespace larkspan::importexport {

// The code file writer against the library: what the export dialog calls.
// Each one reports its own failure (a file that cannot be written, a failed
// read) with its code and answers false; nothing is then written.

// The class's procedures as the writer expands them, in the order the
// library returns them; empty after a reported failure.
QList<ProcedureText> classProcedureTexts(const datastore::Library &lib, int classID);

// Writes the class to a new file at path (replacing one that exists), in
// the form of the file it was imported from when it keeps one, else by its
// language's rule (codeFileBytes).
// showError false: a failure is only answered, not shown (the caller
// names the file in its report). `leftOut` receives the names of the
// class's procedures that the file lacks (no marker stands for them).
bool exportClassFile(datastore::Library &lib, const QString &path, int classID, const QString &classComment,
                     const QString &classText, int languageID, bool showError = true,
                     QStringList *leftOut = nullptr);
// The class as stored: its comment, declaration text and language read
// from the library, then exportClassFile.
bool exportStoredClass(datastore::Library &lib, const QString &path, int classID);

// The procedure's comment (when not null) followed by its code (procedureText);
// empty when the procedure no longer exists.
QString buildProcedureText(datastore::Library &lib, int codeID);
bool writeProcedureFile(datastore::Library &lib, const QString &path, int codeID);
bool appendProcedureFile(datastore::Library &lib, const QString &path, int codeID);

} // namespace larkspan::importexport
