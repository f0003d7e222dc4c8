#pragma once

#include <QString>
#include <QStringList>

namespace larkspan::importexport {

// What the import and export roads report, shared program-wide.
struct ImportState
{
    QString importLog;
    QStringList importedFiles;
    bool fileLoggedProblem = false;
    bool somethingImported = false;
    int overwriteAnswer = 0;   // import: 6, 7 or 2; export: 1 to 5; 0 between runs
};

} // namespace larkspan::importexport
