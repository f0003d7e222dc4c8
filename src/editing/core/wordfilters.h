#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace larkspan::editing {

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
// become two), and two leading apostrophes cut. Not trimmed again: the
// result may begin or end with a blank. The apostrophe entries are written
// for texts whose apostrophes are doubled; a single apostrophe inside a word
// is never touched.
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

// Kept for the shut-down road: the list above is a plain value, so there is
// no open record set to let go of.
void releaseCommonWords();

} // namespace larkspan::editing
