#pragma once

#include "connection.h"
#include "library.h"
#include "statements.h"   // openWindowSizeRS: the whole settings row

#include <QString>

#include <optional>

namespace larkspan::datastore {

// The program's configuration is the settings row 1 of tblWindowSize. The
// main window writes the nine geometry values at shut-down; the pane
// configuration dialog writes the four sides. Sizes and positions are twips,
// 32-bit: a wide desktop passes 32,767 twips and a window left of the
// primary screen has a negative left edge.

// fContentPos, fIndexPos, fSearchPos, fBookmarkPos of row 1.
std::optional<RecordSet> openPanePositions(const Library &lib);
bool windowSizeRowExists(const Library &lib);
bool insertWindowSize(const Library &lib, int width, int height, int left, int top, int leftIndex, int rightIndex,
                      bool wrap, int leftWidth, int rightWidth);
bool updateWindowSize(const Library &lib, int width, int height, int left, int top, int leftIndex, int rightIndex,
                      bool wrap, int leftWidth, int rightWidth);
// The arguments come in this order; each is written to its own column.
bool savePanePositions(const Library &lib, const QString &contentPos, const QString &searchPos,
                       const QString &indexPos, const QString &bookmarkPos);

// The settings row as values. A side is empty while it was never saved.
struct WindowSettings
{
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int leftChildIndex = 0;    // 1 contents, 2 search, 3 index, 4 favorites, 0 none
    int rightChildIndex = 0;
    bool wrap = false;         // true: the page does not wrap its lines
    int leftChildWidth = 0;
    int rightChildWidth = 0;
    QString contentPos;        // "left", "right" or empty
    QString indexPos;
    QString searchPos;
    QString bookmarkPos;
};

// Row 1 through openWindowSizeRS; nothing when there is no row or the read
// failed (reported), and the program then keeps its initial layout.
std::optional<WindowSettings> readWindowSettings(const Library &lib);
// The shut-down save: the nine geometry values into row 1, which is made
// when it is missing. The sides are the configuration dialog's to write.
// A library that cannot be written here, or that another program is
// writing, is left as it is, without a word.
bool saveWindowSize(const Library &lib, const WindowSettings &settings);

} // namespace larkspan::datastore
