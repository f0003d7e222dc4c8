// Authors, dates and separator lines taken from comment lines.
#include "importexport/core/commentnotes.h"

#include <QDate>
#include <QTest>

using namespace larkspan::importexport;

namespace {

// Expected results here come as triples of first, middle and last name, repeated for each person;
// an empty list stands for text in which no name was found.
QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *name : list)
        out << QString::fromUtf8(name);
    return out;
}

// Dates as the tests write them: month/day/year.
const DateTest IsDate = [](const QString &text) { return QDate::fromString(text, QStringLiteral("M/d/yyyy")).isValid(); };

} // namespace

// Each *_data slot fills a table whose rows run the slot of the same name once, so a failing row
// is named by its tag.
class tst_CommentNotes : public QObject
{
    Q_OBJECT

private slots:
    void splitPersonName_data();
    void splitPersonName();
    void getDateText_data();
    void getDateText();
    void separatorRunPosition_data();
    void separatorRunPosition();
    void createdModified_data();
    void createdModified();
    void authorLines_data();
    void authorLines();
    void labelLines();
};

// "John Smith" gives first John, no middle and last Smith, while the comma in "Smith, John Paul"
// puts the last name in front. In "J. R. R. Miller" the dots go only at the ends of parts, giving
// "J" and "R. R". Blanks around the text go too, and one word, a comma with nothing after it, or
// empty text give no name at all.
void tst_CommentNotes::splitPersonName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("name");

    QTest::newRow("first last") << QStringLiteral("John Smith") << names({"John", "", "Smith"});
    QTest::newRow("last, first middle") << QStringLiteral("Smith, John Paul") << names({"John", "Paul", "Smith"});
    QTest::newRow("initials") << QStringLiteral("J. R. R. Miller") << names({"J", "R. R", "Miller"});
    QTest::newRow("accented letters stay") << QStringLiteral(" Jos\u00e9 Garc\u00eda ")
                                           << names({"Jos\u00e9", "", "Garc\u00eda"});
    QTest::newRow("one word") << QStringLiteral("Prince") << names({});
    QTest::newRow("comma without first") << QStringLiteral("Smith,") << names({});
    QTest::newRow("tab between") << QStringLiteral("Ann\tLee") << names({"Ann", "", "Lee"});
    QTest::newRow("empty") << QString() << names({});
}

void tst_CommentNotes::splitPersonName()
{
    QFETCH(QString, text);
    QFETCH(QStringList, name);
    // The function takes bytes, so the text goes in as UTF-8; the accented row checks that
    // multibyte letters come back whole.
    QCOMPARE(larkspan::importexport::splitPersonName(text.toUtf8()), name);
}

// The "Date:" label is found in any case and after any words. The text after it is trimmed of
// blanks, and with no label, or nothing after it, the expected result is an empty byte array.
void tst_CommentNotes::getDateText_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("date");

    QTest::newRow("label") << QByteArray("' Date: 12/01/2000") << QByteArray("12/01/2000");
    QTest::newRow("any case") << QByteArray("'DATE:01/05/1999  ") << QByteArray("01/05/1999");
    QTest::newRow("word holding date before the label") << QByteArray("' Updated Date: 3/4/2021")
                                                       << QByteArray("3/4/2021");
    QTest::newRow("no label") << QByteArray("' Updated 3/4/2021") << QByteArray();
    QTest::newRow("label at the end") << QByteArray("' Date:") << QByteArray();
}

void tst_CommentNotes::getDateText()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, date);
    QCOMPARE(larkspan::importexport::getDateText(line).toByteArray(), date);
}

// A run of at least ten of one character is a separator when it starts within the line's first
// five characters, counted from 1: at 2 and at 5 it counts, at 6 it does not, and nine are too
// few.
void tst_CommentNotes::separatorRunPosition_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("separator");

    QTest::newRow("at 2") << QByteArray("'==========") << true;
    QTest::newRow("at 5") << QByteArray("'   ==========") << true;
    QTest::newRow("at 6") << QByteArray("'    ==========") << false;
    QTest::newRow("slashes and stars") << QByteArray("//**********") << true;
    QTest::newRow("nine only") << QByteArray("'=========") << false;
    QTest::newRow("late first run, early second") << QByteArray("'-----------  text !!!!!!!!!!") << true;
}

