#pragma once

// Helpers of the parser tests: the steps of one kind in a plan.

#include "importexport/core/importplan.h"

#include <QList>

namespace plantest {

template <class Step>
QList<Step> stepsOf(const larkspan::importexport::ImportPlan &plan)
{
    QList<Step> steps;
    for (const larkspan::importexport::PlanStep &step : plan.steps) {
        if (const auto *s = std::get_if<Step>(&step))
            steps << *s;
    }
    return steps;
}

} // namespace plantest
