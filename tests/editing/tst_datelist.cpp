// The date list of the item editors: one text of dates separated by ";",
// checked with the data store's date test, and today's date of a new record.
#include "editing/core/datelist.h"
#include "datastore/dates.h"

#include <QTest>

using namespace larkspan::editing;

class tst_DateList : public QObject
{
    Q_OBJECT

private slots:
    void splitDateList_data();
    void splitDateList();
    void todayDateText_data();
    void todayDateText();
};

// Each row gives the text, whether splitDateList accepts it, and the parts it must leave behind. A
// lone part keeps its blanks, while parts of a ";" list come back trimmed.
void tst_DateList::splitDateList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("dates");
    // Empty text is accepted, yet it still yields one part: a single null string, not an empty
    // list.
    QTest::newRow("empty: no dates") << QString() << true << QStringList{QString()};
    QTest::newRow("one date") << u"3/4/2001"_qs << true << QStringList{u"3/4/2001"_qs};
    QTest::newRow("one date with blanks kept whole") << u" 3/4/2001 "_qs << true << QStringList{u" 3/4/2001 "_qs};
    QTest::newRow("two dates trimmed") << u"3/4/2001 ; 5/6/2002"_qs << true
                                       << QStringList{u"3/4/2001"_qs, u"5/6/2002"_qs};
    QTest::newRow("ISO and short forms") << u"2001-03-04;3/5/2024"_qs << true
                                         << QStringList{u"2001-03-04"_qs, u"3/5/2024"_qs};
    // A trailing ";" leaves an empty last part, and that empty part fails the date test, so the
    // whole text is refused.
    QTest::newRow("trailing separator") << u"3/4/2001;"_qs << false << QStringList{u"3/4/2001"_qs, QString()};
    QTest::newRow("empty part between") << u"3/4/2001;;5/6/2002"_qs << false
                                        << QStringList{u"3/4/2001"_qs, QString(), u"5/6/2002"_qs};
    QTest::newRow("a word") << u"3/4/2001; someday"_qs << false << QStringList{u"3/4/2001"_qs, u"someday"_qs};
    QTest::newRow("no date at all") << u"soon"_qs << false << QStringList{u"soon"_qs};
    // Only ";" splits, so "3/4/2001, 5/6/2002" stays one part, and the date parse rejects that
    // part.
    QTest::newRow("a comma is no separator") << u"3/4/2001, 5/6/2002"_qs << false
                                             << QStringList{u"3/4/2001, 5/6/2002"_qs};
}

void tst_DateList::splitDateList()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QStringList, dates);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // splitDateList gets its date test from the caller; here the data store's US-English parse
    // decides what counts as a date.
    const DateTest isDate = [&us](const QString &t) { return larkspan::datastore::parseDate(t, us).has_value(); };
    // The list starts with a stray entry, so the comparison below proves splitDateList replaces
    // the list rather than appending to it.
    QStringList parts{u"left over"_qs};
    QCOMPARE(::splitDateList(text, parts, isDate), accepted);
    QCOMPARE(parts, dates);
}

void tst_DateList::todayDateText_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("afternoon: the date alone") << QTime(14, 5) << u"M/d/yyyy"_qs << u"12/14/2026"_qs;
    // At exactly 0:00 the text is still only the date of that day, as it is at 14:05.
    QTest::newRow("exactly midnight") << QTime(0, 0) << u"M/d/yyyy"_qs << u"12/14/2026"_qs;
    QTest::newRow("a short form with blanks stays whole") << QTime(9, 0) << u"d. M. yyyy"_qs << u"14. 12. 2026"_qs;
}

void tst_DateList::todayDateText()
{
    QFETCH(QTime, time);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // A fixed day makes the expected text fixed, 12/14/2026 for "M/d/yyyy"; only the time of day
    // varies between rows.
    const QDateTime now(QDate(2026, 12, 14), time);
    // todayDateText takes both the clock and the formatter from its caller, so the test injects a
    // fixed now and a C-locale format.
    const QString text = ::todayDateText([&now] { return now; },
                                         [&format](const QDate &d) { return QLocale::c().toString(d, format); });
    QCOMPARE(text, expected);
    // The editors show it through the data store's short form, which reads back as the same day.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QString shown = ::todayDateText([&now] { return now; },
                                          [&us](const QDate &d) { return larkspan::datastore::formatShortDate(d, us); });
    // Round trip: the short form produced for the US locale must parse back to the same QDate.
    QCOMPARE(larkspan::datastore::parseDate(shown, us), now.date());
}

QTEST_GUILESS_MAIN(tst_DateList)
#include "tst_datelist.moc"