void tst_CommentNotes::separatorRunPosition()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, separator);
    QCOMPARE(hasSeparatorRun(line), separator);
}

// A name and date are picked only when the word follows the quote directly and is joined to the
// rest by "by" or a colon; name and date may stand on either side of the comma. A found date is
// kept with "; " after it.
void tst_CommentNotes::createdModified_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("authors");
    QTest::addColumn<QString>("dates");

    QTest::newRow("created by name, date") << QByteArray("'Created by John Smith, 12/01/2000")
                                           << names({"John", "", "Smith"}) << QStringLiteral("12/01/2000; ");
    QTest::newRow("modified: date, name") << QByteArray("'Modified: 12/01/2000, John Smith")
                                          << names({"John", "", "Smith"}) << QStringLiteral("12/01/2000; ");
    QTest::newRow("no separator") << QByteArray("'Created 12/01/2000") << names({}) << QString();
    QTest::newRow("blank before the word") << QByteArray("' Created by John Smith, 12/01/2000") << names({})
                                           << QString();
    QTest::newRow("no date") << QByteArray("'Created by John Smith, soon") << names({}) << QString();
}

void tst_CommentNotes::createdModified()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, authors);
    QFETCH(QString, dates);
    NotesBuilder notes(&IsDate);
    notes.addCommentLine(line);
    QCOMPARE(notes.authors(), authors);
    QCOMPARE(notes.dates(), dates);
    // Whatever was picked out, the line itself goes into the comment text with CRLF added.
    QCOMPARE(notes.comment(), line + "\r\n");
}

// Labels match in any case, with or without a blank after the colon, and a later author line
// replaces the authors found before it, while dates add up. In the last row the author rule takes
// the whole rest of the line: split at its comma, "Ann Lee" becomes the last name, "Date" the
// first and "1/2/2003" the middle, and no date is kept.
void tst_CommentNotes::authorLines_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QStringList>("authors");
    QTest::addColumn<QString>("dates");

    QTest::newRow("label") << QList<QByteArray>{"' Author: Jane Doe"} << names({"Jane", "", "Doe"}) << QString();
    QTest::newRow("no blank after colon") << QList<QByteArray>{"'Author:John Smith"}
                                          << names({"John", "", "Smith"}) << QString();
    QTest::newRow("last author line wins")
        << QList<QByteArray>{"' Author: Jane Doe", "' Programmer: Ann Lee"} << names({"Ann", "", "Lee"}) << QString();
    QTest::newRow("two authors") << QList<QByteArray>{"' Author: John Smith; Mary Ann Jones"}
                                 << names({"John", "", "Smith", "Mary", "Ann", "Jones"}) << QString();
    QTest::newRow("name-less piece skipped") << QList<QByteArray>{"' programer: Smith, John; Prince"}
                                             << names({"John", "", "Smith"}) << QString();
    QTest::newRow("dates add up") << QList<QByteArray>{"' Date: 1/2/2003", "' date: 4/5/2006"} << names({})
                                  << QStringLiteral("1/2/2003; 4/5/2006; ");
    QTest::newRow("author rule before date rule")
        << QList<QByteArray>{"' Author: Ann Lee, Date: 1/2/2003"} << names({"Date", "1/2/2003", "Ann Lee"})
        << QString();
}

void tst_CommentNotes::authorLines()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QStringList, authors);
    QFETCH(QString, dates);
    NotesBuilder notes(&IsDate);
    for (const QByteArray &line : lines)
        notes.addCommentLine(line);
    QCOMPARE(notes.authors(), authors);
    QCOMPARE(notes.dates(), dates);
}

// Both numbers must fit the line: changing either one makes "' Class Comment" no label, and the
// same words in another order are no label either.
void tst_CommentNotes::labelLines()
{
    QVERIFY(isLabelLine("' Class Comment", 0, 1));
    QVERIFY(isLabelLine("' page comment", 1, 2));
    QVERIFY(!isLabelLine("' Class Comment", 1, 1));
    QVERIFY(!isLabelLine("' Class Comment", 0, 2));
    QVERIFY(!isLabelLine("' Comment of the class", 0, 1));
}

// No widget is used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_CommentNotes)
#include "tst_commentnotes.moc"
