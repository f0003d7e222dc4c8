#pragma once

#include "library.h"

#include <QString>

namespace larkspan::datastore {

// The favorites list: a class favorite is a tblFavorite row with appID and
// classID and no codeID; a procedure favorite fills all three. A class and
// procedures of it can be favorites side by side.

// Makes the item that the page tag names ("f" + classID or "c" + codeID) a
// favorite unless it is one already; true when it is one afterwards. A tag
// that names no number, or an item that is not in the library, is reported
// and nothing is written.
bool addFavorite(const Library &lib, const QString &pageTag);

// Removes one favorite row; codeID 0 names the class favorite, which leaves
// the favorites of the class's procedures alone.
bool deleteFavorite(const Library &lib, int appID, int classID, int codeID);

// Removes the favorite of procedure codeID, or for codeID 0 the class
// favorite of classID, by the favorite row's own identifiers: it goes even
// when its item has been deleted or moved to another owner since the list
// was filled, which the owner look-up behind deleteFavorite cannot match.
bool deleteFavoriteOf(const Library &lib, int classID, int codeID);

} // namespace larkspan::datastore
