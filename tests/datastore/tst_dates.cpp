// Reading a typed or imported date: the user's short form, ISO and
// month/day/year; and showing a date so that it reads back as the same day.
#include "datastore/dates.h"

#include <QTest>

using namespace larkspan::datastore;

// Covers parsing of typed and imported dates in several locales, and showing a date in a form that
// parses back to the same day.
class tst_Dates : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void shownDateReadsBack_data();
    void shownDateReadsBack();
    void shownFormKeepsLocaleDigits();
};

void tst_Dates::parse_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");   // invalid: no date

    // The user's short form, as the locale writes it and as people type it.
    QTest::newRow("en_US short") << "en_US" << "3/5/24" << QDate(2024, 3, 5);
    QTest::newRow("en_US four-digit year") << "en_US" << "3/5/2024" << QDate(2024, 3, 5);
    QTest::newRow("en_US leading zeros") << "en_US" << "03/05/2024" << QDate(2024, 3, 5);
    QTest::newRow("de_DE short") << "de_DE" << "05.03.24" << QDate(2024, 3, 5);
    QTest::newRow("de_DE no leading zeros") << "de_DE" << "5.3.2024" << QDate(2024, 3, 5);
    // In en_GB the day comes first, so 05/03 is the fifth day of the third month.
    QTest::newRow("en_GB day first") << "en_GB" << "05/03/2024" << QDate(2024, 3, 5);
    QTest::newRow("en_GB two-digit year") << "en_GB" << "5/3/24" << QDate(2024, 3, 5);
    QTest::newRow("ja_JP year first") << "ja_JP" << "2024/03/05" << QDate(2024, 3, 5);
    QTest::newRow("C month name") << "C" << "5 Mar 2024" << QDate(2024, 3, 5);
    // Two-digit years fall in 1930..2029.
    QTest::newRow("yy 29") << "en_US" << "1/1/29" << QDate(2029, 1, 1);
    // Two-digit years use a window: 29 reads as 2029 and 30 as 1930.
    QTest::newRow("yy 30") << "en_US" << "1/1/30" << QDate(1930, 1, 1);
    // 00 reads as 2000, a leap year, so the twenty-ninth of the second month is a valid day.
    QTest::newRow("yy 00") << "de_DE" << "29.2.00" << QDate(2000, 2, 29);
    // ISO in any locale.
    QTest::newRow("ISO in de_DE") << "de_DE" << "2024-03-05" << QDate(2024, 3, 5);
    QTest::newRow("ISO one digit") << "en_GB" << "2024-3-5" << QDate(2024, 3, 5);
    // Month/day/year where the locale reads day first but cannot take it.
    QTest::newRow("m/d/y in en_GB") << "en_GB" << "12/25/2024" << QDate(2024, 12, 25);
    // Slashes are not de_DE's separator, so the text is read month first, as 3/5 in en_US.
    QTest::newRow("m/d/y in de_DE") << "de_DE" << "3/5/2024" << QDate(2024, 3, 5);
    // Month first with a two-digit year: 99 reads as 1999 and 12/31 is the last day of the year.
    QTest::newRow("m/d/yy in de_DE") << "de_DE" << "12/31/99" << QDate(1999, 12, 31);
    // Imported date lists leave a blank after each ";".
    QTest::newRow("blanks around") << "en_US" << " 3/5/2024 " << QDate(2024, 3, 5);

    // Rubbish.
    QTest::newRow("empty") << "en_US" << "" << QDate();
    QTest::newRow("blank") << "en_US" << "   " << QDate();
    QTest::newRow("word") << "en_US" << "yesterday" << QDate();
    // A day that does not exist is refused rather than rolled over into the next month.
    QTest::newRow("no such day") << "en_US" << "2/30/2024" << QDate();
    // 2023 is not a leap year, so the twenty-ninth of the second month does not exist.
    QTest::newRow("ISO no such day") << "en_US" << "2023-02-29" << QDate();
    // In en_US the first number is the month; 13 is refused without trying day first.
    QTest::newRow("month 13") << "en_US" << "13/1/2024" << QDate();
    QTest::newRow("trailing text") << "en_US" << "2024-03-05x" << QDate();
    QTest::newRow("time of day") << "en_US" << "2024-03-05 10:00" << QDate();
    QTest::newRow("no year") << "en_US" << "3/5" << QDate();
    QTest::newRow("three-digit year") << "en_US" << "3/5/202" << QDate();
    // Dots are not en_US's separator, and no fallback accepts them.
    QTest::newRow("dots in en_US") << "en_US" << "5.3.2024" << QDate();
    // Digits without separators are not read as a compact ISO date.
    QTest::newRow("number") << "en_US" << "20240305" << QDate();
    // The ISO form needs a four-digit year.
    QTest::newRow("ISO two-digit year") << "en_US" << "24-3-5" << QDate();
    // Digits from another script are refused even though their values would make a date.
    QTest::newRow("other digits") << "en_US" << u"\u0663/\u0665/\u0662\u0660\u0662\u0664"_qs << QDate();
}

void tst_Dates::parse()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    // parseDate returns an empty optional for text it refuses.
    const auto date = parseDate(text, QLocale(locale));
    if (!expected.isValid()) {
        // On failure the message shows the date that was wrongly read, in ISO form.
        QVERIFY2(!date, qPrintable(date ? date->toString(Qt::ISODate) : QString()));
        return;
    }
    QVERIFY(date.has_value());
    QCOMPARE(*date, expected);
}

void tst_Dates::shownDateReadsBack_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("date");
    for (const char *locale : {"en_US", "de_DE", "en_GB", "ja_JP", "fr_FR", "C"}) {
        // 1925 is the case a two-digit year would move into the next century.
        for (const QDate &date : {QDate(1925, 1, 1), QDate(2024, 12, 31), QDate(2029, 2, 28)})
            QTest::addRow("%s %s", locale, qPrintable(date.toString(Qt::ISODate))) << QString::fromLatin1(locale) << date;
    }
}

void tst_Dates::shownDateReadsBack()
{
    QFETCH(QString, locale);
    QFETCH(QDate, date);
    const QLocale l(locale);
    // What formatShortDate shows must parse back in the same locale; 1925 would read as 2025 if
    // the year were cut to two digits.
    const QString shown = formatShortDate(date, l);
    const auto read = parseDate(shown, l);
    QVERIFY2(read.has_value(), qPrintable(shown));
    QCOMPARE(*read, date);
}

void tst_Dates::shownFormKeepsLocaleDigits()
{
    // en_US drops leading zeros and keeps four year digits, while de_DE and en_GB pad day and
    // month to two digits.
    QCOMPARE(formatShortDate(QDate(2024, 3, 5), QLocale(u"en_US"_qs)), u"3/5/2024"_qs);
    QCOMPARE(formatShortDate(QDate(2024, 3, 5), QLocale(u"de_DE"_qs)), u"05.03.2024"_qs);
    QCOMPARE(formatShortDate(QDate(2024, 3, 5), QLocale(u"en_GB"_qs)), u"05/03/2024"_qs);
}

QTEST_GUILESS_MAIN(tst_Dates)
#include "tst_dates.moc"
