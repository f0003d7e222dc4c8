#pragma once

#include "library.h"

namespace larkspan::datastore {

// What this build keeps in a library beside the tables an older build (or
// the supplied library) already has: each step checks whether its work is
// in the file and, when not, does it once, in one unit, while the library
// is opened. A step that fails leaves the file as it was; the library stays
// usable without what the step adds (searches then read every text).
void upgradeLibrary(Library &lib);

} // namespace larkspan::datastore
