/*
 * Appends one report line, ended by CrLf, to the import log and marks the file as having a
 * problem.
 */
#include "importstate.h"

#include "datastore/msgutil.h"

namespace larkspan::importexport {

void ImportState::addReportLine(const QString &line)
{
    importLog += line + datastore::CrLf;
    fileLoggedProblem = true;
}

} // namespace larkspan::importexport
