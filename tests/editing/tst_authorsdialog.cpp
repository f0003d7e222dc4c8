// The authors dialog: adding and reusing authors, the three kinds of
// rename, deleting shared and sole authors, and the queue of an item that
// is not saved yet.
#include "editorfixture.h"

#include "datastore/authorsdates.h"
#include "datastore/statements.h"
#include "editing/authorsdialog.h"
#include "editing/classeditor.h"
#include "editing/handbacks.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace larkspan;
using namespace larkspan::testsupport;
using editing::AuthorsDialog;

namespace {

constexpr int Yes = 6;
constexpr int No = 7;

const QString Saved = u"Changes to the application properties have been successfully saved."_qs;

struct AuthorsFixture
{
    EditorWindow e;
    editing::AuthorsQueue queue;

    // Opens the dialog for an item and lets `act` play the user's part.
    void open(int ownerType, int ownerID, const std::function<void(AuthorsDialog &)> &act,
              const QString &ownerName = u"Parser"_qs)
    {
        e.registry.scripts[editing::AuthorsWindowName] = [&act](QWidget *w) {
            auto *d = qobject_cast<AuthorsDialog *>(w);
            QVERIFY(d);
            act(*d);
        };
        editing::showAuthorsDialog(e.registry, queue, ownerType, ownerName, ownerID, nullptr);
    }
    void openClass(int classID, const std::function<void(AuthorsDialog &)> &act) { open(2, classID, act); }

    int authorCount() { return e.t.count(u"tblAuthor"_qs); }
    // "first|middle|last" of the authors a class links, sorted.
    QStringList classAuthors(int classID)
    {
        const auto rs = datastore::runQuery(e.t.lib(), 0,
                                            u"SELECT au.authorFName || '|' || COALESCE(au.authorMName, '') || '|' || "
                                            "au.authorLName FROM tbl_Author_Link l JOIN tblAuthor au ON "
                                            "au.authorID = l.authorID WHERE l.ownerID = ?1 AND l.ownerTableID = 2 "
                                            "ORDER BY 1"_qs,
                                            {classID});
        QStringList names;
        for (int r = 0; rs && r < rs->rowCount(); ++r)
            names << rs->value(r, 0).toString();
        return names;
    }
    void link(int classID, int authorID) { e.t.exec(u"INSERT INTO tbl_Author_Link VALUES (?1, ?2, 2)"_qs, {classID, authorID}); }
    int author(const QString &f, const QString &m, const QString &l)
    {
        return datastore::getOrAddAuthor(e.t.lib(), f, m, l);
    }
};

void type(AuthorsDialog &d, const QString &f, const QString &m, const QString &l)
{
    d.txtAuthorFName->setText(f);
    d.txtAuthorMName->setText(m);
    d.txtAuthorLName->setText(l);
}

void addAuthor(AuthorsDialog &d, const QString &f, const QString &m, const QString &l)
{
    d.cmdAdd->click();
    type(d, f, m, l);
    d.cmdSave->click();
}

void editEntry(AuthorsDialog &d, int row, const QString &f, const QString &m, const QString &l)
{
    d.lstAuthors->setCurrentRow(row);
    d.cmdEdit->click();
    type(d, f, m, l);
    d.cmdSave->click();
}

QStringList entries(const AuthorsDialog &d)
{
    QStringList texts;
    for (int i = 0; i < d.lstAuthors->count(); ++i)
        texts << d.lstAuthors->item(i)->text();
    return texts;
}

} // namespace

