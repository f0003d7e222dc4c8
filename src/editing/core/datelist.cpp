/*
 * Splits the date box's text with a handed-in date test and formats the date of a handed-in clock;
 * neither function reads the locale or the real clock itself.
 */
#include "datelist.h"

#include "text/wordfilters.h"

namespace larkspan::editing {

bool splitDateList(const QString &text, QStringList &dates, const DateTest &isDate)
{
    if (text.isEmpty() || isDate(text)) {
        dates = QStringList{text};
        return true;
    }
    dates = text.split(u';');
    bool valid = true;
    for (QString &part : dates) {
        part = text::trimBlanks(part);
        // Each part is still trimmed after one has failed, so dates ends up holding every trimmed
        // part.
        if (valid && (part.isEmpty() || !isDate(part)))
            valid = false;
    }
    return valid;
}

QString todayDateText(const Clock &clock, const DateText &toText)
{
    return toText(clock().date());
}

} // namespace larkspan::editing
