#pragma once

#include "library.h"

namespace larkspan::datastore {

// Formats every procedure comment of the class for the language (after the
// class's language changed) and writes it back, all in one unit: after a
// failure (reported) no comment is changed. Empty comments and comments of
// blanks only stay as they are.
bool reformatClassComments(Library &lib, int classID, int languageID);

} // namespace larkspan::datastore
