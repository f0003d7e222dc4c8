#pragma once

#include <QString>

namespace larkspan::datastore {

// What the stores of an import need of the run that called them: its report,
// where a row that could not be stored leaves a line, and the user's answer
// to its overwrite question. The run owns it; writers outside an import
// pass none.
class ImportNotes
{
public:
    virtual ~ImportNotes() = default;

    // One line of the report (without its line end), for the file in progress.
    virtual void addReportLine(const QString &line) = 0;
    // True when the user answered Yes: an existing item of the same name is
    // overwritten; otherwise only what is new is stored.
    virtual bool overwrites() const = 0;
};

} // namespace larkspan::datastore
