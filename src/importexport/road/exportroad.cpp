#include "exportroad.h"

#include "codeexport.h"

#include "datastore/browsequeries.h"
#include "datastore/msgutil.h"
#include "importexport/core/importreport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace larkspan::importexport {

namespace {

using datastore::CrLf;
using datastore::Library;

constexpr int CreateParentFoldersCode = 10267;

struct ClassToWrite
{
    int classID = 0;
    QString comment;
    QString text;
    int languageID = 0;
};

// The first file that cannot be written shows its error; the rest are
// named in the report only, so a full disk does not bring one box a file.
void writeClass(Library &lib, const QString &path, const ClassToWrite &cls, ExportRun &run)
{
    if (exportClassFile(lib, path, cls.classID, cls.comment, cls.text, cls.languageID, run.failures == 0))
        run.exportedFiles << path;
    else
        run.failed(QStringLiteral("  The file ") + path + QStringLiteral(" could not be written."));
}

// Asks about an existing file unless an "all" answer stands, then writes
// or keeps it. False when the answer ends the export (Cancel, No to all).
bool confirmAndExportClass(Library &lib, const QString &path, const ClassToWrite &cls, ExportRun &run,
                           ExportFace &face)
{
    const bool exists = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    if (run.overwriteAnswer != ExportYesToAll && run.overwriteAnswer != ExportNoToAll && exists)
        run.overwriteAnswer = face.askOverwrite(overwriteQuestion(path));
    if (run.overwriteAnswer == ExportCancel || run.overwriteAnswer == ExportNoToAll)
        return false;
    if (!exists || run.overwriteAnswer == ExportYes || run.overwriteAnswer == ExportYesToAll)
        writeClass(lib, path, cls, run);
    return true;
}

void cancel(ExportRun &run)
{
    run.cancelled = true;
    run.overwriteAnswer = ExportNone;
}

} // namespace

QString ExportRun::reportText() const
{
    if (clean())
        return {};
    QString log;
    if (!classesWithoutPath.isEmpty()) {
        log += QStringLiteral("The classes listed below are not exported, because they do not have path.") + CrLf;
        for (const QString &name : classesWithoutPath)
            log += name + CrLf;
    }
    for (const QString &line : reportLines)
        log += line + CrLf;
    QString files;
    for (const QString &file : exportedFiles)
        files += QStringLiteral("  ") + file + CrLf;
    return exportReportText(log, files);
}

void ExportRun::failed(const QString &line)
{
    ++failures;
    reportLines << line;
}

QString ExportRun::failureMessage(const QString &kind) const
{
    if (failures == 0)
        return {};
    const QString count = failures == 1 ? QStringLiteral("1 file could not be written")
                                        : QStringLiteral("%1 files could not be written").arg(failures);
    return count + QStringLiteral(", so the ") + kind + QStringLiteral(" has not been fully exported.");
}

std::optional<QString> fileInChosenFolder(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        return std::nullopt;
    return path;
}

QString linkRefusedLine(const QString &path)
{
    return QStringLiteral("  The file ") + path
           + QStringLiteral(" is a link, which could lead outside the export folder, so it was not written.");
}

QString overwriteQuestion(const QString &path)
{
    return QStringLiteral("  The file ") + path + QStringLiteral(" already exists.") + CrLf + CrLf
           + QStringLiteral("Would you like to overwrite the file?");
}

bool sameLocation(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    std::error_code ec;
    const bool same = std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(a).toStdString()),
                                                  std::filesystem::path(QFile::encodeName(b).toStdString()), ec);
    return !ec && same;
}

bool exportApplication(Library &lib, int appID, const QString &folder, bool sameLocationYes, ExportRun &run,
                       ExportFace &face)
{
    const auto classes = datastore::openAppClasses(lib, appID);
    if (!classes)
        return true;   // the query reported its failure
    if (classes->isEmpty())
        return true;
    if (!QFileInfo(folder).isDir()) {
        lib.report(CreateParentFoldersCode,
                   datastore::Error{76, QStringLiteral("The folder ") + folder + QStringLiteral(" does not exist.")});
        run.failures += classes->rowCount();
        run.reportLines << QStringLiteral("  The folder ") + folder
                               + QStringLiteral(" does not exist, so nothing was exported.");
        return true;
    }
    const float step = static_cast<float>(99.0 / classes->rowCount());
    face.showProgress(QStringLiteral("Exporting application"));
    bool goOn = true;
    for (int row = 0; row < classes->rowCount() && goOn; ++row) {
        face.stepProgress(step);
        const QString name = classes->text(row, u"className");
        const QString relative = classes->text(row, u"ClassPathInApp");
        if (relative.isEmpty()) {
            run.classesWithoutPath << name;
            continue;
        }
        const ClassToWrite cls{static_cast<int>(classes->integer(row, u"classID")), classes->text(row, u"classComment"),
                               classes->text(row, u"classDI"), static_cast<int>(classes->integer(row, u"languageID"))};
        auto path = pathUnderRoot(folder, relative);
        if (path && !QDir().mkpath(QFileInfo(*path).absolutePath())) {
            if (run.failures == 0)
                lib.report(CreateParentFoldersCode,
                           datastore::Error{75, QStringLiteral("The folder of ") + *path + QStringLiteral(" cannot be made.")});
            run.failed(QStringLiteral("  The file ") + *path + QStringLiteral(" could not be written."));
            continue;
        }
        // Checked again now that its folders exist: none of them may lead out.
        if (path)
            path = pathUnderRoot(folder, relative);
        if (!path) {
            run.failed(QStringLiteral("  The class ") + name + QStringLiteral(" was not exported: its path ")
                                   + relative + QStringLiteral(" leads outside the export folder."));
            continue;
        }
        if (sameLocationYes)
            writeClass(lib, *path, cls, run);
        else
            goOn = confirmAndExportClass(lib, *path, cls, run, face);
    }
    face.closeProgress();
    if (!goOn)
        cancel(run);
    return goOn;
}

bool exportClass(Library &lib, int classID, const QString &path, bool sameLocationYes, ExportRun &run,
                 ExportFace &face)
{
    const auto rs = datastore::openClassDICommentLanguage(lib, classID);
    if (!rs || rs->isEmpty()) {
        ++run.failures;
        return true;
    }
    if (!fileInChosenFolder(path)) {
        run.failed(linkRefusedLine(path));
        return true;
    }
    const ClassToWrite cls{classID, rs->text(0, u"classComment"), rs->text(0, u"classDI"),
                           static_cast<int>(rs->integer(0, u"languageID"))};
    if (sameLocationYes) {
        writeClass(lib, path, cls, run);
        return true;
    }
    if (!confirmAndExportClass(lib, path, cls, run, face)) {
        cancel(run);
        return false;
    }
    return true;
}

} // namespace larkspan::importexport