class TestAuthorsDialog : public QObject
{
    Q_OBJECT

private slots:
    // The editor's Author button shows the item's kind and name; with no
    // authors Edit and Delete explain themselves. A Save stores the trimmed
    // names once: a second Save after it does nothing.
    void addFromTheEditorAndSaveOnce()
    {
        AuthorsFixture f;
        f.e.selectNode(u"a2f2"_qs);
        f.e.action(u"mnuEditClass"_qs)->trigger();
        auto *editor = f.e.window<editing::ClassEditor>(editing::ClassEditorName);
        QVERIFY(editor);
        bool ran = false;
        f.e.registry.scripts[editing::AuthorsWindowName] = [&](QWidget *w) {
            auto &d = *qobject_cast<AuthorsDialog *>(w);
            ran = true;
            QCOMPARE(d.windowTitle(), u"Class Author(s)"_qs);
            QCOMPARE(d.lblName->text(), u"Class:"_qs);
            QCOMPARE(d.txtName->text(), u"Parser"_qs);
            QCOMPARE(d.authorIDs(), datastore::LongArray({-1}));
            QVERIFY(!d.fraAuthor->isEnabled());
            d.cmdEdit->click();
            d.cmdDelete->click();
            QCOMPARE(f.e.t.messages.shownTexts(),
                     QStringList({u"Please select an author's name in Author ListBox, then click Edit button."_qs,
                                  u"Please select an author's name in Author ListBox, then click Delete button."_qs}));
            f.e.t.messages.clear();

            d.cmdAdd->click();
            QVERIFY(d.fraAuthor->isEnabled());
            QCOMPARE(d.fraAuthor->title(), u"Add author's name"_qs);
            type(d, u" \tAnn\r\n"_qs, QString(), u"Lee\u00a0"_qs);
            d.cmdSave->click();
            QCOMPARE(f.e.t.messages.shownTexts(), QStringList{Saved});
            QCOMPARE(f.e.t.messages.last().title, u"Larkspan Information"_qs);
            QCOMPARE(entries(d), QStringList{u"Ann Lee"_qs});
            QVERIFY(!d.fraAuthor->isEnabled());
            QCOMPARE(d.fraAuthor->title(), u"Author"_qs);
            // The same boxes saved again: nothing is being added any more.
            d.cmdSave_Click();
            QCOMPARE(f.e.t.messages.shown.size(), 1);
        };
        f.e.t.messages.clear();
        editor->cmdAuthor->click();
        QVERIFY(ran);
        QCOMPARE(f.classAuthors(2), QStringList{u"Ann||Lee"_qs});
        QCOMPARE(f.e.t.count(u"tbl_Author_Link"_qs), 1);
    }

