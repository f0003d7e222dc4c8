#include "upgrade.h"

#include "progress.h"
#include "textindex.h"

namespace larkspan::datastore {

namespace {

// Reported as part of opening the library.
constexpr int UpgradeLibraryCode = 11151;

// The trigram indexes of the code and comment searches. Building them reads
// every text once, which takes a while on a large library: the progress
// window shows it.
void textIndexes(Library &lib, Connection &db)
{
    lib.textIndexed = textIndexesPresent(db);
    if (lib.textIndexed)
        return;
    if (lib.progressWindow)
        lib.progressWindow(true, QStringLiteral("Building the search index"));
    auto built = buildTextIndexes(db, [&lib](int percent) { setProgress(lib, percent); });
    if (lib.progressWindow)
        lib.progressWindow(false, QString());
    if (!built) {
        lib.report(UpgradeLibraryCode, built.error());
        return;
    }
    lib.textIndexed = true;
}

} // namespace

void upgradeLibrary(Library &lib)
{
    Connection *db = lib.connection();
    if (!db)
        return;
    textIndexes(lib, *db);
}

} // namespace larkspan::datastore
