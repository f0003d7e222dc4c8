#pragma once

#include <QDate>

namespace larkspan::search {

// The range of the date search: the dates last picked in the calendar,
// kept for the rest of the run. Null until the first pick.
struct SearchDates
{
    QDate from;
    QDate to;
};

} // namespace larkspan::search
