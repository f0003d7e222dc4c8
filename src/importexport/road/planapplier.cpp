#include "planapplier.h"

#include "datastore/authorsdates.h"
#include "datastore/cleanup.h"
#include "datastore/deferredrows.h"
#include "datastore/items.h"
#include "datastore/keywordtexts.h"
#include "datastore/lookups.h"
#include "datastore/markers.h"
#include "datastore/msgutil.h"
#include "datastore/namekeys.h"
#include "datastore/statements.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <filesystem>

namespace larkspan::importexport {

namespace {

using datastore::Library;

constexpr int ApplicationOwner = 1;
constexpr int ClassOwner = 2;
constexpr int CodeOwner = 3;
constexpr int ApplyPlanCode = 10995;   // importCodeFile's code: the file's import as a whole
// The number of applicationDeleted(): no engine's number.
constexpr int ApplicationDeletedNumber = 30031;

const QString CrLf = QStringLiteral("\r\n");

// The old keyword row, author links and date links of an item that is being
// overwritten, so the new ones replace them instead of joining them.
bool dropOldNotes(Library &lib, datastore::IdSet keywordSet, int id, int ownerTableID)
{
    using datastore::IdSet;
    return datastore::deleteKeywordsBySubquery(lib, {keywordSet, id})
           && datastore::clearKeywordID(lib, id, ownerTableID)
           && datastore::deleteAuthorLinks(lib, {IdSet::One, id}, ownerTableID)
           && datastore::deleteDateLinks(lib, {IdSet::One, id}, ownerTableID);
}

class Applier
{
public:
    Applier(Library &lib, ImportState &state, const PlanTarget &target, const KeywordMaker &makeKeywords,
            const ApplyYield &yield, datastore::DeferredRows *held)
        : m_lib(lib), m_state(state), m_target(target), m_makeKeywords(makeKeywords), m_yield(yield), m_held(held)
    {
    }

    // False after a store failure or a stop.
    bool run(const ImportPlan &plan)
    {
        for (const PlanStep &step : plan.steps) {
            if (const auto *text = std::get_if<ClassTextStep>(&step))
                m_classText = text;
        }
        int procedure = 0;
        const int total = static_cast<int>(plan.steps.size());
        int done = 0;
        m_total = total;
        for (const PlanStep &step : plan.steps) {
            if (m_lib.storeFailure)
                return false;   // nothing more can be stored; the run ends
            if (m_yield && m_yield(done, total)) {
                m_outcome.stopped = true;
                return false;
            }
            m_done = done;
            ++done;
            bool ok = true;
            if (const auto *line = std::get_if<ReportStep>(&step)) {
                m_state.addReportLine(line->line);
            } else if (const auto *cls = std::get_if<ClassStep>(&step)) {
                ok = storeClass(*cls);
                if (ok && m_outcome.classID == 0)
                    return true;   // the store refused the class (reported): nothing more of this file
            } else if (const auto *code = std::get_if<ProcedureStep>(&step)) {
                ok = m_outcome.classID == 0 || storeProcedure(*code, procedure++);
            } else if (const auto *text = std::get_if<ClassTextStep>(&step)) {
                ok = m_outcome.classID == 0 || appendClassText(*text);
            }
            if (!ok)
                return false;
        }
        // An overwritten class took the file's text: a procedure it keeps
        // that the file no longer has (or never had) keeps its marker.
        if (m_overwritten && m_outcome.classID != 0) {
            m_done = done;
            return placed(datastore::keepProcedureMarkers(m_lib, m_outcome.classID, m_target.languageID,
                                                          m_oldClassText, stopAsked()));
        }
        return true;
    }

    ApplyOutcome outcome() const { return m_outcome; }

private:
    bool overwrite() const { return m_state.overwrites(); }

    int makeKeywords(const QString &kind, const QString &name, const QString &comment)
    {
        return m_makeKeywords ? m_makeKeywords(m_lib, kind, name, comment) : 0;
    }

