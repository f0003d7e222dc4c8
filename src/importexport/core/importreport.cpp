/*
 * Builds the report window's import and export texts from the run's log and file lists, with CR LF
 * line ends, and saves a shown report through the code file writer.
 */
#include "importreport.h"

#include "codefilewriter.h"

namespace larkspan::importexport {

namespace {
const QString CrLf = QStringLiteral("\r\n");
}

QString importReportText(const QString &importLog, const QStringList &importedFiles)
{
    // The log always comes first, even when empty. Each imported file then follows on its own
    // line, indented by two blanks and ending in CR LF: {"a.bas"} adds "\r\n...\r\n\r\n
    // a.bas\r\n".
    QString text = QStringLiteral("The following error(s) occurred during code import:") + CrLf + CrLf + importLog;
    if (!importedFiles.isEmpty()) {
        text += CrLf + QStringLiteral("The following files were successfully imported:") + CrLf + CrLf;
        for (const QString &file : importedFiles)
            text += QStringLiteral("  ") + file + CrLf;
    }
    return text;
}

QString exportReportText(const QString &importLog, const QString &exportedFiles)
{
    QString text = importLog;
    if (!exportedFiles.isEmpty())
        text += CrLf + QStringLiteral("The following files were successfully exported:") + CrLf + CrLf + exportedFiles;
    return text;
}

bool saveReportText(const QString &path, const QString &text, QString *error)
{
    return writeTextFile(path, text + CrLf, error);
}

} // namespace larkspan::importexport
