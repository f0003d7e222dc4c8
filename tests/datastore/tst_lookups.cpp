// Single answers about the library: identifiers by name, names, paths and
// languages by identifier, read from a small library built here.
#include "datastore/lookups.h"
#include "templibrary.h"

#include <QTest>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

// Names of exactly 255 characters, the length to which the look-ups below cut longer names.
const QString LongAppName = QString(255, u'A');
const QString LongClassName = QString(255, u'C');
const QString LongCodeName = QString(255, u'B');

// Adds applications 2 to 4, classes 2 to 10 and procedures 1 to 4 on top of the rows a new library
// already holds: application 1 and class 1 are used below without being added here. The names
// carry apostrophes, non-ASCII letters and the 255-character length. The paths use slashes,
// backslashes or both, or are NULL.
void buildFixture(TempLibrary &t)
{
    t.exec(u"INSERT INTO tblApplication (appID, appName, appPath) VALUES "
           "(2, 'O''Brien Tools', 'C:\\Apps\\obrien'), (3, 'école', '/home/me/école'), (4, ?1, NULL)"_qs,
           {LongAppName});
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID, classPathInApp) VALUES "
           "(2, 'Report''s', 2, 1, 'src\\forms\\report.frm'), "
           "(3, 'Ünïcode', 3, 6, 'pages/index.asp'), "
           "(4, 'NoPath', 2, 4, NULL), "
           "(5, 'plain', 2, 4, 'main.cpp'), "
           "(6, 'mixed', 2, 4, 'a/b\\c.txt'), "
           "(7, 'mixed2', 2, 4, 'a\\b/d.txt'), "
           "(8, 'folder', 2, 4, 'src\\'), "
           "(9, ?1, 2, 1, 'x.cls'), "
           "(10, 'inLong', 4, 1, NULL)"_qs,
           {LongClassName});
    // keywordID is 7 for procedure 1, 0 for procedure 3 and NULL for procedures 2 and 4;
    // keywordIDNullIsZero reads these.
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, classID, keywordID) VALUES "
           "(1, 'Don''t', '', 2, 7), (2, 'vbScriptSub', '', 3, NULL), (3, 'Größe', '', 2, 0), (4, ?1, '', 2, NULL)"_qs,
           {LongCodeName});
    // A VBScript procedure inside an ASP page class.
    t.exec(u"INSERT INTO tblCode_Link_Language (codeID, languageID) VALUES (2, 8)"_qs);
}

} // namespace

class tst_Lookups : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void appIDByName_data();
    void appIDByName();
    void byIdentifier();
    void classFileName_data();
    void classFileName();
    void classIDByNamePath_data();
    void classIDByNamePath();
    void classIDByNamePathCutsCallersName();
    void classIDByAppClassName_data();
    void classIDByAppClassName();
    void codeIDByName_data();
    void codeIDByName();
    void codeIDByNameCutsCallersName();
    void keywordIDNullIsZero();
    void languages();
    void appAndClassOfProcedure();
    void missingSavedQuery();

private:
    // A fresh library for each test function, made in init and dropped in cleanup.
    std::unique_ptr<TempLibrary> m_t;
};

void tst_Lookups::init()
{
    m_t = std::make_unique<TempLibrary>();
    QVERIFY(m_t->ok());
    buildFixture(*m_t);
}

void tst_Lookups::cleanup()
{
    // Every test except missingSavedQuery must end without a message box; on failure the shown
    // texts are listed.
    if (m_t && QTest::currentTestFunction() != QByteArray("missingSavedQuery"))
        QVERIFY2(m_t->messages.shown.isEmpty(), qPrintable(m_t->messages.shownTexts().join(u'\n')));
    m_t.reset();
}

void tst_Lookups::appIDByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("appID");

    QTest::newRow("apostrophe") << u"O'Brien Tools"_qs << 2;
    QTest::newRow("apostrophe, other case") << u"o'BRIEN tools"_qs << 2;
    // The name is matched as given: a doubled apostrophe is not read as one, so it finds nothing.
    QTest::newRow("doubled apostrophe is another name") << u"O''Brien Tools"_qs << 0;
    QTest::newRow("non-ASCII upper case") << u"ÉCOLE"_qs << 3;
    // Case folding keeps accents, so "ecole" does not find "école".
    QTest::newRow("unaccented is another name") << u"ecole"_qs << 0;
    QTest::newRow("unknown") << u"Nowhere"_qs << 0;
    QTest::newRow("255 characters") << LongAppName << 4;
    // Names longer than 255 characters are cut to their first 255 before the look-up. Here 300
    // lower-case a's become 255, which match application 4's 255 A's in any case. The
    // 254-character row shows that the whole name must match, not a prefix.
    QTest::newRow("300 characters look up the first 255") << QString(300, u'a') << 4;
    QTest::newRow("254 characters") << QString(254, u'A') << 0;
}

