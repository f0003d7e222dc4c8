#pragma once

#include <QString>

namespace larkspan::browser {
class BrowserServices;
}

namespace larkspan::importexport {

inline const QString ImportDialogName = QStringLiteral("fImport");
inline const QString ImportProgressName = QStringLiteral("fProgressBar2");
inline const QString ReportWindowName = QStringLiteral("fLogError");
inline const QString ExportDialogName = QStringLiteral("fExport");
inline const QString OverwriteBoxName = QStringLiteral("fMsgBox");

// Registers the windows of import and export (the import and export dialogs, the progress and report windows) with the browser's
// window registry, so that the commands which open them become available.
void registerImportExportWindows(browser::BrowserServices &services);

} // namespace larkspan::importexport
