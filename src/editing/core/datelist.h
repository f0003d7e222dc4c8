#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace larkspan::editing {

// The date box of the item editors holds one text: dates separated by ";".
// What counts as a date and what "now" is are handed in, so the rules can
// be tested without the user's locale or the real clock (the editors pass
// the data store's parseDate and the system clock).

// True when the text is one date.
using DateTest = std::function<bool(const QString &text)>;
// The current date and time.
using Clock = std::function<QDateTime()>;
// A date as the date box shows it.
using DateText = std::function<QString(const QDate &)>;

// True when the text is an acceptable date list. An empty text (no dates)
// and a text that is one date as a whole give a one-element list holding the
// text unchanged. Otherwise the text is split at every ";" and each part,
// trimmed of blanks, goes into dates; the result is false as soon as a part
// is no date, and an empty part (as in "3/4/2001;") is none.
bool splitDateList(const QString &text, QStringList &dates, const DateTest &isDate);

// Today's date for the date box of a new record: the clock's date alone,
// as the box shows dates. (Cutting a date-and-time text at its first blank
// would also cut a date whose short form holds blanks, as "14. 12. 2026".)
QString todayDateText(const Clock &clock, const DateText &toText);

} // namespace larkspan::editing
