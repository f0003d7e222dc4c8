#pragma once

#include <QString>

namespace larkspan::text {

// The item kind in author and date links: 1 application, 2 class, 3 procedure.
int getOwnerTypeID(int appID, int classID, int codeID);
// "Application", "Class", "Code", or the empty text for any other kind.
QString getOwnerTypeName(int ownerTableID);
// What the program says of an item deleted while a window still shows it
// (another copy of the program deleted it): "This application has been
// deleted.", "This class has been deleted.", "This code snippet has been
// deleted."; the empty text for any other kind.
QString deletedSentence(int ownerTableID);

} // namespace larkspan::text
