#pragma once

#include "connection.h"
#include "library.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace larkspan::datastore {

// The noise words: words too common to be search words. Every text here is
// plain and reaches the database bound; words compare ignoring case. A
// failure is reported with the operation's code and gives nothing or false.

// The longest noise word, in characters of the plain text.
inline constexpr int NoiseWordLength = 255;

// Every noise word, field commonWord.
std::optional<RecordSet> openCommonWords(const Library &lib);
// The rows that hold the word (none when it is no noise word); nothing for a
// word longer than NoiseWordLength, which cannot be one.
std::optional<RecordSet> findCommonWord(const Library &lib, const QString &word);
// Stores a word of 1 to NoiseWordLength characters that is not yet a noise
// word; true when it added the row.
bool insertCommonWord(Library &lib, const QString &word);
bool deleteCommonWord(Library &lib, const QString &word);
// Turns deleted index words into noise words: each is cleaned of punctuation
// and stored unless the cleaning left nothing, it is too long or it is a
// noise word already. Stops at the first failure (false); the words before
// it stay stored.
bool addCommonWords(Library &lib, const QStringList &words);

// Fills lib.commonWords from the table, once at start-up. A failed read
// leaves the list as it was (unloaded at start-up: no word counts as noise).
void loadCommonWords(Library &lib);

} // namespace larkspan::datastore
