#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace larkspan::text {

// The word tools that clean keyword texts and noise words. They know no
// database and cannot fail.

// The text without blanks (character 32) at either end; tabs and line
// breaks are not blanks here.
QString trimBlanks(QStringView text);

// The 40 texts that replacePunctuation turns into blanks, in the order it
// replaces them. The order matters: the replacements run one after the other.
const QStringList &punctuationTable();

// The text trimmed of blanks, every punctuation entry replaced by one blank,
// then runs of three and of two blanks each shortened once (five blanks
// become two), and an apostrophe at either end of the text cut. Not trimmed
// again: the result may begin or end with a blank. Texts are plain
// (apostrophes are not doubled): quoting apostrophes at either end of a word
// go, an apostrophe inside a word ("don't") stays.
QString replacePunctuation(const QString &text);

// The delimited list without the word, compared ignoring case. Of two
// neighbouring occurrences only the first goes (they share a delimiter);
// a list that held nothing but the word gives the empty text.
QString removeFromDelimitedList(const QString &list, const QString &word, const QString &delimiter);

// The noise words, read once at start-up and kept as one blank-delimited
// text, so testing a word costs a substring search and no database access.
// A default list was never loaded and holds nothing, not even the empty
// word; a list loaded from an empty table treats only the empty word as noise.
class NoiseWordList
{
public:
    NoiseWordList() = default;
    explicit NoiseWordList(const QStringList &words);

    // True when the word is a noise word, in any letter case. Words holding
    // blanks match where they stand side by side in the list.
    bool isCommonWord(QStringView word) const;
    // " " + each word followed by " " + " ".
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// True when the whole item reads as a number: an integer or a decimal, with
// an optional sign, thousands commas and exponent ("12", "-1.5", ".5",
// "1,000", "2e10").
bool isNumericText(QStringView item);

// The text's items, split at every separator (letters compared ignoring
// case) and trimmed with trimAll, without empty items, numbers and noise
// words, joined by the separator; "" when nothing is kept.
QString removeCommonWords(const QString &text, const QString &separator, const NoiseWordList &noise);
// As removeCommonWords, and every item that begins with a digit goes too.
QString filterSearchWords(const QString &text, const QString &separator, const NoiseWordList &noise);
// The blank-separated words, each kept once as it was first written (a
// repeat is recognised ignoring case), joined by single blanks.
QString removeDuplicateWords(const QString &text);

// The keyword text suggested for a free text (usually an item's comment, in
// its stored form with CR LF line ends): punctuation gone, numbers, words
// beginning with a digit and noise words dropped, each word once, separated
// by single blanks; "" when no word survives.
QString buildKeywordText(const QString &text, const NoiseWordList &noise);

// Kept for the shut-down road: the list above is a plain value, so there is
// no open record set to let go of.
void releaseCommonWords();

} // namespace larkspan::text