    bool storeClass(const ClassStep &step)
    {
        m_className = step.name;
        int classID = datastore::getClassIDByNamePath(m_lib, m_className, m_target.classPath, m_target.appID);
        if (classID != 0) {
            if (const QString other = otherFileOf(classID); !other.isEmpty()) {
                m_state.addReportLine(QStringLiteral("  The file ") + m_target.classPath
                                      + QStringLiteral(" was not imported: its class would be the class of the file ")
                                      + other + QStringLiteral(", whose path differs from its own only in letter case."));
                return true;
            }
        }
        if (classID != 0 && !overwrite()) {
            m_outcome.classID = classID;
            m_state.somethingImported = true;
            return true;
        }
        const QString &comment = step.notes.comment;
        if (classID != 0 && !dropOldNotes(m_lib, datastore::IdSet::KeywordOfClass, classID, ClassOwner))
            return false;
        if (classID != 0) {
            m_overwritten = true;
            m_oldClassText = datastore::getClassDI(m_lib, classID);
        }
        const int keywordID = makeKeywords(QStringLiteral("Class"), m_className, comment);
        const qsizetype logged = m_state.importLog.size();
        m_classHeld = classID == 0 && m_held;
        datastore::saveImportedClass(m_lib, m_state, m_target.appID, classID, m_className, m_target.classPath,
                                     comment, storedClassText(step), step.notes.dates, m_target.languageID,
                                     keywordID, m_held, m_target.fileForm);
        if (classID == 0) {
            // The store refused the class. With its own report line (illegal
            // characters) the file is skipped; without one the store failed.
            return m_state.importLog.size() != logged;
        }
        const auto authorIDs = datastore::getAuthorIDs(m_lib, step.notes.authors);
        if (!datastore::addAuthorLinks(m_lib, classID, authorIDs, ClassOwner))
            return false;
        m_outcome.classID = classID;
        m_outcome.classStored = true;
        m_state.somethingImported = true;
        return true;
    }

    // The path of the class's file when it is another file of the folder
    // than the one being imported (its path differs in letter case alone);
    // empty when the class is this file's.
    QString otherFileOf(int classID) const
    {
        if (m_target.appFolder.isEmpty())
            return {};
        const QString stored = datastore::getClassPathByID(m_lib, classID);
        if (stored == m_target.classPath)
            return {};
        const QDir folder(m_target.appFolder);
        std::error_code ec;
        const auto pathOf = [&folder](const QString &relative) {
            return std::filesystem::path(QFile::encodeName(folder.filePath(relative)).toStdString());
        };
        const bool both = std::filesystem::exists(pathOf(stored), ec) && std::filesystem::exists(pathOf(m_target.classPath), ec);
        if (!both || ec || std::filesystem::equivalent(pathOf(stored), pathOf(m_target.classPath), ec) || ec)
            return {};
        return stored;
    }

    bool storeProcedure(const ProcedureStep &step, int number)
    {
        QString name = step.name;
        const int classID = m_outcome.classID;
        // A held class has no procedure in the table yet, and the plan names
        // each of its procedures once (canHoldRows).
        int codeID = m_classHeld ? 0 : datastore::getCodeIDByName(m_lib, name, classID);
        m_state.somethingImported = true;
        if (codeID != 0 && !overwrite())
            return true;
        const QString &comment = step.notes.comment;
        const QString &code = step.code;
        const bool isNew = codeID == 0;
        if (!isNew && !dropOldNotes(m_lib, datastore::IdSet::KeywordOfCode, codeID, CodeOwner))
            return false;
        const int keywordID = comment.isEmpty() ? 0 : makeKeywords(QStringLiteral("Code"), name, comment);
        datastore::saveImportedCode(m_lib, m_state, codeID, classID, name, comment, step.notes.dates, code, keywordID,
                                    m_held);
        if (codeID == 0)
            return true;   // the insert was refused; the store wrote its report line
        const auto authorIDs = datastore::getAuthorIDs(m_lib, step.notes.authors);
        if (!datastore::addAuthorLinks(m_lib, codeID, authorIDs, CodeOwner))
            return false;
        if (step.scriptLanguageID > 0 && !datastore::insertCodeLanguage(m_lib, codeID, step.scriptLanguageID))
            return false;
        ++m_outcome.proceduresStored;
        if (isNew)
            m_newProcedures.insert(number);
        return true;
    }

    // The declaration text of a class this file stores, written once with
    // its row: the file's text up to its first procedure, then the class
    // text that follows the procedures on the next line; a page's whole
    // text instead. The file's text ends with its last line's line end (or
    // is empty): a line break more would be an empty line the file never
    // had, and one more with every import of the written file.
    QString storedClassText(const ClassStep &step) const
    {
        if (!m_classText)
            return step.declarationText;
        QString text;
        for (const ClassTextPiece &piece : m_classText->pieces)
            text += piece.text;
        if (text.isEmpty())
            return step.declarationText;
        if (m_classText->wholeText)
            return text;
        const QString &head = step.declarationText;
        if (head.isEmpty() || head.endsWith(u'\n') || head.endsWith(u'\r'))
            return head + text;
        return head + CrLf + text;
    }

    bool appendClassText(const ClassTextStep &step)
    {
        // A class the file stored got its whole text with its row. One it did
        // not store keeps its text: only the procedures the file added get
        // their markers, each where it stood in the file among the
        // procedures the class already holds.
        if (m_outcome.classStored)
            return true;
        return placed(
            datastore::placeProcedureMarkers(m_lib, m_outcome.classID, fileMarkers(step.pieces), stopAsked()));
    }

