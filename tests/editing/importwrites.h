#pragma once

// The user's writes tried while an import stores its files and lets the
// event loop in between them: each writer as the user goes about it
// through the program's own windows, what the user saw, and whether the
// write is in the library. Shared by the test of writes during an import
// and the child process that test kills.
#include "dialogfixture.h"

#include "browser/contentspane.h"
#include "browser/indexpane.h"
#include "datastore/library.h"
#include "editing/codeeditor.h"
#include "editing/searchworddialog.h"
#include "importexport/road/importroad.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace importwrites {

using namespace larkspan;
using testsupport::EditorWindow;

enum class Writer { NewProcedure, EditedProcedure, TreeDelete, IndexWord, TreeRename };

const QString NewName = QStringLiteral("typedByUser");
const QString EditedLine = QStringLiteral("typedLine = 1");
const QString NewWord = QStringLiteral("lexer");
const QString NewLabel = QStringLiteral("tokenizeAll");

// The small library with its keywords (see panefixture.h); contents on the
// left, the index on the right.
inline void fillLibrary(testsupport::TempLibrary &t)
{
    testsupport::fillSmallLibrary(t);
    testsupport::fillSmallKeywords(t);
}

// What the user saw of the write.
struct Outcome
{
    bool claimed = false;   // told it was done
    bool told = false;      // told it was refused while the import stores files
    bool kept = false;      // the window still holds what was typed (the tree its node,
                            // a refused label the stored name, its edit over)
    int key = 0;            // the key the editor holds afterwards
};

// Everything the user does before the last click: the window opened and
// filled, the node selected. Done before the import starts.
struct Prepared
{
    QPointer<editing::CodeEditor> editor;
};

inline Prepared prepare(EditorWindow &e, Writer writer)
{
    Prepared p;
    switch (writer) {
    case Writer::NewProcedure:
        e.selectNode(QStringLiteral("a2f2c1"));
        e.action(QStringLiteral("mnuFileNewCode"))->trigger();
        p.editor = e.window<editing::CodeEditor>(editing::CodeEditorName);
        p.editor->txtCodeName->setText(NewName);
        p.editor->txtCode->setPlainText(QStringLiteral("Sub typedByUser()\nEnd Sub"));
        p.editor->txtCodeComment->setPlainText(QStringLiteral("Typed while importing"));
        break;
    case Writer::EditedProcedure:
        e.selectNode(QStringLiteral("a2f2c1"));
        e.action(QStringLiteral("mnuEditCode"))->trigger();
        p.editor = e.window<editing::CodeEditor>(editing::CodeEditorName);
        p.editor->txtCode->setPlainText(QStringLiteral("Sub parse()\n") + EditedLine + QStringLiteral("\nEnd Sub"));
        break;
    case Writer::TreeDelete:
    case Writer::TreeRename:
        e.selectNode(QStringLiteral("a2f2c2"));
        break;
    case Writer::IndexWord:
        break;
    }
    return p;
}

// The last click, made while the import lets the event loop in.
inline Outcome act(EditorWindow &e, Writer writer, const Prepared &p)
{
    auto &messages = e.t.messages;
    const qsizetype before = messages.shown.size();
    Outcome o;
    switch (writer) {
    case Writer::NewProcedure:
    case Writer::EditedProcedure:
        messages.answers = {datastore::MessageService::Yes};   // the update question
        p.editor->cmdSave->click();
        o.kept = p.editor && p.editor->isVisible()
            && (writer == Writer::NewProcedure ? p.editor->txtCodeName->text() == NewName
                                               : p.editor->txtCode->toPlainText().contains(EditedLine));
        o.key = p.editor ? p.editor->codeID() : 0;
        break;
    case Writer::TreeDelete:
        messages.answers = {datastore::MessageService::Yes};   // the delete question
        e.action(QStringLiteral("mnuFileDelete"))->trigger();
        o.kept = e.tree().node(QStringLiteral("a2f2c2")) != nullptr;
        break;
    case Writer::IndexWord: {
        bool open = false;
        e.registry.scripts[editing::SearchWordDialogName] = [&](QWidget *w) {
            auto *d = qobject_cast<editing::SearchWordDialog *>(w);
            d->txtNew->setText(NewWord);
            d->cmdSave->click();
            open = d->isVisible();
            o.kept = open && d->txtNew->text() == NewWord;
        };
        browser::indexPaneOf(e.w->loadedPane(browser::Pane::Index))
            ->editSearchWord(0, 0, 1, QStringLiteral("lexing"));
        // The dialog closes only when the word was stored; it says nothing then.
        o.claimed = !open;
        break;
    }
    case Writer::TreeRename: {
        browser::KeyedTree &tree = e.tree();
        const auto editor = [&tree] {
            return qobject_cast<QLineEdit *>(
                tree.indexWidget(tree.indexFromItem(tree.node(QStringLiteral("a2f2c2")))));
        };
        browser::contentsPaneOf(e.w->loadedPane(browser::Pane::Contents))->startLabelEdit();
        const QPointer<QLineEdit> typed = editor();
        if (!typed)
            break;
        typed->setText(NewLabel);
        QTest::keyClick(typed, Qt::Key_Return);
        // The edit ends once the key is handled, the name stored or not: a
        // refused one is dropped, as its box says, the label showing the
        // stored name, and no edit opens again to store it later.
        o.kept = QTest::qWaitFor([&] { return !typed || typed->isHidden(); }, 2000)
            && !QTest::qWaitFor([&] { return editor() != nullptr; }, 200)
            && e.nodeText(QStringLiteral("a2f2c2")) == QStringLiteral("tokenize");
        // A rename says nothing when done: the label shows the new name.
        o.claimed = e.nodeText(QStringLiteral("a2f2c2")) == NewLabel;
        break;
    }
    }
    messages.answers.clear();
    for (qsizetype i = before; i < messages.shown.size(); ++i) {
        const QString &text = messages.shown.at(i).text;
        o.told = o.told || text == datastore::WriteRefusedText;
        o.claimed = o.claimed || text == QStringLiteral("The code information has been successfully saved.")
            || text == QStringLiteral("'tokenize' has been successfully deleted.");
    }
    return o;
}

