/*
 * Writes an import plan as one line-based text, step by step in plan order, so a test can compare
 * a whole plan with one expected string. Each step kind has its own heading line, and empty notes
 * are left out. shown marks every CR LF with a bar, so line ends can be seen in the text.
 */
#pragma once

// The plan of a parser written as text, for tests that compare whole plans.

#include "importexport/core/importplan.h"

#include <QString>

namespace importtest {

inline QString shown(QString text)
{
    // For example, "a\r\nb" becomes "a|\nb"; a lone LF or CR stays as it is.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("|\n"));
}

inline QString planText(const larkspan::importexport::ImportPlan &plan)
{
    using namespace larkspan::importexport;
    QString out;
    // A step of any kind other than the four tested below adds nothing to the text.
    for (const PlanStep &step : plan.steps) {
        if (const auto *cls = std::get_if<ClassStep>(&step)) {
            out += QStringLiteral("CLASS ") + cls->name + u'\n';
            if (!cls->notes.comment.isEmpty())
                out += QStringLiteral("COMMENT\n") + shown(cls->notes.comment) + u'\n';
            if (!cls->notes.dates.isEmpty())
                out += QStringLiteral("DATES ") + cls->notes.dates + u'\n';
            if (!cls->notes.authors.isEmpty())
                out += QStringLiteral("AUTHORS ") + cls->notes.authors.join(u',') + u'\n';
            // The declaration text is always written, even when it is empty, so a class step
            // always takes at least three lines.
            out += QStringLiteral("TEXT\n") + shown(cls->declarationText) + u'\n';
        } else if (const auto *code = std::get_if<ProcedureStep>(&step)) {
            out += QStringLiteral("PROCEDURE ") + code->name + u'\n';
            if (!code->notes.comment.isEmpty())
                out += QStringLiteral("COMMENT\n") + shown(code->notes.comment) + u'\n';
            if (!code->notes.dates.isEmpty())
                out += QStringLiteral("DATES ") + code->notes.dates + u'\n';
            out += QStringLiteral("CODE\n") + shown(code->code) + u'\n';
        } else if (const auto *text = std::get_if<ClassTextStep>(&step)) {
            out += QStringLiteral("REST\n");
            // A piece that belongs to a procedure is prefixed with that procedure's number in
            // brackets, as "[0]"; a negative number means text outside any procedure, which gets
            // no prefix.
            for (const ClassTextPiece &piece : text->pieces)
                out += (piece.procedure >= 0 ? QStringLiteral("[%1]").arg(piece.procedure) : QString()) + shown(piece.text);
            out += u'\n';
        } else if (const auto *report = std::get_if<ReportStep>(&step)) {
            out += QStringLiteral("REPORT ") + report->line + u'\n';
        }
    }
    return out;
}

} // namespace importtest
