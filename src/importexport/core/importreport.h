#pragma once

#include <QString>
#include <QStringList>

namespace larkspan::importexport {

// The texts of the report window: the import report (the problems, then the
// files imported without one) and the export report.
QString importReportText(const QString &importLog, const QStringList &importedFiles);
QString exportReportText(const QString &importLog, const QString &exportedFiles);

// The report window's captions and labels.
inline const QString ReportWindowTitle = QStringLiteral("Log Errors");
inline const QString ImportReportLabel = QStringLiteral("Import Report:");
inline const QString ExportReportLabel = QStringLiteral("Export report:");

// What the report window's Save As writes: the shown text and one final
// CR LF, UTF-8 without BOM, through a temporary file renamed over the target.
// False when the file could not be written; `error` then says why.
bool saveReportText(const QString &path, const QString &text, QString *error = nullptr);

} // namespace larkspan::importexport
