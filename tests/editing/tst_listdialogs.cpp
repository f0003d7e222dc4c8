// The noise words and languages dialogs, opened from the main window's
// menu: adding, duplicates, length limits, renames and deletes. And F1 in
// every editing window, wherever the focus is.
#include "editorfixture.h"

#include "browser/helpviewer.h"
#include "editing/authorsdialog.h"
#include "editing/languagesdialog.h"
#include "editing/noisewordsdialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace larkspan;
using namespace larkspan::testsupport;
using editing::LanguagesDialog;
using editing::NoiseWordsDialog;

namespace {

// Answers queued in messages.answers, each one taken by the next question a dialog asks.
constexpr int Yes = 6;
constexpr int No = 7;
constexpr int Cancel = 2;

// The item texts in list order.
QStringList entries(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Exact and case-sensitive match, and exactly one item must match. A failed QCOMPARE returns from
// this helper only; the calling test goes on, already marked failed.
void select(QListWidget *list, const QString &text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    list->setCurrentItem(found.constFirst());
}

// Opens a dialog through its menu command and lets `act` play the user's part.
template <typename Dialog>
void openFromMenu(EditorWindow &e, const QString &command, const QString &window,
                  const std::function<void(Dialog &)> &act)
{
    // The menu command must be enabled, or triggering it would open nothing.
    QVERIFY(e.action(command)->isEnabled());
    bool ran = false;
    // The registry runs the script kept for this window name with the opened widget; the script
    // plays the user's part before the window returns.
    e.registry.scripts[window] = [&](QWidget *w) {
        // qobject_cast gives null when the window is not of the expected dialog type, so the check
        // fails rather than act being called on a wrong object.
        auto *d = qobject_cast<Dialog *>(w);
        QVERIFY(d);
        ran = true;
        act(*d);
    };
    e.action(command)->trigger();
    // ran shows the script ran during trigger, so the window really opened from this command.
    QVERIFY(ran);
}

void noiseWords(EditorWindow &e, const std::function<void(NoiseWordsDialog &)> &act)
{
    openFromMenu<NoiseWordsDialog>(e, u"mnuEditNoise"_qs, u"fCommonWord"_qs, act);
}

void languages(EditorWindow &e, const std::function<void(LanguagesDialog &)> &act)
{
    openFromMenu<LanguagesDialog>(e, u"mnuEditLanguage"_qs, u"fLanguage"_qs, act);
}

QString noiseRows(TempLibrary &t, const QString &like)
{
    // SQLite's LIKE ignores case for ASCII letters, so one joined value also shows that no second
    // spelling was stored.
    return t.scalar(u"SELECT group_concat(commonWord, '|') FROM tblCommonWord WHERE commonWord LIKE ?1"_qs, {like})
        .toString();
}

} // namespace

// Every test builds its own EditorWindow, so library rows and recorded messages never carry over
// between tests.
class TestListDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Each row names a window, the child to press F1 in (empty means the window itself) and the
    // help anchor expected; an empty anchor means F1 must open no help.
    void f1OpensTheDialogsTopic_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("anchor");
        QTest::newRow("noise words") << u"fCommonWord"_qs << QString() << u"UseSetCommonWord"_qs;
        QTest::newRow("noise word box") << u"fCommonWord"_qs << u"txtAddcommonWord"_qs << u"UseSetCommonWord"_qs;
        QTest::newRow("noise word Add") << u"fCommonWord"_qs << u"cmdAdd"_qs << u"UseSetCommonWord"_qs;
        QTest::newRow("authors list") << u"fAuthors"_qs << u"lstAuthors"_qs << u"UseDocEdit"_qs;
        QTest::newRow("author's last name") << u"fAuthors"_qs << u"txtAuthorLName"_qs << u"UseDocEdit"_qs;
        QTest::newRow("authors Exit") << u"fAuthors"_qs << u"CmdExit"_qs << u"UseDocEdit"_qs;
        QTest::newRow("languages: no topic") << u"fLanguage"_qs << u"txtLanguage"_qs << QString();
        // All these editing windows share one help topic.
        const QString editors = u"UseImportManu"_qs;
        QTest::newRow("application name") << u"fApplication"_qs << u"txtName"_qs << editors;
        QTest::newRow("application description") << u"fApplication"_qs << u"txtComment"_qs << editors;
        QTest::newRow("class name") << u"fClass"_qs << u"txtClassName"_qs << editors;
        QTest::newRow("class application box") << u"fClass"_qs << u"cmbAppName"_qs << editors;
        QTest::newRow("class language box") << u"fClass"_qs << u"cmbLanguage"_qs << editors;
        QTest::newRow("procedure name") << u"fCode"_qs << u"txtCodeName"_qs << editors;
        QTest::newRow("procedure date") << u"fCode"_qs << u"txtDate"_qs << editors;
        QTest::newRow("procedure class box") << u"fCode"_qs << u"cboClassName"_qs << editors;
        QTest::newRow("procedure code") << u"fCode"_qs << u"txtCode"_qs << editors;
        QTest::newRow("procedure window") << u"fCode"_qs << QString() << editors;
        QTest::newRow("keywords owner") << u"fKeywords"_qs << u"txtName"_qs << u"UseDocEdit"_qs;
        QTest::newRow("keywords text") << u"fKeywords"_qs << u"txtKeywords"_qs << u"UseDocEdit"_qs;
        QTest::newRow("class copy tree") << u"fAddClass"_qs << u"trVwNewClass"_qs << u"UseReuseAddClass"_qs;
        QTest::newRow("procedure copy Exit") << u"fAddCode"_qs << u"CmdExit"_qs << u"UseReuseAddCode"_qs;
        QTest::newRow("script language list") << u"fSlctLanguage"_qs << u"lstLanguage"_qs << editors;
        QTest::newRow("new script language") << u"fSlctLanguage"_qs << u"txtLanguage"_qs << editors;
        QTest::newRow("script language window") << u"fSlctLanguage"_qs << QString() << editors;
    }

    void f1OpensTheDialogsTopic()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, anchor);
        EditorWindow e;
        QWidget *w = e.registry.window(window);
        QVERIFY(w);
        // Children are found by object name; a wrong name fails the test instead of pressing F1 in
        // the wrong place.
        QWidget *target = control.isEmpty() ? w : w->findChild<QWidget *>(control);
        QVERIFY(target);
        // In an editable combo box the key goes to its line edit.
        if (auto *combo = qobject_cast<QComboBox *>(target); combo && combo->lineEdit())
            target = combo->lineEdit();
        QTest::keyPress(target, Qt::Key_F1);
        QTest::keyRelease(target, Qt::Key_F1);
        // Exactly one help address for the anchor, or none when the window has no topic.
        QCOMPARE(e.t.messages.helpUrls,
                 anchor.isEmpty() ? QStringList() : QStringList{browser::helpAddress(e.t.folder(), anchor)});
    }

    // A word is stored trimmed of blanks, once; an empty box and a word of
    // 256 characters are refused with their messages.
    void noiseWordAdd()
    {
        EditorWindow e;
        const int before = e.t.count(u"tblCommonWord"_qs);
        noiseWords(e, [&](NoiseWordsDialog &d) {
            QCOMPARE(d.windowTitle(), u"Noise Words"_qs);
            QCOMPARE(d.lstCommon->count(), before);
            // The blank, tab and no-break space around the word are all trimmed before storing.
            d.txtAddcommonWord->setText(u" \tzyzzyva\u00a0"_qs);
            d.cmdAdd->click();
            QVERIFY(d.txtAddcommonWord->text().isEmpty());
            QVERIFY(entries(d.lstCommon).contains(u"zyzzyva"_qs));
            // A word already listed, in any letter case, clears the box with no message and adds
            // nothing.
            d.txtAddcommonWord->setText(u"ZYZZYVA"_qs);   // there already
            d.cmdAdd->click();
            QVERIFY(d.txtAddcommonWord->text().isEmpty());
            QCOMPARE(d.lstCommon->count(), before + 1);
            QVERIFY(e.t.messages.shown.isEmpty());

            // Blanks alone count as an empty box.
            d.txtAddcommonWord->setText(u"  "_qs);
            d.cmdAdd->click();
            QCOMPARE(e.t.messages.last().text, u"Please enter a word in the text box."_qs);
            QCOMPARE(e.t.messages.last().title, u"Add Noise Word"_qs);

            // 254 letters plus é make 255 characters, though é takes two bytes in UTF-8; one more
            // letter makes 256 and is refused.
            const QString w255 = QString(254, u'q') + u'é';
            d.txtAddcommonWord->setText(w255 + u'r');
            d.cmdAdd->click();
            QCOMPARE(e.t.messages.last().text, u"The noise word(s) cannot be longer than 255 characters."_qs);
            // A refused word stays in the box so the user can correct it.
            QCOMPARE(d.txtAddcommonWord->text(), w255 + u'r');   // kept for correcting
            d.txtAddcommonWord->setText(w255);
            d.cmdAdd->click();
            // Only the two refusals, for the empty box and the long word, were shown; storing the
            // 255-character word showed nothing.
            QCOMPARE(e.t.messages.shown.size(), 2);
            QVERIFY(entries(d.lstCommon).contains(w255));
        });
        // Two rows added: zyzzyva and the 255-character word.
        QCOMPARE(e.t.count(u"tblCommonWord"_qs), before + 2);
        QCOMPARE(noiseRows(e.t, u"zyzzyva"_qs), u"zyzzyva"_qs);
    }

    // Delete asks first; a word with an apostrophe goes like any other.
    void noiseWordDelete()
    {
        EditorWindow e;
        // Doubled quotes are SQL escaping; the words are o'clock and ain't.
        e.t.exec(u"INSERT INTO tblCommonWord (commonWord) VALUES ('o''clock'), ('ain''t')"_qs);
        noiseWords(e, [&](NoiseWordsDialog &d) {
            // With nothing selected, Delete only shows a message.
            d.lstCommon->setCurrentRow(-1);
            d.cmdDelete->click();
            QCOMPARE(e.t.messages.last().text, u"Please select a noise word that you would like to delete."_qs);
            QCOMPARE(e.t.messages.last().title, u"Delete Noise Word"_qs);

            select(d.lstCommon, u"o'clock"_qs);
            // No keeps the word; the Yes queued below lets the same button delete it.
            e.t.messages.answers = {No};
            d.cmdDelete->click();
            QCOMPARE(e.t.messages.last().text, u"Are you sure you would like to delete this noise word?"_qs);
            QCOMPARE(e.t.messages.last().title, u"Larkspan Question"_qs);
            QVERIFY(entries(d.lstCommon).contains(u"o'clock"_qs));
            e.t.messages.answers = {Yes};
            d.cmdDelete->click();
            QVERIFY(!entries(d.lstCommon).contains(u"o'clock"_qs));

            d.txtAddcommonWord->setText(u"rock'n'roll"_qs);
            d.cmdAdd->click();
            QVERIFY(entries(d.lstCommon).contains(u"rock'n'roll"_qs));
        });
        // The pattern matches words with an apostrophe: o'clock is gone, while ain't and the added
        // rock'n'roll remain.
        QCOMPARE(noiseRows(e.t, u"%'%"_qs), u"ain't|rock'n'roll"_qs);
    }

    // A new language takes the next identifier and Status true; the name of
    // a language the library has adds nothing, and a supplied language
    // keeps its own letters. Blanks around the name are not stored.
    void languageAdd()
    {
        EditorWindow e;
        // Taken before the dialog opens, so the new language's ID can be checked as this plus one.
        const int maxID = e.t.scalar(u"SELECT max(languageID) FROM tblLanguage"_qs).toInt();
        const int rows = e.t.count(u"tblLanguage"_qs);
        languages(e, [&](LanguagesDialog &d) {
            QCOMPARE(d.windowTitle(), u"Edit Language"_qs);
            QCOMPARE(d.lstLanguage->count(), rows);
            // Add starts a new entry before Save.
            d.cmdAdd->click();
            d.txtLanguage->setText(u"  Zig\t"_qs);
            d.cmdSave->click();
            QVERIFY(entries(d.lstLanguage).contains(u"Zig"_qs));
            QVERIFY(d.txtLanguage->text().isEmpty());
            // asp names the supplied ASP and adds nothing; ZIG names the user's Zig and only
            // rewrites its letters, so the count stays one above the start.
            for (const QString &name : {u"asp"_qs, u"ZIG"_qs}) {
                d.txtLanguage->setText(name);
                d.cmdSave->click();
            }
            QCOMPARE(d.lstLanguage->count(), rows + 1);
            QVERIFY(entries(d.lstLanguage).contains(u"ASP"_qs));
            QVERIFY(entries(d.lstLanguage).contains(u"ZIG"_qs));   // the user's own takes the letters typed
        });
        // SQLite's = compares case-sensitively, so finding ZIG shows the letters typed were
        // written, keeping the first new ID and Status 1.
        QCOMPARE(e.t.scalar(u"SELECT languageID || ',' || Status FROM tblLanguage WHERE language = 'ZIG'"_qs).toString(),
                 QStringLiteral("%1,1").arg(maxID + 1));
        // The supplied language with ID 6 keeps its capitals although asp was typed.
        QCOMPARE(e.t.scalar(u"SELECT language FROM tblLanguage WHERE languageID = 6"_qs).toString(), u"ASP"_qs);
        QVERIFY(e.t.messages.shown.isEmpty());
    }

    void languageNameLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("stored");
        QTest::newRow("255") << 255 << true;
        QTest::newRow("256") << 256 << false;
    }

    // Counted in characters: letters outside ASCII count once.
    void languageNameLength()
    {
        QFETCH(int, length);
        QFETCH(bool, stored);
        EditorWindow e;
        // length minus one letters plus ü gives exactly length characters, so the rows test 255
        // and 256.
        const QString name = QString(length - 1, u'l') + u'ü';
        languages(e, [&](LanguagesDialog &d) {
            d.txtLanguage->setText(name);
            d.cmdSave->click();
        });
        // Counted by exact name, so a refused name leaves no row.
        QCOMPARE(e.t.scalar(u"SELECT count(*) FROM tblLanguage WHERE language = ?1"_qs, {name}).toInt(), stored ? 1 : 0);
        QCOMPARE(e.t.messages.shownTexts(),
                 stored ? QStringList() : QStringList{u"The language name cannot be longer than 255 characters."_qs});
        if (!stored)
            QCOMPARE(e.t.messages.last().title, u"Larkspan"_qs);
    }

    // Edit loads a language the user added; supplied languages can be
    // neither edited nor deleted. A rename keeps the identifier; a change of
    // letter case alone writes nothing; an emptied name, another language's
    // name and a language deleted meanwhile are refused with a message.
    void languageRename()
    {
        EditorWindow e;
        // Three languages the user added, all with Status 1.
        e.t.exec(u"INSERT INTO tblLanguage (languageID, language, Status) VALUES (40, 'Rust', 1), (41, 'Go', 1), "
                 "(42, 'Nim', 1)"_qs);
        languages(e, [&](LanguagesDialog &d) {
            d.lstLanguage->setCurrentRow(-1);
            d.cmdEdit->click();
            QCOMPARE(e.t.messages.last().text, u"Please select a language."_qs);
            // Visual Basic is supplied, so Edit refuses it and loads nothing into the box.
            select(d.lstLanguage, u"Visual Basic"_qs);
            d.cmdEdit->click();
            QCOMPARE(e.t.messages.last().text, u"Visual Basic can not be edited. "_qs);
            QVERIFY(d.txtLanguage->text().isEmpty());
            // Cleared so that the later check for no messages covers only the renames.
            e.t.messages.clear();

            select(d.lstLanguage, u"Rust"_qs);
            d.cmdEdit->click();
            QCOMPARE(d.txtLanguage->text(), u"Rust"_qs);
            // savedValue holds the name being edited until a save ends the edit.
            QCOMPARE(d.savedValue(), u"Rust"_qs);
            // After trimming, RUST differs from Rust only in case, so nothing is written and
            // savedValue still holds Rust.
            d.txtLanguage->setText(u"RUST "_qs);
            d.cmdSave->click();
            QCOMPARE(d.savedValue(), u"Rust"_qs);   // nothing saved, still editing
            d.txtLanguage->setText(u"Rust 2"_qs);
            d.cmdSave->click();
            QVERIFY(entries(d.lstLanguage).contains(u"Rust 2"_qs));
            // A successful rename ends the edit and empties savedValue.
            QVERIFY(d.savedValue().isEmpty());
            QVERIFY(e.t.messages.shown.isEmpty());

            const auto refused = [&](const QString &edited, const QString &typed, const QString &message) {
                select(d.lstLanguage, edited);
                d.cmdEdit->click();
                d.txtLanguage->setText(typed);
                d.cmdSave->click();
                QCOMPARE(e.t.messages.last().text, message);
                QCOMPARE(e.t.messages.last().title, u"Larkspan"_qs);
            };
            refused(u"Go"_qs, u" \t"_qs, u"Please enter a language name."_qs);
            // The typed name nim matches Nim regardless of case and is quoted as typed in the
            // message.
            refused(u"Go"_qs, u"nim"_qs, u"There is already a language named nim."_qs);
            // java/c# matches the supplied Java/C#, which stays unchanged as the last check shows.
            refused(u"Go"_qs, u"java/c#"_qs, u"There is already a language named java/c#."_qs);
            select(d.lstLanguage, u"Nim"_qs);
            d.cmdEdit->click();
            // The row is deleted after Edit loaded it, so the rename finds nothing to change.
            e.t.exec(u"DELETE FROM tblLanguage WHERE languageID = 42"_qs);   // meanwhile
            d.txtLanguage->setText(u"Nimrod"_qs);
            d.cmdSave->click();
            QCOMPARE(e.t.messages.last().text, u"Nim no longer exists; it can not be renamed."_qs);
            // The refusal also drops Nim from the list.
            QVERIFY(!entries(d.lstLanguage).contains(u"Nim"_qs));
        });
        // Rust 2 kept ID 40, Go was never changed, and Nim is gone.
        QCOMPARE(e.t.scalar(u"SELECT group_concat(languageID || ':' || language) FROM "
                            "(SELECT * FROM tblLanguage WHERE languageID >= 40 ORDER BY languageID)"_qs)
                     .toString(),
                 u"40:Rust 2,41:Go"_qs);
        QCOMPARE(e.t.scalar(u"SELECT language FROM tblLanguage WHERE languageID = 2"_qs).toString(), u"Java/C#"_qs);
    }

    // Only an unused language the user added goes, after Yes; the box keeps
    // its text.
    void languageDelete()
    {
        EditorWindow e;
        // Class 3 is given Rust, so Rust is in use; O'Caml is used by nothing.
        e.t.exec(u"INSERT INTO tblLanguage (languageID, language, Status) VALUES (40, 'Rust', 1), (41, 'O''Caml', 1)"_qs);
        e.t.exec(u"UPDATE tblClass SET languageID = 40 WHERE classID = 3"_qs);
        languages(e, [&](LanguagesDialog &d) {
            d.lstLanguage->setCurrentRow(-1);
            d.cmdDelete->click();
            QCOMPARE(e.t.messages.last().text, u"Please select a language."_qs);
            select(d.lstLanguage, u"C++"_qs);
            d.cmdDelete->click();
            // Supplied languages are refused at once.
            QCOMPARE(e.t.messages.last().text, u"C++ cannot be deleted. "_qs);

            select(d.lstLanguage, u"Rust"_qs);
            e.t.messages.answers = {Yes};
            d.cmdDelete->click();
            // Being in use outranks the queued Yes: the refusal is the last message.
            QCOMPARE(e.t.messages.last().text, u"The Rust can not be deleted, it is in use."_qs);

            // Text typed in the box must survive the deletes below.
            d.txtLanguage->setText(u"typed"_qs);
            select(d.lstLanguage, u"O'Caml"_qs);
            // Each press asks again; No and Cancel both keep O'Caml, and only Yes removes it.
            for (const int answer : {No, Cancel, Yes}) {
                e.t.messages.answers = {answer};
                d.cmdDelete->click();
                QCOMPARE(e.t.messages.last().text, u"Are you sure you want to delete O'Caml?"_qs);
                QCOMPARE(e.t.messages.last().title, u"Larkspan"_qs);
                QCOMPARE(entries(d.lstLanguage).contains(u"O'Caml"_qs), answer != Yes);
            }
            QCOMPARE(d.txtLanguage->text(), u"typed"_qs);
        });
        // Only Rust is left among rows with nonzero Status, which holds only if the supplied
        // languages carry Status 0.
        QCOMPARE(e.t.scalar(u"SELECT group_concat(language) FROM tblLanguage WHERE Status <> 0"_qs).toString(),
                 u"Rust"_qs);
        QVERIFY(e.t.messages.unexpected.isEmpty());
    }
};

// Unlike the keyword tests, these create widgets and need a full QApplication.
QTEST_MAIN(TestListDialogs)
#include "tst_listdialogs.moc"
