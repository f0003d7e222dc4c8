#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

namespace larkspan::datastore {

// A date as the user types it or an imported file writes it: the locale's
// short form (day and month with or without leading zeros, two- or four-digit
// year), ISO "2024-03-05", or month/day/year "3/5/2024". Blanks around the
// text are allowed. A two-digit year means 1930 to 2029. Anything else,
// including a time of day, is no date.
std::optional<QDate> parseDate(const QString &text, const QLocale &locale = QLocale());

// The locale's short form with a four-digit year, so that a shown date reads
// back through parseDate as the same day whatever its century.
QString formatShortDate(const QDate &date, const QLocale &locale = QLocale());

} // namespace larkspan::datastore
