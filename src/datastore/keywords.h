#pragma once

#include "library.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace larkspan::datastore {

// Keyword rows and search words.
//
// An item's keywords are kept twice: as one text (its tblKeyword row) and as
// separate words, each stored once in tblSearchWord and linked to every
// keyword row that holds it. Every text here is plain and reaches the
// database bound. A failure is reported with the operation's code and gives
// 0 or false.

// The longest search word, in characters of the plain text. A longer word
// stays in its keyword text but never becomes a search word.
inline constexpr int SearchWordLength = 50;
// True for a word of 1 to SearchWordLength characters.
bool fitsSearchWord(const QString &word);

// The items that point to a keyword row; the values are the owner kinds of
// author and date links.
enum class KeywordOwner { Application = 1, Class = 2, Code = 3 };

// A new keyword row keyed by the largest keywordID + 1; answers that key.
int insertKeyword(Library &lib, const QString &keyword, int separatorID);
// Points the item to a keyword row (0 clears it, as copies write).
bool setOwnerKeywordID(Library &lib, KeywordOwner owner, int keywordID, int id);
bool updateKeyword(Library &lib, const QString &keyword, int separatorID, int keywordID);

// Finds or stores the word and links it once to the keyword row. Nothing
// happens for keyword row 0 (its insert failed), for an empty word or for a
// word longer than SearchWordLength. A word stored for the first time goes
// to lib.indexWordAdded. True when the word is linked.
bool linkSearchWord(Library &lib, const QString &word, int keywordID);
// Hands words stored for the first time to the index list: all at once to
// lib.indexWordsAdded, or else one by one to lib.indexWordAdded.
void announceIndexWords(Library &lib, const QStringList &words);
// Links the words to a keyword row that was just made and links nothing
// yet, as linkSearchWord would one by one: a word met again (in any letter
// case) is linked once. Inside a write transaction each word is looked up
// once for the whole transaction (Connection::transactionKeys). False
// after a failure.
bool linkNewKeywordWords(Library &lib, int keywordID, const QStringList &words);
// A new search word keyed by the largest searchWordID + 1; 0 for an empty or
// too long word.
int insertSearchWord(Library &lib, const QString &word);
// The word's row, found ignoring case; 0 when there is none.
int getSearchWordID(const Library &lib, const QString &searchWord);
// Renames the word for every item that links it. Refused (false) for an
// empty or too long word and for a word that another row already holds:
// each word is stored once.
bool renameSearchWord(Library &lib, int searchWordID, const QString &word);

enum class Relink {
    NotDone,           // a failure (reported) or nothing to move
    Moved,             // the link moved; other keyword rows still link the old word
    OldWordDeleted,    // the link moved and the old word, now unlinked, is gone
};
// Moves one keyword row's link from the old search word to the new one (the
// merge of two index words). When the keyword row links the new word
// already, the old link is dropped instead, so no pair is ever linked twice.
// The old word is deleted only when no keyword row links it any more; the
// index list drops its entry only for OldWordDeleted.
Relink relinkSearchWord(Library &lib, int keywordID, int oldSearchWordID, int newSearchWordID);
// Deletes a search word that no keyword row links; a linked word stays.
// True when the row is deleted.
bool deleteSearchWordByID(Library &lib, int searchWordID);

// The search words a keyword row links, as stored; nothing after a failure,
// reported with the caller's code.
std::optional<QStringList> getKeywordSearchWords(const Library &lib, int code, int keywordID);
// Of the given words, those the library no longer holds as written: deleted,
// or stored now in another letter case. An index list that showed them drops
// them; a failed look-up (reported with the caller's code) counts as gone, so
// the list never keeps a word it cannot vouch for.
QStringList searchWordsGone(const Library &lib, int code, const QStringList &words);

// The application's keyword row; 0 when it has none.
int getKeywordIDByAppID(const Library &lib, int appID);

} // namespace larkspan::datastore