// The write is in the library.
inline bool stored(datastore::Connection &db, Writer writer)
{
    const auto scalar = [&db](const QString &sql) {
        auto rs = db.query(sql);
        return rs && !rs->isEmpty() ? rs->value(0, 0).toInt() : -1;
    };
    switch (writer) {
    case Writer::NewProcedure:
        return scalar(QStringLiteral("SELECT count(*) FROM tblCode WHERE codeName = '") + NewName + u'\'') == 1;
    case Writer::EditedProcedure:
        return scalar(QStringLiteral("SELECT count(*) FROM tblCode WHERE codeID = 1 AND code LIKE '%") + EditedLine
                      + QStringLiteral("%'"))
            == 1;
    case Writer::TreeDelete:
        return scalar(QStringLiteral("SELECT count(*) FROM tblCode WHERE codeID = 2")) == 0;
    case Writer::IndexWord:
        return scalar(QStringLiteral("SELECT count(*) FROM tblSearchWord WHERE searchWord = '") + NewWord + u'\'')
            == 1;
    case Writer::TreeRename:
        return scalar(QStringLiteral("SELECT count(*) FROM tblCode WHERE codeID = 2 AND codeName = '") + NewLabel
                      + u'\'')
            == 1;
    }
    return false;
}

// The key the editor holds names its own procedure ("parse", or the one
// the user made), or nothing.
inline bool keyIsTheUsers(datastore::Connection &db, Writer writer, int key)
{
    if (key == 0)
        return writer != Writer::EditedProcedure;
    auto rs = db.query(QStringLiteral("SELECT codeName FROM tblCode WHERE codeID = ?1"), {key});
    return rs && !rs->isEmpty()
        && rs->text(0, u"codeName") == (writer == Writer::EditedProcedure ? QStringLiteral("parse") : NewName);
}

// A module that the import stores in several steps: a class comment,
// author and date, and two commented procedures.
inline QByteArray module(int n)
{
    const QByteArray name = "M" + QByteArray::number(n);
    return "Attribute VB_Name = \"" + name + "\"\n' Module " + name + " keeps words\n' Author: Ann Lee\n"
           "' Date: 1/2/2003\nOption Explicit\n' Does A for " + name + "\nSub A()\nEnd Sub\n"
           "' Does B with shared words\nSub B()\nEnd Sub\n";
}

inline QStringList writeModules(const QString &folder, int count)
{
    QStringList files;
    for (int n = 1; n <= count; ++n) {
        files << QStringLiteral("M%1.bas").arg(n);
        QFile file(QDir(folder).filePath(files.last()));
        if (file.open(QIODevice::WriteOnly))
            file.write(module(n));
    }
    return files;
}

// The import's face: the road's clock moves only while M3.bas is stored,
// so the event loop comes in right after it (between files, where the
// road lets it in), and the user's click falls into that turn.
struct PausingFace : importexport::ImportFace
{
    std::function<void()> onPause;
    bool inTarget = false;
    bool paused = false;
    QStringList reports;

    void fileStarted(const QString &content) override { inTarget = content == QStringLiteral("Importing M3.bas"); }
    void yieldToEvents() override
    {
        if (inTarget && !paused) {
            paused = true;
            onPause();
        }
    }
    void showReport(const QString &text) override { reports << text; }
};

// A clock that moves only while M3.bas is stored, and only twice: one turn
// of the event loop falls after that file.
inline std::function<qint64()> targetClock(const PausingFace &face)
{
    return [&face, now = qint64(0), ticks = 0]() mutable {
        if (face.inTarget && ticks < 2) {
            ++ticks;
            now += 300;
        }
        return now;
    };
}

inline importexport::ImportRequest request(const QString &folder, const QStringList &files)
{
    importexport::ImportRequest r;
    r.files = files;
    r.appName = QStringLiteral("Demo");
    r.appPath = folder;
    r.languageText = QStringLiteral("Visual Basic");
    return r;
}

} // namespace importwrites
