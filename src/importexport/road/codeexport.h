#pragma once

#include "datastore/library.h"
#include "importexport/core/codefilewriter.h"

#include <QList>
#include <QString>

namespace larkspan::importexport {

// The code file writer against the library: what the export dialog calls.
// Each one answers false when the file could not be written (nothing is
// then written). Given `reason`, it puts there why, for the caller's
// report; without it, it reports the failure itself with its code.

// The class's procedures as the writer expands them, in the order the
// library returns them; empty after a reported failure.
QList<ProcedureText> classProcedureTexts(const datastore::Library &lib, int classID);

// Writes the class to a new file at path (replacing one that exists), in
// the form of the file it was imported from when it keeps one, else by its
// language's rule (codeFileBytes). `leftOut` receives the names of the
// class's procedures that the file lacks (no marker stands for them).
bool exportClassFile(datastore::Library &lib, const QString &path, int classID, const QString &classComment,
                     const QString &classText, int languageID, QString *reason = nullptr,
                     QStringList *leftOut = nullptr);
// The class as stored: its comment, declaration text and language read
// from the library, then exportClassFile.
bool exportStoredClass(datastore::Library &lib, const QString &path, int classID);

// The procedure's comment (when not null) followed by its code (procedureText);
// empty when the procedure no longer exists.
QString buildProcedureText(datastore::Library &lib, int codeID);
bool writeProcedureFile(datastore::Library &lib, const QString &path, int codeID, QString *reason = nullptr);
bool appendProcedureFile(datastore::Library &lib, const QString &path, int codeID, QString *reason = nullptr);

// The report line of a file an export could not write, with the reason.
QString notWrittenLine(const QString &path, const QString &reason);

} // namespace larkspan::importexport
