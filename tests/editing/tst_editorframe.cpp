// The item editor frame through a minimal editor derived from it: the
// ask-save wording and what New and closing do after each answer.
#include "editorfixture.h"

#include "editing/editorframe.h"

#include <QLineEdit>
#include <QPushButton>

using namespace larkspan;
using namespace larkspan::testsupport;

namespace {

constexpr int Yes = 6;
constexpr int No = 7;
constexpr int Cancel = 2;

// One name box; its save stores nothing while the name is empty.
class MinimalEditor final : public editing::EditorFrame
{
public:
    explicit MinimalEditor(browser::BrowserServices &services)
        : EditorFrame(services, QStringLiteral("Minimal"), 1, nullptr)
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
        txtName = new QLineEdit(this);
        txtID = new QLineEdit(this);
        txtDate = new QLineEdit(this);
        m_dateBox = txtDate;
        m_keywordsButton = new QPushButton(this);
        m_authorsButton = new QPushButton(this);
        m_commentBox = new QLineEdit(this);
        track(txtName, QStringLiteral("Name"), QStringLiteral("name"), datastore::ItemColumn::Name, true);
        track(m_dateBox, QStringLiteral("Date"), DatesKey, datastore::ItemColumn::Dates);
    }

    bool save() override
    {
        if (!require(!txtName->text().isEmpty(), QStringLiteral("Please enter a name."), txtName))
            return false;
        ++saves;
        txtID->setText(QStringLiteral("9"));
        markSaved();
        return true;
    }

    void loadSaved(const QString &name)
    {
        loadOnce(9);
        txtID->setText(QStringLiteral("9"));
        txtName->setText(name);
        setSavedValue(txtName, name);
    }

    QLineEdit *txtName;
    QLineEdit *txtID;
    QLineEdit *txtDate;
    int saves = 0;

protected:
    QString newRecordSentence() const override { return QStringLiteral("You are adding a new thing, but have not saved it."); }
    bool showsSavedRecord() const override { return !txtID->text().isEmpty(); }
    QString ownerName() const override { return txtName->text(); }
    void clearForm() override
    {
        for (QLineEdit *box : {txtName, txtID}) {
            box->clear();
            setSavedValue(box, QString());
        }
    }
    void loadRecord(int) override {}
    std::optional<StoredRecord> readStored(int) override { return StoredRecord{true, {}, 0}; }
    QString nodeKeyOf(const StoredRecord &) const override { return QString(); }
};

class TestEditorFrame : public QObject
{
    Q_OBJECT

private slots:
    void wording()
    {
        EditorWindow e;
        MinimalEditor d(*e.w);
        d.loadSaved(u"Name"_qs);
        d.txtName->setText(u"name"_qs);   // a change of letter case is a change
        e.t.messages.answers = {Cancel};
        d.cmdAddNew_Click();
        QCOMPARE(e.t.messages.last().text,
                 u"You have changed Name, and possibly other information.\r\nWould you like to update the changes?"_qs);
        QCOMPARE(e.t.messages.last().title, u"Larkspan Question"_qs);
        QCOMPARE(e.t.messages.last().style, 35);
        QVERIFY(d.nameChanged());

        d.txtName->setText(u"Name"_qs);   // back to the loaded text: unchanged
        e.t.messages.clear();
        d.cmdAddNew_Click();
        QVERIFY(e.t.messages.shown.isEmpty());
        QCOMPARE(d.recordID(), 0);

        d.txtName->setText(u"x"_qs);
        e.t.messages.answers = {Cancel};
        d.cmdAddNew_Click();
        QCOMPARE(e.t.messages.last().text,
                 u"You are adding a new thing, but have not saved it.\r\nWould you like to save it?"_qs);
    }

    // What New and closing do after each answer. A Yes whose save stops at
    // a check keeps the dialog as it was: the edits are not lost. Whatever
    // New's answer, no keyword row stays pending for the next new record.
    void roads_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<int>("saves");
        for (const bool closing : {false, true}) {
            const char *road = closing ? "close" : "new";
            QTest::addRow("%s: cancel", road) << closing << "typed" << Cancel << false << 0;
            QTest::addRow("%s: no", road) << closing << "typed" << No << true << 0;
            QTest::addRow("%s: yes", road) << closing << "typed" << Yes << true << 1;
            QTest::addRow("%s: yes, failing check", road) << closing << "" << Yes << false << 0;
        }
    }

    void roads()
    {
        QFETCH(bool, closing);
        QFETCH(QString, name);
        QFETCH(int, answer);
        QFETCH(bool, goesOn);
        QFETCH(int, saves);
        EditorWindow e;
        MinimalEditor d(*e.w);
        d.loadOnce(0);
        d.show();
        d.txtName->setText(name);
        d.txtDate->setText(u"1/2/2003"_qs);
        d.keywords().setKeywordID(42);   // made while it was new, before the save stopped
        e.t.messages.answers = {answer};
        if (closing)
            d.close();
        else
            d.cmdAddNew_Click();
        QCOMPARE(d.saves, saves);
        if (closing)
            QCOMPARE(d.isVisible(), !goesOn);
        else
            QCOMPARE(d.txtName->text(), goesOn ? QString() : name);
        if (!closing)
            QCOMPARE(d.keywords().keywordID(), 0);
        if (answer == Yes && !goesOn)
            QCOMPARE(e.t.messages.last().text, u"Please enter a name."_qs);
    }
};

} // namespace

QTEST_MAIN(TestEditorFrame)
#include "tst_editorframe.moc"
