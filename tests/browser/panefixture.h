#pragma once

// The small library with keywords, for the tests of the navigation panes,
// started in the command tests' main window (a recording registry stands
// in for the windows of later subsystems), and pictures for a look by eye.

#include <QAbstractItemView>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTest>

// Needs QTest before it.
#include "commandfixture.h"
#include "datastore/keywords.h"

#include <functional>

namespace larkspan::testsupport {

// Every window the pane commands may ask for, so that no menu item is
// disabled for want of its window.
inline QStringList paneWindowNames()
{
    return commandWindowNames() << u"fTopicsFound"_qs;
}

// Keywords of the small library (fillSmallLibrary), each a keyword row of
// its own with its search words linked:
//   application 2 "Alpha": "alphaapp"
//   class 4 "Util": "utility shared"
//   procedure 1 "parse": "lexing shared"
//   procedure 2 "tokenize": "shared tokens"
inline int giveKeywords(TempLibrary &t, datastore::KeywordOwner owner, int id, const QString &text)
{
    const int keywordID = datastore::insertKeyword(t.lib(), text, 1);
    datastore::setOwnerKeywordID(t.lib(), owner, keywordID, id);
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
        datastore::linkSearchWord(t.lib(), word, keywordID);
    return keywordID;
}

inline void fillSmallKeywords(TempLibrary &t)
{
    using datastore::KeywordOwner;
    giveKeywords(t, KeywordOwner::Application, 2, u"alphaapp"_qs);
    giveKeywords(t, KeywordOwner::Class, 4, u"utility shared"_qs);
    giveKeywords(t, KeywordOwner::Code, 1, u"lexing shared"_qs);
    giveKeywords(t, KeywordOwner::Code, 2, u"shared tokens"_qs);
}

// Settings for the pane tests: `panes` sets the settings row's shown panes
// ("leftChildIndex = 1, rightChildIndex = 4"); the sides are contents and
// index left, search and favorites right.
inline std::function<void(TempLibrary &)> smallLibraryWith(const QString &panes,
                                                          const std::function<void(TempLibrary &)> &more = {})
{
    return [panes, more](TempLibrary &t) {
        fillSmallLibrary(t);
        fillSmallKeywords(t);
        t.exec(u"UPDATE tblWindowSize SET fContentPos = 'left', fIndexPos = 'left', fSearchPos = 'right', "
               "fBookmarkPos = 'right', leftChildWidth = 3600, rightChildWidth = 3600, "_qs
               + panes);
        if (more)
            more(t);
    };
}

// Saves a picture for a look by eye when LARKSPAN_SHOTS names a folder.
inline void saveShot(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("LARKSPAN_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QTest::qWait(20);
    widget.grab().save(QDir(folder).filePath(name + u".png"_qs));
}

// The main window with a popup menu drawn over it at the menu's place.
inline void saveShotWithMenu(QWidget &window, QMenu &menu, const QString &name)
{
    const QString folder = qEnvironmentVariable("LARKSPAN_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QTest::qWait(20);
    QPixmap picture = window.grab();
    {
        QPainter painter(&picture);
        painter.drawPixmap(window.mapFromGlobal(menu.pos()), menu.grab());
    }
    picture.save(QDir(folder).filePath(name + u".png"_qs));
}

// Clicks the right button on an item of a view (or, when `index` is
// invalid, on empty space halfway down a view whose rows end above it).
inline void rightClick(QAbstractItemView &view, const QModelIndex &index)
{
    const QPoint pos = index.isValid() ? view.visualRect(index).center()
                                       : QPoint(5, view.viewport()->height() / 2);
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, pos);
}

} // namespace larkspan::testsupport
