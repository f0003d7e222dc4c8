// The save roads of the editing windows while another program holds the
// library's writing past the wait of a statement: one plain box says so
// (no error report, no second message), nothing is stored, the window
// keeps what was typed (a name typed into the tree goes back to the stored
// one), and the same click stores it once the other program has let go.
#include "editorfixture.h"

#include "datastore/msgutil.h"
#include "editing/applicationeditor.h"
#include "editing/authorsdialog.h"
#include "editing/classeditor.h"
#include "editing/codeeditor.h"
#include "editing/keywordsdialog.h"
#include "editing/languagesdialog.h"
#include "editing/noisewordsdialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>

#include <deque>
#include <functional>

using namespace larkspan;
using namespace larkspan::testsupport;

namespace {

constexpr int Yes = 6;

const QString BusyText = datastore::LibraryBusyText + u" Please try again in a moment."_qs;

// The user's last click on a road, tried while another program writes and
// again once it is done.
class Tries
{
public:
    Tries(EditorWindow &e, QString storedSql) : m_e(e), m_storedSql(std::move(storedSql)) {}

    // `click` makes the write, its questions answered from `answers`; `kept`
    // tells whether the window still holds what was typed.
    void operator()(const std::function<void()> &click, const std::function<bool()> &kept,
                    const std::deque<int> &answers = {})
    {
        ScriptedMessages &messages = m_e.t.messages;
        {
            LibraryHeldElsewhere other(m_e.t.path(), m_e.t.db(), LibraryHeldElsewhere::Hold::Writing);
            QVERIFY(other.holds());
            messages.clear();
            messages.answers = answers;
            click();
            QVERIFY(other.waits() > 0);
            QStringList told;
            for (const auto &box : std::as_const(messages.shown)) {
                if (!(box.style & (datastore::MessageService::YesNo | datastore::MessageService::YesNoCancel)))
                    told << box.title + u": "_qs + box.text;
            }
            QCOMPARE(told, QStringList{datastore::InfoTitle + u": "_qs + BusyText});
            QVERIFY(kept());
            QCOMPARE(stored(), 0);
        }
        messages.clear();
        messages.answers = answers;
        click();
        QVERIFY2(!messages.shownTexts().contains(BusyText), qPrintable(messages.shownTexts().join(u'\n')));
        QCOMPARE(stored(), 1);
        m_done = true;
    }

    bool done() const { return m_done; }

private:
    int stored() { return m_e.t.scalar(m_storedSql).toInt(); }

    EditorWindow &m_e;
    QString m_storedSql;
    bool m_done = false;
};

using Road = std::function<void(EditorWindow &, Tries &)>;

// Opens a modal dialog through a menu command or a button and plays the
// user's part in it.
template <typename Dialog>
void inDialog(EditorWindow &e, const QString &window, const std::function<void()> &open,
              const std::function<void(Dialog &)> &act)
{
    e.registry.scripts[window] = [&](QWidget *w) {
        auto *d = qobject_cast<Dialog *>(w);
        QVERIFY(d);
        act(*d);
    };
    open();
}

// The edit of a node's name that the user sees in the tree; one that has
// closed stays a child of the tree until it is deleted.
QLineEdit *nameEdit(EditorWindow &e)
{
    for (auto *edit : e.tree().viewport()->findChildren<QLineEdit *>()) {
        if (!edit->isHidden())
            return edit;
    }
    return nullptr;
}

editing::ClassEditor *classEditor(EditorWindow &e)
{
    e.selectNode(u"a2f2"_qs);
    e.action(u"mnuEditClass"_qs)->trigger();
    return e.window<editing::ClassEditor>(editing::ClassEditorName);
}

} // namespace

// An editor opened on a saved record with a changed comment: its Save,
// and whether it still holds what was typed.
struct Typed
{
    std::function<void()> save;
    std::function<bool()> kept;
};
using Editing = std::function<Typed(EditorWindow &)>;

template <typename Editor>
Typed typedComment(Editor *d, QPlainTextEdit *comment)
{
    comment->setPlainText(u"Typed while importing"_qs);
    return {[d] { d->cmdSave->click(); },
            [d, comment] { return d->isVisible() && comment->toPlainText() == u"Typed while importing"_qs; }};
}

Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(Editing)

class tst_BusySaves : public QObject
{
    Q_OBJECT

private slots:
    void saveWhileAnotherProgramWrites_data();
    void saveWhileAnotherProgramWrites();
    void saveWhileAnImportRuns_data();
    void saveWhileAnImportRuns();
};

