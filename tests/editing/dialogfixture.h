#pragma once

// For the tests of the editing dialogs: the index list beside the library's
// words (after each change the list shows exactly the words the library
// holds), and pictures of a dialog for a look by eye.
#include "editorfixture.h"
#include "../browser/panefixture.h"

#include <QAbstractItemView>

#include <algorithm>

namespace larkspan::testsupport {

// The index list's entries, in order.
inline QStringList indexEntries(EditorWindow &e)
{
    auto *view = e.w->loadedPane(browser::Pane::Index)->findChild<QAbstractItemView *>(u"lstIndex"_qs);
    QStringList words;
    for (int r = 0; view && r < view->model()->rowCount(); ++r)
        words << view->model()->index(r, 0).data().toString();
    return words;
}

// The library's search words, in the index list's order.
inline QStringList libraryWords(EditorWindow &e)
{
    QStringList words;
    auto rs = e.t.db().query(u"SELECT searchWord FROM tblSearchWord"_qs);
    for (const auto &row : rs->rows())
        words << row.front().toString();
    std::sort(words.begin(), words.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return words;
}

// The dialog at its size and half as large again, when LARKSPAN_SHOTS names
// a folder; the dialog keeps its size.
inline void saveShotsAtTwoSizes(QWidget &dialog, const QString &name)
{
    saveShot(dialog, name + u"-default"_qs);
    const QSize size = dialog.size();
    dialog.resize(size * 3 / 2);
    saveShot(dialog, name + u"-enlarged"_qs);
    dialog.resize(size);
}

} // namespace larkspan::testsupport
