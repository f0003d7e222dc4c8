#pragma once

#include "datastore/importnotes.h"

#include <QString>
#include <QStringList>

namespace larkspan::importexport {

// One import's own state, owned by its run: the report, the files imported
// whole, and the answer to the overwrite question.
struct ImportState final : datastore::ImportNotes
{
    QString importLog;
    QStringList importedFiles;
    bool fileLoggedProblem = false;
    bool somethingImported = false;
    int overwriteAnswer = 0;   // 6 (Yes), 7 (No) or 2 (Cancel); 0 between runs

    void addReportLine(const QString &line) override;
    bool overwrites() const override { return overwriteAnswer == 6; }
};

} // namespace larkspan::importexport
