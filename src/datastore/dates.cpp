#include "dates.h"

#include <QRegularExpression>

#include <algorithm>

namespace larkspan::datastore {

namespace {

// How many digits a year may have: as the format writes it, or either.
enum class YearDigits { AsFormat, TwoOrFour };

// Two-digit years fall in the hundred years from 1930 to 2029.
int fullYear(int twoDigits)
{
    return twoDigits < 30 ? 2000 + twoDigits : 1900 + twoDigits;
}

std::optional<QDate> validDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Calls `field(letter, run)` for each run of a letter in a Qt date format and
// `literal(text)` for the text between them, quotes resolved.
template <class Field, class Literal>
void walkFormat(const QString &format, Field field, Literal literal)
{
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            qsizetype end = format.indexOf(u'\'', i + 1);
            if (end < 0)
                end = format.size();
            literal(end == i + 1 ? QStringLiteral("'") : format.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        if (c.isLetter())
            field(c, run);
        else
            literal(format.mid(i, run));
        i += run;
    }
}

// Reads text against a format made only of day, month and year numbers and
// separators. Day and month take one or two digits whatever the format
// shows, as people type them. Nothing when the format names months or days
// in words, or the text does not fit.
std::optional<QDate> parseNumeric(const QString &text, const QString &format, YearDigits yearDigits)
{
    QString pattern = QStringLiteral("^");
    QString order;
    bool numeric = true;
    walkFormat(
        format,
        [&](QChar letter, qsizetype run) {
            if ((letter == u'd' || letter == u'M') && run <= 2) {
                pattern += QStringLiteral("([0-9]{1,2})");
            } else if (letter == u'y' && (run == 2 || run == 4)) {
                pattern += yearDigits == YearDigits::TwoOrFour ? QStringLiteral("([0-9]{4}|[0-9]{2})")
                    : run == 4                                 ? QStringLiteral("([0-9]{4})")
                                                               : QStringLiteral("([0-9]{2})");
            } else {
                numeric = false;
            }
            order += letter;
        },
        [&](const QString &text) { pattern += QRegularExpression::escape(text); });
    if (!numeric || order.size() != 3 || !order.contains(u'd') || !order.contains(u'M') || !order.contains(u'y'))
        return std::nullopt;
    const auto match = QRegularExpression(pattern + u'$').match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString value = match.captured(i + 1);
        switch (order.at(i).unicode()) {
        case u'd': day = value.toInt(); break;
        case u'M': month = value.toInt(); break;
        default: year = value.size() == 2 ? fullYear(value.toInt()) : value.toInt(); break;
        }
    }
    return validDate(year, month, day);
}

// The locale's short format with a four-digit year.
QString fourDigitYearFormat(const QString &format)
{
    QString out;
    walkFormat(
        format,
        [&](QChar letter, qsizetype run) { out += letter == u'y' ? QStringLiteral("yyyy") : QString(run, letter); },
        [&](const QString &text) {
            // Letters in a literal must stay quoted to stay literal.
            const bool quote = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() || c == u'\''; });
            out += quote ? u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'' : text;
        });
    return out;
}

std::optional<QDate> parseLocaleShort(const QString &text, const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    if (auto date = parseNumeric(text, format, YearDigits::TwoOrFour))
        return date;
    // A format with month or day names: Qt reads the names in the locale's
    // language, with a four-digit year.
    const QDate date = locale.toDate(text, fourDigitYearFormat(format));
    if (date.isValid())
        return date;
    return std::nullopt;
}

} // namespace

std::optional<QDate> parseDate(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The user's own form first: in a day/month locale "03/05/2024" is 3 May.
    if (auto date = parseLocaleShort(trimmed, locale))
        return date;
    if (auto date = parseNumeric(trimmed, QStringLiteral("yyyy-M-d"), YearDigits::AsFormat))
        return date;
    return parseNumeric(trimmed, QStringLiteral("M/d/yy"), YearDigits::TwoOrFour);
}

QString formatShortDate(const QDate &date, const QLocale &locale)
{
    return locale.toString(date, fourDigitYearFormat(locale.dateFormat(QLocale::ShortFormat)));
}

} // namespace larkspan::datastore