void tst_Lookups::appIDByName()
{
    QFETCH(QString, name);
    QFETCH(int, appID);
    const QString before = name;
    QCOMPARE(getAppIDByName(m_t->lib(), name), appID);
    // getAppIDByName leaves the caller's string as it was, even at 300 characters.
    // getClassIDByNamePath and getCodeIDByName below do cut it.
    QCOMPARE(name, before);
}

void tst_Lookups::byIdentifier()
{
    // Paths match regardless of case, É included. A parent folder of a stored path matches
    // nothing.
    QCOMPARE(getAppNameByPath(m_t->lib(), u"c:\\apps\\OBRIEN"_qs), u"O'Brien Tools"_qs);
    QCOMPARE(getAppNameByPath(m_t->lib(), u"/home/me/ÉCOLE"_qs), u"école"_qs);
    QCOMPARE(getAppNameByPath(m_t->lib(), u"C:\\Apps"_qs), QString());
    QCOMPARE(getAppNameByID(m_t->lib(), 2), u"O'Brien Tools"_qs);
    QCOMPARE(getAppNameByID(m_t->lib(), 99), QString());
    QCOMPARE(getAppPathByID(m_t->lib(), 3), u"/home/me/école"_qs);
    // Application 4 has a NULL path, which reads as a null QString.
    QCOMPARE(getAppPathByID(m_t->lib(), 4), QString());
    QCOMPARE(getAppIDByClassID(m_t->lib(), 3), 3);
    // Class 1 belongs to application 1; both rows come with the new library.
    QCOMPARE(getAppIDByClassID(m_t->lib(), 1), 1);
    QCOMPARE(getAppIDByClassID(m_t->lib(), 99), 0);
    QCOMPARE(getClassNameByID(m_t->lib(), 2), u"Report's"_qs);
    QCOMPARE(getClassPathByID(m_t->lib(), 2), u"src\\forms\\report.frm"_qs);
    QCOMPARE(getClassPathByID(m_t->lib(), 4), QString());
    QCOMPARE(getCodeNameByID(m_t->lib(), 1), u"Don't"_qs);
    QCOMPARE(getCodeNameByID(m_t->lib(), 99), QString());
}

void tst_Lookups::classFileName_data()
{
    QTest::addColumn<int>("classID");
    QTest::addColumn<QString>("fileName");

    // The file name is the text after the last slash or backslash, whichever comes later. A path
    // that ends in a separator, a NULL path and an unknown class all give an empty result.
    QTest::newRow("backslash path") << 2 << u"report.frm"_qs;
    QTest::newRow("slash path") << 3 << u"index.asp"_qs;
    QTest::newRow("no path") << 4 << QString();
    QTest::newRow("bare file name") << 5 << u"main.cpp"_qs;
    QTest::newRow("backslash last") << 6 << u"c.txt"_qs;
    QTest::newRow("slash last") << 7 << u"d.txt"_qs;
    QTest::newRow("folder only") << 8 << QString();
    QTest::newRow("no such class") << 99 << QString();
}

void tst_Lookups::classFileName()
{
    QFETCH(int, classID);
    QFETCH(QString, fileName);
    QCOMPARE(getClassFileNameByID(m_t->lib(), classID), fileName);
}

void tst_Lookups::classIDByNamePath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("appID");
    QTest::addColumn<int>("classID");

    QTest::newRow("apostrophe, other case") << u"REPORT'S"_qs << u"src\\forms\\report.frm"_qs << 2 << 2;
    QTest::newRow("other path") << u"Report's"_qs << u"src\\report.frm"_qs << 2 << 0;
    QTest::newRow("other application") << u"Report's"_qs << u"src\\forms\\report.frm"_qs << 3 << 0;
    QTest::newRow("non-ASCII") << u"üNÏCODE"_qs << u"pages/index.asp"_qs << 3 << 3;
    // An empty path and a null QString both match a class whose stored path is NULL. Any other
    // path does not.
    QTest::newRow("no path is the empty path") << u"NoPath"_qs << u""_qs << 2 << 4;
    QTest::newRow("no path, null text") << u"NoPath"_qs << QString() << 2 << 4;
    QTest::newRow("a path where none is stored") << u"NoPath"_qs << u"x"_qs << 2 << 0;
}