void tst_BusySaves::saveWhileAnotherProgramWrites_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("storedSql");

    QTest::newRow("new application") << Road([](EditorWindow &e, Tries &tries) {
        e.action(u"mnuFileNewApp"_qs)->trigger();
        auto *d = e.window<editing::ApplicationEditor>(editing::ApplicationEditorName);
        d->txtName->setText(u"Delta"_qs);
        d->txtComment->setPlainText(u"Keeps deltas"_qs);
        tries([d] { d->cmdSave->click(); }, [d] { return d->isVisible() && d->txtName->text() == u"Delta"_qs; });
    }) << u"SELECT count(*) FROM tblApplication WHERE appName = 'Delta'"_qs;

    QTest::newRow("class saved again") << Road([](EditorWindow &e, Tries &tries) {
        auto *d = classEditor(e);
        d->txtClassComment->setPlainText(u"Reads tokens"_qs);
        tries([d] { d->cmdSave->click(); },
              [d] { return d->isVisible() && d->txtClassComment->toPlainText() == u"Reads tokens"_qs; }, {Yes});
    }) << u"SELECT count(*) FROM tblClass WHERE classID = 2 AND classComment LIKE '%Reads tokens%'"_qs;

    QTest::newRow("new procedure") << Road([](EditorWindow &e, Tries &tries) {
        e.selectNode(u"a2f2c1"_qs);
        e.action(u"mnuFileNewCode"_qs)->trigger();
        auto *d = e.window<editing::CodeEditor>(editing::CodeEditorName);
        d->txtCodeName->setText(u"typed"_qs);
        d->txtCode->setPlainText(u"Sub typed()\nEnd Sub"_qs);
        d->txtCodeComment->setPlainText(u"Typed by hand"_qs);
        tries([d] { d->cmdSave->click(); },
              [d] { return d->isVisible() && d->txtCodeName->text() == u"typed"_qs && d->codeID() == 0; });
    }) << u"SELECT count(*) FROM tblCode WHERE codeName = 'typed'"_qs;

    QTest::newRow("keywords") << Road([](EditorWindow &e, Tries &tries) {
        auto *editor = classEditor(e);
        inDialog<editing::KeywordsDialog>(e, editing::KeywordsWindowName, [editor] { editor->cmdKeywords->click(); },
                                          [&tries](editing::KeywordsDialog &d) {
                                              d.txtKeywords->setPlainText(u"lexer grammar"_qs);
                                              tries([&d] { d.cmdSave->click(); }, [&d] {
                                                  return d.isVisible()
                                                      && d.txtKeywords->toPlainText() == u"lexer grammar"_qs;
                                              });
                                          });
    }) << u"SELECT count(*) FROM tblKeyword WHERE keyword = 'lexer grammar'"_qs;

    QTest::newRow("author added") << Road([](EditorWindow &e, Tries &tries) {
        auto *editor = classEditor(e);
        inDialog<editing::AuthorsDialog>(e, editing::AuthorsWindowName, [editor] { editor->cmdAuthor->click(); },
                                         [&tries](editing::AuthorsDialog &d) {
                                             d.cmdAdd->click();
                                             d.txtAuthorFName->setText(u"Ann"_qs);
                                             d.txtAuthorLName->setText(u"Lee"_qs);
                                             tries([&d] { d.cmdSave->click(); }, [&d] {
                                                 return d.isVisible() && d.txtAuthorLName->text() == u"Lee"_qs;
                                             });
                                         });
    }) << u"SELECT count(*) FROM tblAuthor a JOIN tbl_Author_Link l ON l.authorID = a.authorID "
          "WHERE a.authorLName = 'Lee' AND l.ownerID = 2 AND l.ownerTableID = 2"_qs;

    QTest::newRow("language added") << Road([](EditorWindow &e, Tries &tries) {
        inDialog<editing::LanguagesDialog>(e, u"fLanguage"_qs, [&e] { e.action(u"mnuEditLanguage"_qs)->trigger(); },
                                           [&tries](editing::LanguagesDialog &d) {
                                               d.cmdAdd->click();
                                               d.txtLanguage->setText(u"Rexx"_qs);
                                               tries([&d] { d.cmdSave->click(); },
                                                     [&d] { return d.txtLanguage->text() == u"Rexx"_qs; });
                                           });
    }) << u"SELECT count(*) FROM tblLanguage WHERE language = 'Rexx'"_qs;

    QTest::newRow("noise word added") << Road([](EditorWindow &e, Tries &tries) {
        inDialog<editing::NoiseWordsDialog>(e, u"fCommonWord"_qs, [&e] { e.action(u"mnuEditNoise"_qs)->trigger(); },
                                            [&tries](editing::NoiseWordsDialog &d) {
                                                d.txtAddcommonWord->setText(u"zzz"_qs);
                                                tries([&d] { d.cmdAdd->click(); },
                                                      [&d] { return d.txtAddcommonWord->text() == u"zzz"_qs; });
                                            });
    }) << u"SELECT count(*) FROM tblCommonWord WHERE commonWord = 'zzz'"_qs;

    QTest::newRow("class renamed in the tree") << Road([](EditorWindow &e, Tries &tries) {
        const QString key = u"a2f2"_qs;
        tries(
            [&e, key] {
                e.selectNode(key);
                e.action(u"mnuClassHideRename"_qs)->trigger();
                const QPointer<QLineEdit> label = nameEdit(e);
                QVERIFY(label);
                label->setText(u"Lexer"_qs);
                QTest::keyClick(label, Qt::Key_Return);
                // The edit typed into closes as the rename is tried.
                QTRY_VERIFY(!label || label->isHidden());
            },
            // The node goes on naming the class as it is stored, and the
            // edit is over: nothing opens again to store the name later.
            [&e, key] {
                return e.nodeText(key) == u"Parser"_qs && !QTest::qWaitFor([&e] { return nameEdit(e) != nullptr; }, 200);
            });
        QCOMPARE(e.nodeText(key), u"Lexer"_qs);
    }) << u"SELECT count(*) FROM tblClass WHERE classID = 2 AND className = 'Lexer'"_qs;
}

