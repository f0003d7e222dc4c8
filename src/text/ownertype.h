#pragma once

#include <QString>

namespace larkspan::text {

// The item kind in author and date links: 1 application, 2 class, 3 procedure.
int getOwnerTypeID(int appID, int classID, int codeID);
// "Application", "Class", "Code", or the empty text for any other kind.
QString getOwnerTypeName(int ownerTableID);

} // namespace larkspan::text
