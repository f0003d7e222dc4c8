#pragma once

#include <optional>
#include <vector>

namespace larkspan::datastore {

// The characters c for which some character X with the matcher's fold(X) = c
// is folded by SQLite's trigram tokenizer to another character than c is,
// sorted: a sequence holding c could miss a text the LIKE matches, so c never
// goes into an index query. Found by running the tokenizer itself over every
// character, which takes a while: the build does it once (trigramFoldTable
// below), and the program only when it runs on another SQLite or Qt than the
// one it was built with. Nothing when the tokenizer cannot be reached.
std::optional<std::vector<char32_t>> computeUnsafeFoldCharacters();

// The same list as this build computed it, when the SQLite and Qt this
// process runs on are those it was computed with; nothing otherwise.
std::optional<std::vector<char32_t>> builtUnsafeFoldCharacters();

} // namespace larkspan::datastore
