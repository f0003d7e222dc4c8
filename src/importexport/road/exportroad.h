#pragma once

#include "datastore/library.h"
#include "importexport/core/codefilewriter.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace larkspan::importexport {

// The answers of the five-button overwrite question of an export.
enum ExportAnswer : int { ExportNone = 0, ExportYes = 1, ExportYesToAll = 2, ExportNo = 3, ExportNoToAll = 4,
                          ExportCancel = 5 };

// One export's own state: the overwrite answer and what the report lists.
// An export never shares it with an import, nor with another export.
struct ExportRun
{
    int overwriteAnswer = ExportNone;
    QStringList classesWithoutPath;   // names of classes that have no path: not exported
    QStringList reportLines;          // refused paths, files that could not be written, procedures left out
    QStringList exportedFiles;        // files written whole
    QSet<QString> overwrittenFiles;   // those of them that replaced a file that was there
    QHash<int, QString> classFiles;   // classID -> the file the class was written to
    int failures = 0;                 // files that should have been written and were not
    bool cancelled = false;

    // Nothing went wrong and nothing needs reporting.
    bool clean() const { return failures == 0 && classesWithoutPath.isEmpty() && reportLines.isEmpty(); }
    // A file that should have been written and was not: counted and named.
    void failed(const QString &line);
    // A file written; `existed`: it replaced one.
    void wrote(const QString &path, bool existed);
    // A class file written without some of its class's procedures: each is
    // named in the report, and so is the file, which is not listed among
    // the files exported.
    void leftOut(const QString &className, const QStringList &procedures, const QString &path, bool existed);
    // The closing message of an export with failures, counting them
    // ("kind" is "application", "class" or "code"); empty without one.
    QString failureMessage(const QString &kind) const;
    // The export report window's text; empty when there is nothing to report.
    // A cancelled export reports the files it wrote before the Cancel.
    QString reportText() const;
    bool needsReport() const { return !clean() || (cancelled && !exportedFiles.isEmpty()); }
};

// What a window puts on the export road: the five-button question and the
// progress window. Defaults answer Cancel and show nothing.
class ExportFace
{
public:
    virtual ~ExportFace() = default;
    // "  The file " & path & " already exists." ... asked with the five
    // buttons; returns an ExportAnswer.
    virtual int askOverwrite(const QString &question) { (void)question; return ExportCancel; }
    virtual void showProgress(const QString &title) { (void)title; }
    virtual void stepProgress(float step) { (void)step; }
    virtual void closeProgress() {}
};

// The five-button question's text for a file.
QString overwriteQuestion(const QString &path);

// The file a class or procedure export writes, typed or picked by the
// user: the path itself, unless it is a link, which could lead out of the
// folder the user chose (an application export refuses the same).
std::optional<QString> fileInChosenFolder(const QString &path);
// The report line of such a refused file.
QString linkRefusedLine(const QString &path);

// The same file or folder on disk (links followed); false when either is missing.
bool sameLocation(const QString &a, const QString &b);

// How the "\" of a class's stored path reads on this system. The import
// here stores "/" between folders, and keeps a "\" only where it is part of
// a file's name; a library made elsewhere stores "\" between folders. So a
// path that holds "/" reads its "\" as part of a name; one with "\" and no
// "/" reads it as part of a name when the application's folder holds a file
// of that very name (the test the import made as it read the file), and
// otherwise between folders.
Backslash backslashOf(const QString &storedPath, const QString &appFolder);

// Writes every class of the application to its own file under folder, at
// the class's path (sub-folders are created; the folder itself must exist).
// A class path that is absolute, holds "..", or leads out of the folder
// through a link is refused and listed, and nothing is written for it.
// No two classes are written to one file: a "\" that could be read either
// way is read as part of a name when that keeps two classes apart, and a
// class whose file another class of the export already has is listed
// instead of written.
// sameLocationYes: the user agreed to overwrite the source files, so no
// file is asked about. False when the user cancelled.
bool exportApplication(datastore::Library &lib, int appID, const QString &folder, bool sameLocationYes,
                       ExportRun &run, ExportFace &face);

// Writes one class to the file path, asking first when the file exists
// (unless sameLocationYes). False when the user cancelled.
bool exportClass(datastore::Library &lib, int classID, const QString &path, bool sameLocationYes, ExportRun &run,
                 ExportFace &face);

} // namespace larkspan::importexport