    void saveChecks_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("message");
        const QString noLast = u"You entered author's first name, but did not enter a last name."_qs;
        const QString noFirst = u"You entered author's last name, but did not enter a first name."_qs;
        const QString tooLong = u"An author's name cannot be longer than 50 characters."_qs;
        QTest::newRow("all empty") << u"  "_qs << QString() << u"\t"_qs << QString();
        QTest::newRow("first only") << u"Ann"_qs << u"B"_qs << QString() << noLast;
        QTest::newRow("middle only") << QString() << u"B"_qs << QString() << noFirst;
        QTest::newRow("last only") << QString() << QString() << u"Lee"_qs << noFirst;
        QTest::newRow("first of 51") << QString(51, u'a') << QString() << u"Lee"_qs << tooLong;
        QTest::newRow("middle of 51") << u"Ann"_qs << QString(51, u'm') << u"Lee"_qs << tooLong;
        QTest::newRow("last of 51") << u"Ann"_qs << QString() << QString(51, u'z') << tooLong;
        QTest::newRow("all of 50") << QString(50, u'a') << QString(50, u'm') << QString(50, u'z') << Saved;
        QTest::newRow("letters of any script") << u"Zoë"_qs << QString() << u"Café"_qs << Saved;
    }

    // A refused Save shows its message, stores nothing and keeps adding.
    void saveChecks()
    {
        QFETCH(QString, first);
        QFETCH(QString, middle);
        QFETCH(QString, last);
        QFETCH(QString, message);
        AuthorsFixture f;
        f.openClass(2, [&](AuthorsDialog &d) {
            addAuthor(d, first, middle, last);
            QCOMPARE(f.e.t.messages.shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
            QCOMPARE(d.fraAuthor->isEnabled(), message != Saved);
        });
        if (message == Saved) {
            QCOMPARE(f.classAuthors(2), QStringList{first + u'|' + middle + u'|' + last});
        } else {
            QCOMPARE(f.authorCount(), 0);
            QCOMPARE(f.e.t.count(u"tbl_Author_Link"_qs), 0);
        }
    }

    // Names another author has already reuse that row; the same author added
    // twice to one item stays one entry and one link.
    void addReusesAuthors()
    {
        AuthorsFixture f;
        const int ann = f.author(u"Ann"_qs, {}, u"Lee"_qs);
        f.link(3, ann);
        f.openClass(2, [&](AuthorsDialog &d) {
            addAuthor(d, u"ann"_qs, QString(), u"LEE"_qs);
            addAuthor(d, u"Ann"_qs, QString(), u"Lee"_qs);
            QCOMPARE(d.authorIDs(), datastore::LongArray({ann}));
            QCOMPARE(d.lstAuthors->count(), 1);
        });
        QCOMPARE(f.authorCount(), 1);
        QCOMPARE(f.e.t.scalar(u"SELECT count(*) FROM tbl_Author_Link WHERE ownerID = 2"_qs).toInt(), 1);
    }

    // Loaded entries keep a place for the middle name; the boxes of Edit
    // show exactly the author's names.
    void loadedEntriesAndEditBoxes()
    {
        AuthorsFixture f;
        f.link(2, f.author(u"Bo"_qs, u"K"_qs, u"Ray"_qs));
        f.link(2, f.author(u"Ann"_qs, {}, u"Lee"_qs));
        f.openClass(2, [&](AuthorsDialog &d) {
            QCOMPARE(entries(d), QStringList({u"Ann  Lee"_qs, u"Bo K Ray"_qs}));
            d.lstAuthors->setCurrentRow(1);
            d.cmdEdit->click();
            QCOMPARE(d.fraAuthor->title(), u"Edit author's name"_qs);
            QCOMPARE(d.txtAuthorMName->text(), u"K"_qs);
            d.lstAuthors->setCurrentRow(0);
            d.cmdEdit->click();
            QCOMPARE(std::tuple(d.txtAuthorFName->text(), d.txtAuthorMName->text(), d.txtAuthorLName->text()),
                     std::tuple(u"Ann"_qs, QString(), u"Lee"_qs));
        });
    }

    // An author only this item links is renamed in place (a change of
    // letter case too); onto another author's names the link moves there;
    // a shared author keeps its names for the other items.
    void renameCases()
    {
        AuthorsFixture f;
        const int ann = f.author(u"Ann"_qs, {}, u"Lee"_qs);
        const int bo = f.author(u"Bo"_qs, {}, u"Ray"_qs);
        const int cy = f.author(u"Cy"_qs, {}, u"Dunn"_qs);
        const int dee = f.author(u"Dee"_qs, {}, u"Fox"_qs);
        f.link(2, ann);
        f.link(2, bo);
        f.link(2, cy);
        f.link(3, cy);   // shared
        f.openClass(2, [&](AuthorsDialog &d) {
            QCOMPARE(d.authorIDs(), datastore::LongArray({cy, ann, bo}));
            editEntry(d, 1, u"Ann"_qs, u"Q"_qs, u"Leigh"_qs);      // sole, new names
            editEntry(d, 2, u"BO"_qs, QString(), u"RAY"_qs);        // sole, letter case
            editEntry(d, 0, u"Dee"_qs, QString(), u"Fox"_qs);       // shared, onto another author
            QCOMPARE(d.authorIDs(), datastore::LongArray({dee, ann, bo}));
            QCOMPARE(entries(d), QStringList({u"Dee Fox"_qs, u"Ann Q Leigh"_qs, u"BO RAY"_qs}));
        });
        QCOMPARE(f.classAuthors(2), QStringList({u"Ann|Q|Leigh"_qs, u"BO||RAY"_qs, u"Dee||Fox"_qs}));
        QCOMPARE(f.classAuthors(3), QStringList{u"Cy||Dunn"_qs});
        QCOMPARE(f.authorCount(), 4);

        // Sole author onto the names of another: the item links that one.
        f.link(4, f.author(u"Eve"_qs, {}, u"Gale"_qs));
        f.openClass(4, [&](AuthorsDialog &d) { editEntry(d, 0, u"Cy"_qs, QString(), u"Dunn"_qs); });
        QCOMPARE(f.e.t.scalar(u"SELECT authorID FROM tbl_Author_Link WHERE ownerID = 4"_qs).toInt(), cy);
        // A shared author renamed to names nobody has: a new author for this item only.
        f.openClass(3, [&](AuthorsDialog &d) { editEntry(d, 0, u"Cyril"_qs, QString(), u"Dunn"_qs); });
        QCOMPARE(f.classAuthors(3), QStringList{u"Cyril||Dunn"_qs});
        QCOMPARE(f.classAuthors(4), QStringList{u"Cy||Dunn"_qs});
        f.e.verifySound();
    }

    // Save changes the entry Edit was pressed on, whatever is selected by
    // then; onto an author the item names already it leaves one entry.
    void saveKeepsToTheEditedEntry()
    {
        AuthorsFixture f;
        const int ann = f.author(u"Ann"_qs, {}, u"Lee"_qs);
        const int bo = f.author(u"Bo"_qs, {}, u"Ray"_qs);
        f.link(2, ann);
        f.link(2, bo);
        f.openClass(2, [&](AuthorsDialog &d) {
            d.lstAuthors->setCurrentRow(0);
            d.cmdEdit->click();
            d.lstAuthors->setCurrentRow(1);
            type(d, u"Ann"_qs, QString(), u"Lyle"_qs);
            d.cmdSave->click();
            QCOMPARE(entries(d), QStringList({u"Ann Lyle"_qs, u"Bo  Ray"_qs}));

            editEntry(d, 0, u"Bo"_qs, QString(), u"Ray"_qs);
            QCOMPARE(entries(d), QStringList{u"Bo  Ray"_qs});
            QCOMPARE(d.authorIDs(), datastore::LongArray({bo}));
        });
        QCOMPARE(f.classAuthors(2), QStringList{u"Bo||Ray"_qs});
        QCOMPARE(f.e.t.count(u"tbl_Author_Link"_qs), 1);
    }

    // Deleting a shared author takes only this item's link; deleting the
    // last link of an author takes the author too. No keeps everything; the
    // list and the identifiers stay in step.
    void deleteSharedAndSole()
    {
        AuthorsFixture f;
        const int ann = f.author(u"Ann"_qs, {}, u"Lee"_qs);
        const int bo = f.author(u"Bo"_qs, {}, u"Ray"_qs);
        const int cy = f.author(u"Cy"_qs, {}, u"Dunn"_qs);
        for (int id : {ann, bo, cy})
            f.link(2, id);
        f.link(3, bo);
        f.openClass(2, [&](AuthorsDialog &d) {
            QCOMPARE(d.authorIDs(), datastore::LongArray({cy, ann, bo}));
            d.lstAuthors->setCurrentRow(2);
            f.e.t.messages.answers = {No};
            d.cmdDelete->click();
            QCOMPARE(f.e.t.messages.last().text, u"Are you sure you would like to delete this author?"_qs);
            QCOMPARE(f.e.t.messages.last().title, u"Larkspan Question"_qs);
            QCOMPARE(d.lstAuthors->count(), 3);

            d.lstAuthors->setCurrentRow(1);   // the middle entry, linked here only
            f.e.t.messages.answers = {Yes};
            d.cmdDelete->click();
            QCOMPARE(d.authorIDs(), datastore::LongArray({cy, bo}));
            QCOMPARE(entries(d), QStringList({u"Cy  Dunn"_qs, u"Bo  Ray"_qs}));

            // Deleting the entry being edited ends the edit.
            d.lstAuthors->setCurrentRow(1);
            d.cmdEdit->click();
            f.e.t.messages.answers = {Yes, Yes};
            d.cmdDelete->click();
            QVERIFY(!d.fraAuthor->isEnabled());
            QVERIFY(!d.cmdSave->isEnabled());
            d.lstAuthors->setCurrentRow(0);
            d.cmdDelete->click();
            QCOMPARE(d.authorIDs(), datastore::LongArray({-1}));
        });
        QCOMPARE(f.e.t.scalar(u"SELECT group_concat(authorID) FROM tblAuthor"_qs).toInt(), bo);
        QCOMPARE(f.classAuthors(3), QStringList{u"Bo||Ray"_qs});
        QCOMPARE(f.e.t.scalar(u"SELECT count(*) FROM tbl_Author_Link WHERE ownerID = 2"_qs).toInt(), 0);
        f.e.verifySound();
    }

    // An unsaved item: nothing is linked; the choices wait in its editor's
    // queue, come back when the dialog opens again, and are linked at the
    // first save. An author of another item renamed in the queue stays
    // unchanged for that item. A saved item's dialog leaves the queue alone.
    void queueOfAnUnsavedItem()
    {
        AuthorsFixture f;
        const int ann = f.author(u"Ann"_qs, {}, u"Lee"_qs);
        f.link(3, ann);
        // Last used for a saved item with an author: nothing of it carries over.
        f.link(2, f.author(u"Old"_qs, {}, u"Hand"_qs));
        f.openClass(2, [](AuthorsDialog &d) { QCOMPARE(d.lstAuthors->count(), 1); });
        QVERIFY(f.queue.isEmpty());

        f.open(2, 0, [&](AuthorsDialog &d) {
            QCOMPARE(d.ownerID(), 0);
            QCOMPARE(d.lstAuthors->count(), 0);
            addAuthor(d, u"Ann"_qs, QString(), u"Lee"_qs);
            addAuthor(d, u"Bo"_qs, QString(), u"Ray"_qs);
        }, u"New class"_qs);
        const int bo = f.e.t.scalar(u"SELECT authorID FROM tblAuthor WHERE authorFName = 'Bo'"_qs).toInt();
        QCOMPARE(f.queue.authorIDs(), datastore::LongArray({ann, bo}));
        QCOMPARE(f.e.t.count(u"tbl_Author_Link"_qs), 2);

        f.open(2, 0, [&](AuthorsDialog &d) {
            QCOMPARE(entries(d), QStringList({u"Ann  Lee"_qs, u"Bo  Ray"_qs}));
            editEntry(d, 0, u"Ann"_qs, QString(), u"Lyle"_qs);
            f.e.t.messages.answers = {Yes};
            d.lstAuthors->setCurrentRow(1);
            d.cmdDelete->click();
        });
        const int annLyle = f.e.t.scalar(u"SELECT authorID FROM tblAuthor WHERE authorLName = 'Lyle'"_qs).toInt();
        QCOMPARE(f.queue.authorIDs(), datastore::LongArray({annLyle}));
        QCOMPARE(f.classAuthors(3), QStringList{u"Ann||Lee"_qs});

        f.e.t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID) VALUES (9, 'New class', 2, 1)"_qs);
        QVERIFY(editing::saveOwnerAuthors(f.e.t.lib(), f.queue, 9, 2));
        QCOMPARE(f.classAuthors(9), QStringList{u"Ann||Lyle"_qs});
        f.e.verifySound();
    }
};

QTEST_MAIN(TestAuthorsDialog)
#include "tst_authorsdialog.moc"
