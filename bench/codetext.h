#pragma once

#include "dice.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace larkspan::bench {

// The languages a generated library mixes, by their library identifiers.
enum class Language : int { VisualBasic = 1, Java = 2, Cpp = 4, JavaScript = 7 };

Language pickLanguage(Dice &dice);
bool usesBraceMarkers(Language language);

// The words keyword texts are made of: some hundred real ones first, then
// made-up words of fixed-length syllables, so word i is the same word in
// every library size and no two words are equal, ignoring case.
class Vocabulary final
{
public:
    explicit Vocabulary(int size);
    int size() const { return static_cast<int>(m_words.size()); }
    const QString &word(int index) const { return m_words[static_cast<size_t>(index)]; }
    // Few words are common and most are rare, as in a real index.
    int skewedIndex(Dice &dice) const;
    // 2 to 5 different words, in the order they were drawn.
    std::vector<int> keywordWords(Dice &dice) const;

private:
    std::vector<QString> m_words;
};

// Names, texts and code that read like the real thing. Multi-line texts use
// CR LF line ends, as the library stores them.
// Distinct for every ordinal.
QString applicationName(int ordinal);
QString applicationPath(const QString &appName);
QString versionText(Dice &dice);
QString className(Dice &dice, Language language);
QString classPath(const QString &appName, const QString &className, Language language);
QString procedureName(Dice &dice, Language language);
// A sentence or three, naming `topic` so that a comment search finds it.
QString commentText(Dice &dice, const QString &topic);
// About 40 lines of code of one procedure.
QString procedureCode(Dice &dice, Language language, const QString &name, const QString &owner);
// The module text outside its procedures, one marker line where each stands.
QString classText(Dice &dice, Language language, const QString &className, const QString &appName,
                  const QStringList &procedureNames);
QString procedureMarker(Language language, const QString &name);

struct AuthorName
{
    QString first;
    QString middle;
    QString last;
};
// Author i of the pool; names repeat only after some thousand authors.
AuthorName authorName(int index);
int authorNameCount();

} // namespace larkspan::bench