void tst_Lookups::classIDByNamePath()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(int, appID);
    QFETCH(int, classID);
    QCOMPARE(getClassIDByNamePath(m_t->lib(), name, path, appID), classID);
}

void tst_Lookups::classIDByNamePathCutsCallersName()
{
    // 255 + 45 = 300 characters. The look-up cuts the caller's own string to 255, and the cut name
    // matches class 9. A short name is left as it was.
    QString name = LongClassName + QString(45, u'Z');
    QCOMPARE(getClassIDByNamePath(m_t->lib(), name, u"x.cls"_qs, 2), 9);
    QCOMPARE(name, LongClassName);

    QString shortName = u"Report's"_qs;
    QCOMPARE(getClassIDByNamePath(m_t->lib(), shortName, u"src\\forms\\report.frm"_qs, 2), 2);
    QCOMPARE(shortName, u"Report's"_qs);
}

void tst_Lookups::classIDByAppClassName_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<int>("classID");

    QTest::newRow("apostrophes in both") << u"report's"_qs << u"O'BRIEN TOOLS"_qs << 2;
    QTest::newRow("non-ASCII in both") << u"ÜNÏCODE"_qs << u"ÉCOLE"_qs << 3;
    QTest::newRow("class of another application") << u"Report's"_qs << u"école"_qs << 0;
    QTest::newRow("names swapped") << u"O'Brien Tools"_qs << u"Report's"_qs << 0;
    // Both names are cut to 255 characters before matching, so the appended "tail" is ignored. The
    // caller's strings stay unchanged, as the test checks.
    QTest::newRow("long application name cut") << u"inLong"_qs << LongAppName + u"tail"_qs << 10;
    QTest::newRow("long class name cut") << LongClassName + u"tail"_qs << u"O'Brien Tools"_qs << 9;
}

void tst_Lookups::classIDByAppClassName()
{
    QFETCH(QString, className);
    QFETCH(QString, appName);
    QFETCH(int, classID);
    const QString classBefore = className;
    const QString appBefore = appName;
    QCOMPARE(getClassIDByAppClassName(m_t->lib(), className, appName), classID);
    QCOMPARE(className, classBefore);
    QCOMPARE(appName, appBefore);
}

void tst_Lookups::codeIDByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("classID");
    QTest::addColumn<int>("codeID");

    QTest::newRow("apostrophe, other case") << u"DON'T"_qs << 2 << 1;
    QTest::newRow("non-ASCII, other case") << u"gRÖßE"_qs << 2 << 3;
    QTest::newRow("in another class") << u"Don't"_qs << 3 << 0;
    QTest::newRow("doubled apostrophe is another name") << u"Don''t"_qs << 2 << 0;
}

void tst_Lookups::codeIDByName()
{
    QFETCH(QString, name);
    QFETCH(int, classID);
    QFETCH(int, codeID);
    QCOMPARE(getCodeIDByName(m_t->lib(), name, classID), codeID);
}

void tst_Lookups::codeIDByNameCutsCallersName()
{
    QString name = LongCodeName + QString(45, u'B');
    // 255 + 45 = 300 characters, 45 of which the call will cut.
    QCOMPARE(name.size(), 300);
    QCOMPARE(getCodeIDByName(m_t->lib(), name, 2), 4);
    QCOMPARE(name, LongCodeName);

    // A character outside the Basic Multilingual Plane counts once and is
    // never split: the cut keeps 255 whole characters.
    const QString face = u"\U0001F600"_qs;
    QString wide;
    for (int i = 0; i < 256; ++i)
        wide += face;
    // 256 characters of two UTF-16 units each (512 units) are cut to 255 whole characters (510
    // units), so no half character is left at the end. The cut name matches no procedure, which
    // gives 0.
    QCOMPARE(getCodeIDByName(m_t->lib(), wide, 2), 0);
    QCOMPARE(wide.size(), 510);
    QVERIFY(wide.endsWith(face));
}

void tst_Lookups::keywordIDNullIsZero()
{
    // A NULL keywordID and an unknown procedure both read as 0.
    QCOMPARE(getKeywordIDByCodeID(m_t->lib(), 1), 7);
    QCOMPARE(getKeywordIDByCodeID(m_t->lib(), 2), 0);
    QCOMPARE(getKeywordIDByCodeID(m_t->lib(), 99), 0);
}

