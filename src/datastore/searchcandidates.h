#pragma once

#include "search.h"

#include <QString>

#include <optional>

namespace larkspan::datastore {

// The trigram filter in front of the code search: the procedures a
// condition may find, as the indexes of code and declarations tell them.
struct CandidateSelect
{
    QString sql;   // a SELECT of codeIDs; a compound one when `compound`
    Params values;
    bool compound = false;
    bool codeIndex = false;   // one query of the code index: sql is the code index's rowids
};

// The procedures the filter narrows the condition to; nothing when it does not.
std::optional<CandidateSelect> candidatesOf(const SqlCondition &condition, TextFilter filter, UnseenRows unseen,
                                            const Slice *slice = nullptr);

} // namespace larkspan::datastore
