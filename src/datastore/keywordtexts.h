#pragma once

#include "library.h"

#include <QString>
#include <QStringList>

namespace larkspan::datastore {

// Keyword texts made from free text and split into search words. The texts
// are plain (apostrophes are not doubled) and in their stored form (CR LF
// line ends). Each operation is one all-or-nothing write: after a failure
// (reported by the writer that met it) nothing of it stays in the library.

// Makes the keyword row of an item that is saved without one, from its
// comment: the words buildKeywordText keeps (noise words from
// lib.commonWords), separated by blanks (separatorID 1), each linked as a
// search word. Answers the new keywordID; 0 when no word survives (nothing
// is stored) or after a failure.
int createKeywords(Library &lib, const QString &text);

// The same for an item stored by an import. When a row is made its key is
// written into keywordID; otherwise keywordID keeps the caller's value.
void addImportKeywords(Library &lib, const QString &text, int &keywordID);
// Its two halves: the keyword text made of the item's text, and the row
// made of that keyword text. The first depends on nothing but the text and
// the noise words, so an import that meets one comment in many files makes
// its keyword text once.
QString importKeywordText(const Library &lib, const QString &text);
void addImportKeywordText(Library &lib, const QString &keyword, int &keywordID);

// A new keyword row of the text as typed for an item (noise words already
// taken out), with its separator (separatorID and its characters), and its
// search words; one unit. Answers the new keywordID; 0 after a failure.
int insertKeywordText(Library &lib, const QString &text, int separatorID, const QString &separator);

// Splits a keyword text at every occurrence of the separator (exact
// characters; an empty separator means a blank) and links each piece as a
// search word of the keyword row. Empty pieces and pieces longer than
// SearchWordLength are skipped without a message; the keyword text keeps
// them. False after a failure or for keyword row 0.
bool saveSearchWords(Library &lib, int keywordID, const QString &text, const QString &separator);

// Holds back the words that reach lib.indexWordAdded or lib.indexWordsAdded
// while a unit of writes is open, so that the index list never shows a word
// whose unit was rolled back: flush() after the commit hands them on, all at
// once; leaving the scope without flush() drops them. Units may nest; the
// inner hands its words to the outer.
class IndexWordsAfterCommit final
{
public:
    explicit IndexWordsAfterCommit(Library &lib);
    ~IndexWordsAfterCommit();
    IndexWordsAfterCommit(const IndexWordsAfterCommit &) = delete;
    IndexWordsAfterCommit &operator=(const IndexWordsAfterCommit &) = delete;

    void flush();

private:
    Library &m_lib;
    std::function<void(const QString &)> m_hook;
    std::function<void(const QStringList &)> m_manyHook;
    QStringList m_words;
    bool m_restored = false;
};

} // namespace larkspan::datastore