    // Many markers are placed in one step: the yield is asked meanwhile,
    // as between steps, whether the user stopped.
    datastore::MarkerStop stopAsked()
    {
        if (!m_yield)
            return {};
        return [this] { return m_yield(m_done, m_total); };
    }

    // True when the markers were written; a stop rolls the file back whole.
    bool placed(datastore::MarkersPlaced how)
    {
        m_outcome.stopped = how == datastore::MarkersPlaced::Stopped;
        return how == datastore::MarkersPlaced::Written;
    }

    // The file's marker lines in its order, with its text between them, and
    // which of them are the procedures this file added.
    datastore::FileMarkers fileMarkers(const QList<ClassTextPiece> &pieces) const
    {
        datastore::FileMarkers markers;
        markers.textBetween << QString();
        for (const ClassTextPiece &piece : pieces) {
            if (piece.procedure < 0) {
                markers.textBetween.last() += piece.text;
                continue;
            }
            if (m_newProcedures.contains(piece.procedure))
                markers.added << markers.lines.size();
            markers.lines << piece.text;
            markers.textBetween << QString();
        }
        return markers;
    }

    Library &m_lib;
    ImportState &m_state;
    const PlanTarget &m_target;
    const KeywordMaker &m_makeKeywords;
    const ApplyYield &m_yield;
    datastore::DeferredRows *m_held;
    const ClassTextStep *m_classText = nullptr;
    bool m_classHeld = false;   // the file's class is a new row, held
    bool m_overwritten = false; // the file's class was stored before: its text is replaced
    QString m_oldClassText;
    ApplyOutcome m_outcome;
    int m_done = 0;    // the steps done before the one under way
    int m_total = 0;
    QString m_className;
    QSet<int> m_newProcedures;
};

} // namespace

datastore::Error applicationDeleted(const QString &appName)
{
    return datastore::Error{ApplicationDeletedNumber,
                            QStringLiteral("the application '") + appName + QStringLiteral("' has been deleted")};
}

bool isApplicationDeleted(const datastore::Error &error)
{
    return error.number == ApplicationDeletedNumber;
}

bool canHoldRows(const ImportPlan &plan)
{
    QSet<QString> names;
    for (const PlanStep &step : plan.steps) {
        if (const auto *code = std::get_if<ProcedureStep>(&step)) {
            const QString key = datastore::nameKey(cutName(code->name));
            if (names.contains(key))
                return false;
            names.insert(key);
        }
    }
    return true;
}

ApplyOutcome applyPlan(Library &lib, ImportState &state, const ImportPlan &plan, const PlanTarget &target,
                       const KeywordMaker &makeKeywords, const ApplyYield &yield, datastore::DeferredRows *held)
{
    ApplyOutcome failed;
    failed.failed = true;
    auto db = lib.db();
    if (!db) {
        lib.report(ApplyPlanCode, db.error());
        return failed;
    }
    // Words stored for the index list reach it only once the file is in; an
    // import that overwrites reads the whole list again when it ends instead.
    datastore::IndexWordsAfterCommit indexWords(lib);
    // Inside an import's batch the file is one savepoint; the many small
    // units of its rows join it rather than each making a savepoint.
    datastore::Transaction tx(**db, datastore::Transaction::Inner::Join);
    if (!tx.begun()) {
        lib.report(ApplyPlanCode, tx.begun().error());
        return failed;
    }
    // The rows this file holds go with it when it is rolled back.
    struct HeldSince
    {
        datastore::DeferredRows *held;
        size_t mark;
        bool kept = false;
        ~HeldSince()
        {
            if (held && !kept)
                held->rollBack(mark);
        }
    } heldSince{held, held ? held->mark() : 0};
    // Nothing is stored into an application that is gone.
    const auto appStored = datastore::itemStored(lib, ApplyPlanCode, ApplicationOwner, target.appID);
    if (!appStored)
        return failed;
    if (!*appStored) {
        if (!lib.storeFailure)
            lib.storeFailure = applicationDeleted(target.appName);
        return failed;
    }
    Applier applier(lib, state, target, makeKeywords, yield, held);
    if (!applier.run(plan) || lib.storeFailure) {
        // The failing step reported; leaving the scope rolls the file back.
        if (applier.outcome().stopped) {
            ApplyOutcome stopped;
            stopped.stopped = true;
            return stopped;
        }
        return failed;
    }
    if (auto r = tx.commit(); !r) {
        lib.report(ApplyPlanCode, r.error());
        return failed;
    }
    heldSince.kept = true;
    if (!state.overwrites())
        indexWords.flush();
    return applier.outcome();
}

} // namespace larkspan::importexport
