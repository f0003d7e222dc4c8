/*
 * Connects the code file writer to the library. It reads a class's or a procedure's stored text,
 * comment and language through queries and hands them to the writer. Write failures become either
 * a reason string for the caller or a report with a code for each function. A class export takes
 * its procedures from classProcedureTexts and the class's stored file form. A procedure write
 * takes the language found from the code ID.
 */
#include "codeexport.h"

#include "datastore/browsequeries.h"
#include "datastore/items.h"
#include "datastore/lookups.h"

namespace larkspan::importexport {

namespace {

using datastore::Library;

constexpr int ExportClassFileCode = 10977;
constexpr int AppendProcedureFileCode = 10982;
constexpr int WriteProcedureFileCode = 10984;

// A null field becomes nullopt rather than an empty string, which keeps a null comment apart from
// an empty one.
std::optional<QString> nullableText(const datastore::RecordSet &rs, int row, QStringView field)
{
    if (rs.isNull(row, field))
        return std::nullopt;
    return rs.text(row, field);
}

// The failure goes to the caller's reason, or, without one, to the
// error report. The writer's error names the path first; the reason is
// what follows it.
bool written(const Library &lib, int code, bool ok, const QString &path, const QString &error, QString *reason)
{
    if (ok)
        return true;
    if (!reason) {
        // Without a reason pointer, the failure is reported with the caller's code and the fixed
        // value 5.
        lib.report(code, datastore::Error{5, error});
        return false;
    }
    // For example, path "/a/b.txt" with error "/a/b.txt: disk full" gives the reason "disk full".
    // An error that does not start with "/a/b.txt: " is passed whole.
    const QString named = path + QStringLiteral(": ");
    *reason = error.startsWith(named) ? error.mid(named.size()) : error;
    return false;
}

} // namespace

QList<ProcedureText> classProcedureTexts(const Library &lib, int classID)
{
    QList<ProcedureText> list;
    const auto rs = datastore::openClassCodeNamesComments(lib, classID);
    // A failed query yields an empty list here, with no report of its own.
    if (!rs)
        return list;
    for (int row = 0; row < rs->rowCount(); ++row)
        list.append({rs->text(row, u"codeName"), rs->text(row, u"code"), nullableText(*rs, row, u"codeComment")});
    return list;
}

bool exportClassFile(Library &lib, const QString &path, int classID, const QString &classComment,
                     const QString &classText, int languageID, QString *reason, QStringList *leftOut)
{
    const QString text = classFileText(languageID, classComment, classText,
                                       classProcedureTexts(lib, classID), leftOut);
    // A class read from a file goes back in that file's form.
    QString error;
    // The writer gets the language ID and the class's stored file form, if it keeps one.
    const bool ok = writeTextFile(path, text, &error, languageID, datastore::getClassFileForm(lib, classID));
    return written(lib, ExportClassFileCode, ok, path, error, reason);
}

bool exportStoredClass(Library &lib, const QString &path, int classID)
{
    const auto rs = datastore::openClassDICommentLanguage(lib, classID);
    // A missing class or a failed query returns false without reporting anything here.
    if (!rs || rs->isEmpty())
        return false;
    return exportClassFile(lib, path, classID, rs->text(0, u"classComment"), rs->text(0, u"classDI"),
                           static_cast<int>(rs->integer(0, u"languageID")));
}

QString buildProcedureText(Library &lib, int codeID)
{
    const auto rs = datastore::openCodeCommentCode(lib, codeID);
    // When the code row is gone the text is empty, and a file written from it then holds only the
    // line end.
    if (!rs || rs->isEmpty())
        return {};
    // The name field is left empty, since a lone procedure's text needs only its code and comment.
    return procedureText({QString(), rs->text(0, u"code"), nullableText(*rs, 0, u"codeComment")});
}

// A procedure file is written in the encoding of its class's language.
bool writeProcedureFile(Library &lib, const QString &path, int codeID, QString *reason)
{
    QString error;
    // CR LF follows each procedure's text, so procedures appended one after another each end on
    // their own line.
    return written(lib, WriteProcedureFileCode,
                   writeTextFile(path, buildProcedureText(lib, codeID) + QStringLiteral("\r\n"), &error,
                                 datastore::getLanguageIDByCodeID(lib, codeID)),
                   path, error, reason);
}

bool appendProcedureFile(Library &lib, const QString &path, int codeID, QString *reason)
{
    QString error;
    return written(lib, AppendProcedureFileCode,
                   appendTextFile(path, buildProcedureText(lib, codeID) + QStringLiteral("\r\n"), &error,
                                  datastore::getLanguageIDByCodeID(lib, codeID)),
                   path, error, reason);
}

QString notWrittenLine(const QString &path, const QString &reason)
{
    // For example, path "x.cls" with reason "denied" gives "  The file x.cls could not be written:
    // denied." An empty reason drops the colon part.
    return QStringLiteral("  The file ") + path + QStringLiteral(" could not be written")
           + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason) + u'.';
}

} // namespace larkspan::importexport
