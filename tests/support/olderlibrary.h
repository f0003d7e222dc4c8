#pragma once

#include "datastore/connection.h"

#include <QString>

namespace larkspan::testsupport {

// Makes the library open on `db` (this build's, at LibraryVersion) the
// library a build of `version` (1 up to the one before LibraryVersion) left:
// what each later upgrade step added is taken out again, and the saved
// queries of that version put back where they read other columns than this
// build's. Its rows and their keys stay, as far as that version had them.
// False, with a warning, when a step fails.
bool makeOlderLibrary(datastore::Connection &db, int version);

// While it lasts, the files this thread opens are opened as their modes
// say, also when the tests run as root (which otherwise writes a file of
// mode 0444): the thread's right to override a file's mode is set aside,
// and given back at the end. Nothing changes for a user that has no such
// right. Threads started meanwhile keep the setting.
class FileModesHold final
{
public:
    FileModesHold();
    ~FileModesHold();
    FileModesHold(const FileModesHold &) = delete;
    FileModesHold &operator=(const FileModesHold &) = delete;

private:
    bool m_setAside = false;
};

} // namespace larkspan::testsupport