void tst_BusySaves::saveWhileAnotherProgramWrites()
{
    QFETCH(Road, road);
    QFETCH(QString, storedSql);
    EditorWindow e;
    QVERIFY(e.started);
    Tries tries(e, storedSql);
    road(e, tries);
    QVERIFY(tries.done());
    e.verifySound();
}

// While an import owns the library's writing, an editor's Save of a saved
// record is refused with the plain box before it asks whether to update:
// the question would hold the import while it is open, for an answer that
// could not be stored. Once the import has ended the same Save asks and
// stores.
void tst_BusySaves::saveWhileAnImportRuns_data()
{
    QTest::addColumn<Editing>("editing");
    QTest::addColumn<QString>("storedSql");
    QTest::newRow("application") << Editing([](EditorWindow &e) {
        e.selectNode(u"a2"_qs);
        e.action(u"mnuEditApp"_qs)->trigger();
        auto *d = e.window<editing::ApplicationEditor>(editing::ApplicationEditorName);
        return typedComment(d, d->txtComment);
    }) << u"SELECT count(*) FROM tblApplication WHERE appID = 2 AND appComment LIKE '%while importing%'"_qs;
    QTest::newRow("class") << Editing([](EditorWindow &e) {
        auto *d = classEditor(e);
        return typedComment(d, d->txtClassComment);
    }) << u"SELECT count(*) FROM tblClass WHERE classID = 2 AND classComment LIKE '%while importing%'"_qs;
    QTest::newRow("procedure") << Editing([](EditorWindow &e) {
        e.selectNode(u"a2f2c1"_qs);
        e.action(u"mnuEditCode"_qs)->trigger();
        auto *d = e.window<editing::CodeEditor>(editing::CodeEditorName);
        return typedComment(d, d->txtCodeComment);
    }) << u"SELECT count(*) FROM tblCode WHERE codeID = 1 AND codeComment LIKE '%while importing%'"_qs;
}

void tst_BusySaves::saveWhileAnImportRuns()
{
    QFETCH(Editing, editing);
    QFETCH(QString, storedSql);
    EditorWindow e;
    QVERIFY(e.started);
    const Typed typed = editing(e);
    ScriptedMessages &messages = e.t.messages;
    {
        datastore::LongRun importing(e.t.lib().connection());
        const datastore::LongRun::Pause betweenFiles(importing);
        messages.clear();
        messages.answers = {Yes};
        typed.save();
        QCOMPARE(messages.shownTexts(), QStringList{datastore::WriteRefusedText});
        QVERIFY(typed.kept());
        QCOMPARE(e.t.scalar(storedSql).toInt(), 0);
    }
    messages.clear();
    messages.answers = {Yes};
    typed.save();
    QCOMPARE(messages.shown.size(), 2);
    QVERIFY2(messages.shown.first().text.contains(u"Are you sure"_qs), qPrintable(messages.shown.first().text));
    QCOMPARE(e.t.scalar(storedSql).toInt(), 1);
    e.verifySound();
}

QTEST_MAIN(tst_BusySaves)
#include "tst_busysaves.moc"
