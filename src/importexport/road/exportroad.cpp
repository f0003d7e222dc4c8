#include "exportroad.h"

#include "codeexport.h"

#include "datastore/browsequeries.h"
#include "datastore/lookups.h"
#include "datastore/msgutil.h"
#include "importexport/core/importreport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <filesystem>
#include <system_error>

namespace larkspan::importexport {

namespace {

using datastore::CrLf;
using datastore::Library;

struct ClassToWrite
{
    int classID = 0;
    QString comment;
    QString text;
    int languageID = 0;
    QString name;
};

// A file that cannot be written is named in the report with the reason,
// as a file the import cannot read is: the closing message counts them,
// and no error box comes before it, nor one a file on a full disk.
void writeClass(Library &lib, const QString &path, const ClassToWrite &cls, ExportRun &run)
{
    const bool existed = QFileInfo::exists(path);
    QStringList leftOut;
    QString reason;
    if (exportClassFile(lib, path, cls.classID, cls.comment, cls.text, cls.languageID, &reason, &leftOut)) {
        run.classFiles.insert(cls.classID, path);
        // A file that lacks a procedure of its class was not exported whole.
        if (leftOut.isEmpty())
            run.wrote(path, existed);
        else
            run.leftOut(cls.name, leftOut, path, existed);
    } else {
        run.failed(notWrittenLine(path, reason));
    }
}

// Makes the folders of a file under the export folder; the reason when it
// cannot.
std::optional<QString> folderNotMade(const QString &folder)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), ec);
    if (!ec)
        return std::nullopt;
    return QString::fromLocal8Bit(ec.message());
}

// The file as one place on disk: its folder with links resolved (the
// folder exists by now) and its name.
QString placeOf(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

// The path's steps as one key: "\" split or kept as the reading says.
QString stepsKey(const QString &storedPath, Backslash backslash)
{
    return relativeFilePath(storedPath, backslash).split(u'/', Qt::SkipEmptyParts).join(u'/');
}

// How each class's path reads (by row). A "\" that backslashOf reads
// between folders only for want of a file of that name is read as part of
// a name instead when the other reading would give another class's file.
QList<Backslash> readingsOf(const datastore::RecordSet &classes, const QString &appFolder)
{
    QList<Backslash> readings;
    QList<bool> open;
    QSet<QString> firm;
    for (int row = 0; row < classes.rowCount(); ++row) {
        const QString stored = classes.text(row, u"ClassPathInApp");
        const Backslash reading = backslashOf(stored, appFolder);
        const bool undecided = reading == Backslash::SeparatesFolders && stored.contains(u'\\');
        readings << reading;
        open << undecided;
        if (!undecided && !stored.isEmpty())
            firm.insert(stepsKey(stored, reading));
    }
    for (int row = 0; row < classes.rowCount(); ++row) {
        if (open.at(row) && firm.contains(stepsKey(classes.text(row, u"ClassPathInApp"), Backslash::SeparatesFolders)))
            readings[row] = Backslash::InName;
    }
    return readings;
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
    if (!needsReport())
        return {};
    QString log;
    if (cancelled)
        log += QStringLiteral("  The export was cancelled: only the files listed below were written.") + CrLf;
    if (!classesWithoutPath.isEmpty()) {
        log += QStringLiteral("The classes listed below are not exported, because they do not have path.") + CrLf;
        for (const QString &name : classesWithoutPath)
            log += name + CrLf;
    }
    for (const QString &line : reportLines)
        log += line + CrLf;
    QString files;
    for (const QString &file : exportedFiles)
        files += QStringLiteral("  ") + file
                 + (overwrittenFiles.contains(file) ? QStringLiteral(" (replaced the file that was there)") : QString())
                 + CrLf;
    return exportReportText(log, files);
}

void ExportRun::failed(const QString &line)
{
    ++failures;
    reportLines << line;
}

void ExportRun::wrote(const QString &path, bool existed)
{
    exportedFiles << path;
    if (existed)
        overwrittenFiles.insert(path);
}

void ExportRun::leftOut(const QString &className, const QStringList &procedures, const QString &path, bool existed)
{
    for (const QString &name : procedures)
        reportLines << QStringLiteral("  The procedure ") + name + QStringLiteral(" in the class ") + className
                           + QStringLiteral(" was not exported: its class text has no marker for it.");
    reportLines << QStringLiteral("  The file ") + path + QStringLiteral(" was written without ")
                       + (procedures.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"))
                       + (existed ? QStringLiteral(" (it replaced the file that was there).") : QStringLiteral("."));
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

Backslash backslashOf(const QString &storedPath, const QString &appFolder)
{
    if (!storedPath.contains(u'\\'))
        return Backslash::SeparatesFolders;
    if (storedPath.contains(u'/'))
        return Backslash::InName;
    if (QDir::isAbsolutePath(appFolder) && !QDir::isAbsolutePath(storedPath)
        && QFileInfo(QDir(appFolder).filePath(storedPath)).isFile())
        return Backslash::InName;
    return Backslash::SeparatesFolders;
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
        run.failures += classes->rowCount();
        run.reportLines << QStringLiteral("  The folder ") + folder
                               + QStringLiteral(" does not exist, so nothing was exported.");
        return true;
    }
    const QList<Backslash> readings = readingsOf(*classes, datastore::getAppPathByID(lib, appID));
    const float step = static_cast<float>(99.0 / classes->rowCount());
    face.showProgress(QStringLiteral("Exporting application"));
    // A file of this export (links resolved) -> the class it is for.
    QHash<QString, QString> claimed;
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
                               classes->text(row, u"classDI"), static_cast<int>(classes->integer(row, u"languageID")),
                               name};
        const Backslash backslash = readings.at(row);
        auto path = pathUnderRoot(folder, relative, backslash);
        if (path) {
            if (const auto reason = folderNotMade(QFileInfo(*path).absolutePath())) {
                run.failed(notWrittenLine(*path, *reason));
                continue;
            }
        }
        // Checked again now that its folders exist: none of them may lead out.
        if (path)
            path = pathUnderRoot(folder, relative, backslash);
        if (!path) {
            run.failed(QStringLiteral("  The class ") + name + QStringLiteral(" was not exported: its path ")
                                   + relative + QStringLiteral(" leads outside the export folder."));
            continue;
        }
        // One file, one class: a later class of the same file is not asked
        // about a file this export has just written, nor written over it.
        const QString place = placeOf(*path);
        if (const auto taken = claimed.constFind(place); taken != claimed.cend()) {
            run.failed(QStringLiteral("  The class ") + name + QStringLiteral(" was not exported: its file ") + *path
                       + QStringLiteral(" is also the file of the class ") + *taken + QStringLiteral("."));
            continue;
        }
        claimed.insert(place, name);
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
                           static_cast<int>(rs->integer(0, u"languageID")), datastore::getClassNameByID(lib, classID)};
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
