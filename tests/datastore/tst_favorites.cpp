// The favorites list: class and procedure favorites side by side, each added
// once, removed one at a time, and no favorite for an item that is not there.
#include "datastore/favorites.h"
#include "templibrary.h"

#include <QTest>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

// Application 2 with class 5 holding procedures 10 and 11; procedure 12
// waits in "Class/Module Undefined".
void buildFixture(TempLibrary &t)
{
    // Application 2 and class 5 are new; class 1 and its application 1 are expected to exist in a
    // fresh library already.
    t.exec(u"INSERT INTO tblApplication (appID, appName) VALUES (2, 'Tools')"_qs);
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID) VALUES (5, 'Strings', 2, 1)"_qs);
    // Procedure 12 goes into class 1, the undefined class named in the comment above.
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, classID) VALUES "
           "(10, 'trimAll', '', 5), (11, 'padLeft', '', 5), (12, 'loose', '', 1)"_qs);
}

// Each favorite row as "appID/classID/codeID", codeID "null" for a class.
QStringList favorites(TempLibrary &t)
{
    // A class favorite has no codeID, shown here as null; since SQLite sorts NULL first, a class
    // comes before its procedures, as in 2/5/null then 2/5/10.
    auto rs = t.db().query(u"SELECT appID, classID, coalesce(codeID, 'null') FROM tblFavorite "
                           "ORDER BY classID, codeID"_qs);
    QStringList rows;
    for (const auto &row : rs->rows())
        rows << row.at(0).toString() + u'/' + row.at(1).toString() + u'/' + row.at(2).toString();
    return rows;
}

} // namespace

// Adding and removing favorites by tag: c with a codeID names a procedure, and f with a classID
// names a class.
class tst_Favorites : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void classAndProceduresSideBySide();
    void eachFavoriteAddedOnce();
    void procedureOfUndefinedClass();
    void removingClassFavoriteLeavesProcedures();
    void refused_data();
    void refused();

private:
    // A fresh library with the fixture is made in init and dropped in cleanup, so no test sees
    // another's favorites.
    std::unique_ptr<TempLibrary> m_t;
};

void tst_Favorites::init()
{
    m_t = std::make_unique<TempLibrary>();
    QVERIFY(m_t->ok());
    buildFixture(*m_t);
}

void tst_Favorites::cleanup()
{
    m_t.reset();
}

void tst_Favorites::classAndProceduresSideBySide()
{
    Library &lib = m_t->lib();
    // The procedure becomes a favorite under its class's application and class, and the class
    // favorite is a separate row.
    QVERIFY(addFavorite(lib, u"c10"_qs));
    // A procedure favorite does not make its class one.
    QVERIFY(addFavorite(lib, u"f5"_qs));
    QVERIFY(addFavorite(lib, u"c11"_qs));
    QCOMPARE(favorites(*m_t), (QStringList{u"2/5/null"_qs, u"2/5/10"_qs, u"2/5/11"_qs}));
    QVERIFY(m_t->messages.shown.isEmpty());
}

void tst_Favorites::eachFavoriteAddedOnce()
{
    Library &lib = m_t->lib();
    QVERIFY(addFavorite(lib, u"f5"_qs));
    QVERIFY(addFavorite(lib, u"c10"_qs));
    QVERIFY(addFavorite(lib, u"f5"_qs));
    QVERIFY(addFavorite(lib, u"c10"_qs));
    // Repeated adds still return true, add no row and show no message.
    QCOMPARE(favorites(*m_t), (QStringList{u"2/5/null"_qs, u"2/5/10"_qs}));
    QVERIFY(m_t->messages.shown.isEmpty());
}

void tst_Favorites::procedureOfUndefinedClass()
{
    QVERIFY(addFavorite(m_t->lib(), u"c12"_qs));
    // A procedure in class 1 is stored under application 1 and class 1.
    QCOMPARE(favorites(*m_t), QStringList{u"1/1/12"_qs});
}

void tst_Favorites::removingClassFavoriteLeavesProcedures()
{
    Library &lib = m_t->lib();
    QVERIFY(addFavorite(lib, u"c10"_qs));
    QVERIFY(addFavorite(lib, u"c11"_qs));
    QVERIFY(addFavorite(lib, u"f5"_qs));
    // Code 0 removes only the class favorite, the row whose codeID is null, and leaves its
    // procedures.
    QVERIFY(deleteFavorite(lib, 2, 5, 0));
    QCOMPARE(favorites(*m_t), (QStringList{u"2/5/10"_qs, u"2/5/11"_qs}));
    QVERIFY(deleteFavorite(lib, 2, 5, 11));
    QCOMPARE(favorites(*m_t), QStringList{u"2/5/10"_qs});
    // The class can be a favorite again beside its procedure.
    QVERIFY(addFavorite(lib, u"f5"_qs));
    QCOMPARE(favorites(*m_t), (QStringList{u"2/5/null"_qs, u"2/5/10"_qs}));
}

void tst_Favorites::refused_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("description");
    // Unknown ids are named in the description; a tag with no number or a number that does not
    // parse is a type mismatch.
    QTest::newRow("procedure not there") << "c99" << "The procedure 99 is not in the library.";
    QTest::newRow("class not there") << "f99" << "The class 99 is not in the library.";
    QTest::newRow("no number") << "c" << "Type mismatch";
    QTest::newRow("not a number") << "fabc" << "Type mismatch";
    // 0 is treated as a procedure that is not there, not as a type mismatch.
    QTest::newRow("zero") << "c0" << "The procedure 0 is not in the library.";
}

void tst_Favorites::refused()
{
    QFETCH(QString, tag);
    QFETCH(QString, description);
    QVERIFY(!addFavorite(m_t->lib(), tag));
    // A refused tag adds no row and shows exactly one message, code 10904.
    QCOMPARE(m_t->count(u"tblFavorite"_qs), 0);
    QCOMPARE(m_t->messages.shown.size(), 1);
    const QString text = m_t->messages.last().text;
    QVERIFY2(text.contains(u"BVQ Error Code: 10904"_qs), qPrintable(text));
    QVERIFY2(text.contains(u"Error Description: "_qs + description), qPrintable(text));
}

QTEST_GUILESS_MAIN(tst_Favorites)
#include "tst_favorites.moc"
