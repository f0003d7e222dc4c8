/*
 * Supplies the plan steps that every parser shares: the plan of an empty file, the report for a
 * plan that says nothing, name cutting, and the pass that stores a repeated procedure name only
 * once. That pass finds the plan's class name and class text and maps each procedure number to its
 * marker piece. A repeated procedure whose marker is there becomes a report step, and its comment
 * and code go into that piece as plain text. The remaining markers are then renumbered, and
 * neighbouring plain pieces are joined.
 */
#include "importplan.h"

#include "text/namekeys.h"
#include "text/namelimits.h"

#include <QHash>
#include <QSet>

namespace larkspan::importexport {

namespace {

// What stands in the class text for a procedure that is not stored: its
// comment and code, then the line ends that followed its marker line.
QString procedureAsText(const ProcedureStep &code, const QString &marker)
{
    // A CR LF is added when the code does not end with a line end, so the marker's trailing line
    // ends still begin on a new line.
    QString text = code.notes.comment + code.code;
    if (!text.endsWith(u'\n') && !text.endsWith(u'\r'))
        text += QStringLiteral("\r\n");
    // Only what follows the marker line's first LF is kept. For "Sub X\r\n\r\n" that is "\r\n",
    // the blank line that followed the marker.
    const qsizetype markerLineEnd = marker.indexOf(u'\n');
    if (markerLineEnd >= 0)
        text += marker.mid(markerLineEnd + 1);
    return text;
}

} // namespace

ImportPlan emptyFilePlan(const ParseInput &input)
{
    ImportPlan plan;
    plan.steps.emplace_back(
        ReportStep{QStringLiteral("  The file ") + input.classPath + QStringLiteral(" is empty, so it was not imported.")});
    return plan;
}

void nameFileOfNothing(ImportPlan &plan, const ParseInput &input)
{
    if (plan.steps.empty() && !plan.notThisLanguage)
        plan.steps = emptyFilePlan(input).steps;
}

QString cutName(const QString &name)
{
    return text::firstCharacters(name, static_cast<int>(ItemNameLength));
}

void keepRepeatedProceduresAsText(ImportPlan &plan)
{
    QString className;
    ClassTextStep *classText = nullptr;
    // If the plan held more than one class step or class text step, the last of each would win.
    for (PlanStep &step : plan.steps) {
        if (const auto *cls = std::get_if<ClassStep>(&step))
            className = cls->name;
        else if (auto *text = std::get_if<ClassTextStep>(&step))
            classText = text;
    }
    if (!classText)
        return;
    // Only a procedure whose marker is there can go back into the text.
    QHash<int, qsizetype> markerPiece;
    for (qsizetype i = 0; i < classText->pieces.size(); ++i) {
        if (classText->pieces.at(i).procedure >= 0)
            markerPiece.insert(classText->pieces.at(i).procedure, i);
    }

    QSet<QString> taken;
    QHash<int, int> newNumber;
    int number = 0;
    for (PlanStep &step : plan.steps) {
        auto *code = std::get_if<ProcedureStep>(&step);
        if (!code)
            continue;
        // Counts every procedure step in plan order, which is the numbering the markers use.
        const int old = number++;
        const QString key = text::nameKey(code->name);
        // For procedures A, B, a that all have markers, A and B keep their numbers 0 and 1. The
        // procedure a, number 2, turns into text.
        if (!taken.contains(key) || !markerPiece.contains(old)) {
            taken.insert(key);
            newNumber.insert(old, static_cast<int>(newNumber.size()));
            continue;
        }
        ClassTextPiece &piece = classText->pieces[markerPiece.value(old)];
        piece.text = procedureAsText(*code, piece.text);
        piece.procedure = -1;
        step = ReportStep{QStringLiteral("  The procedure ") + code->name
                          + QStringLiteral(" is defined more than once in the class ") + className
                          + QStringLiteral("; the later one stays in the class text.")};
    }
    // No procedure went back into the text, so the pieces keep their numbers.
    if (newNumber.size() == number)
        return;

    // Renumbered markers, neighbouring plain pieces joined.
    QList<ClassTextPiece> pieces;
    for (const ClassTextPiece &piece : std::as_const(classText->pieces)) {
        if (piece.procedure >= 0)
            pieces.append({piece.text, newNumber.value(piece.procedure)});
        else if (!pieces.isEmpty() && pieces.constLast().procedure < 0)
            pieces.last().text += piece.text;
        else
            pieces.append(piece);
    }
    classText->pieces = pieces;
}

} // namespace larkspan::importexport