void tst_Lookups::languages()
{
    // Language names match regardless of case.
    QCOMPARE(getLanguageID(m_t->lib(), u"vbscript"_qs), 8);
    QCOMPARE(getLanguageID(m_t->lib(), u"asp"_qs), 6);
    QCOMPARE(getLanguageID(m_t->lib(), u"Klingon"_qs), 0);

    // A name longer than 50 characters still finds its own row.
    const QString longName = QString(60, u'L');
    m_t->exec(u"INSERT INTO tblLanguage (languageID, language, Status) VALUES (16, ?1, 1)"_qs, {longName});
    QCOMPARE(getLanguageID(m_t->lib(), longName), 16);

    // Class 3 is an ASP page, so its language is 6 and its name "ASP".
    QCOMPARE(getLanguageIDByClassID(m_t->lib(), 3), 6);
    QCOMPARE(getLanguageByClassID(m_t->lib(), 3), u"ASP"_qs);
    // The procedure's marker language is its class's; its own is the script's.
    QCOMPARE(getLanguageIDByCodeID(m_t->lib(), 2), 6);
    QCOMPARE(getLanguageByCodeID(m_t->lib(), 2), u"VBScript"_qs);
    // Procedure 1 has no row in tblCode_Link_Language, so it has no language of its own and gets
    // an empty name.
    QCOMPARE(getLanguageByCodeID(m_t->lib(), 1), QString());
    QCOMPARE(getLanguageIDByCodeID(m_t->lib(), 99), 0);
}

void tst_Lookups::appAndClassOfProcedure()
{
    // Returns a result set with a procedure's application and class: procedure 2 is in class 3 of
    // application 3. An unknown procedure gives an empty set, not a null one.
    const auto rs = openAppIDClassIDByCode(m_t->lib(), 2);
    QVERIFY(rs);
    QCOMPARE(rs->rowCount(), 1);
    QCOMPARE(rs->integer(0, u"appID"), 3);
    QCOMPARE(rs->integer(0, u"classID"), 3);

    const auto none = openAppIDClassIDByCode(m_t->lib(), 99);
    QVERIFY(none);
    QCOMPARE(none->rowCount(), 0);
}

void tst_Lookups::missingSavedQuery()
{
    // Reads the five digits that follow "BVQ Error Code: " (16 characters) in the last message, or
    // 0 when that text is not there.
    auto codeShown = [this] {
        const QString text = m_t->messages.last().text;
        const int at = text.indexOf(u"BVQ Error Code: "_qs);
        return at < 0 ? 0 : text.mid(at + 16, 5).toInt();
    };

    // A scalar look-up's query runs inside the reader, which reports.
    m_t->exec(u"DELETE FROM tblSavedQuery WHERE queryName = 'qryAppIDUsingAppName'"_qs);
    // With its saved query deleted, getAppIDByName returns 0 and shows one error. Other look-ups
    // whose queries remain still answer.
    QCOMPARE(getAppIDByName(m_t->lib(), u"O'Brien Tools"_qs), 0);
    QCOMPARE(m_t->messages.shown.size(), 1);
    QCOMPARE(codeShown(), 10823);
    QCOMPARE(getAppNameByID(m_t->lib(), 2), u"O'Brien Tools"_qs);

    m_t->exec(u"DELETE FROM tblSavedQuery WHERE queryName = 'qryClassPathInAppByClassID'"_qs);
    QCOMPARE(getClassFileNameByID(m_t->lib(), 2), QString());
    QCOMPARE(m_t->messages.shown.size(), 2);
    QCOMPARE(codeShown(), 10827);

    m_t->exec(u"DELETE FROM tblSavedQuery WHERE queryName = 'qryAppIDClassIDRSByCodeID'"_qs);
    QVERIFY(!openAppIDClassIDByCode(m_t->lib(), 2));
    QCOMPARE(m_t->messages.shown.size(), 3);
    QCOMPARE(codeShown(), 10838);

    QString name = u"Don't"_qs;
    // getCodeIDByName is not touched by the three deletions: it answers and adds no message.
    QCOMPARE(getCodeIDByName(m_t->lib(), name, 2), 1);
    QCOMPARE(m_t->messages.shown.size(), 3);
}

QTEST_GUILESS_MAIN(tst_Lookups)
#include "tst_lookups.moc"
