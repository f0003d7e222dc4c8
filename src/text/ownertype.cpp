/*
 * Maps an item's three ids to its owner kind, and that kind to its name and to its deleted-item
 * sentence.
 */
#include "ownertype.h"

namespace larkspan::text {

int getOwnerTypeID(int appID, int classID, int codeID)
{
    // A positive code id wins whatever the other ids are. A class needs a code id of exactly 0, so
    // (1, 2, -1) falls through every test and gives 0.
    if (codeID > 0)
        return 3;
    if (classID > 0 && codeID == 0)
        return 2;
    if (appID > 0 && classID == 0 && codeID == 0)
        return 1;
    return 0;
}

QString getOwnerTypeName(int ownerTableID)
{
    switch (ownerTableID) {
    case 1: return QStringLiteral("Application");
    case 2: return QStringLiteral("Class");
    case 3: return QStringLiteral("Code");
    default: return {};
    }
}

QString deletedSentence(int ownerTableID)
{
    switch (ownerTableID) {
    case 1: return QStringLiteral("This application has been deleted.");
    case 2: return QStringLiteral("This class has been deleted.");
    case 3: return QStringLiteral("This code snippet has been deleted.");
    default: return {};
    }
}

} // namespace larkspan::text
