#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <string>
#include <vector>

namespace larkspan::datastore {

// Comparison and pattern matching that ignore letter case for every letter,
// not only ASCII. The connection registers both with SQLite: the collation
// as UNOCASE (used by statements that compare names) and the matcher as the
// LIKE operator.

// Negative, zero or positive, as a collation must answer.
int compareIgnoringCase(QStringView a, QStringView b);

// The longest LIKE pattern the registered LIKE takes, in bytes of UTF-8: the
// limit SQLite sets for its own LIKE. A longer pattern is refused with
// likePatternTooLongText() as the statement's error.
inline constexpr int LikePatternLimit = 50000;
bool likePatternFits(QStringView pattern);
QString likePatternTooLongText();

// LIKE with the wildcards the library's patterns use: % any run of characters,
// _ one character, [list] one character of the list (ranges such as a-z are
// allowed) and [!list] one character not in it. A [ without a closing ] is an
// ordinary character. With an escape character, escape + c always means c.
// Characters are Unicode characters: a letter outside the BMP (a surrogate
// pair in UTF-16, four bytes in UTF-8) is one character for _ and [list].
//
// The text is scanned once for each run of the pattern between two %, so a
// pattern of plain runs (the usual "%word%", "word%", "%a%b%") costs time in
// proportion to the text's length; only runs holding _ or [list] compare at
// every position.
bool likeMatches(QStringView pattern, QStringView text, QChar escape = QChar());

// How a run of plain characters is looked for: Fast compares the folded
// UTF-8 bytes at once (the program's way); General compares character by
// character as the wildcards are. Both give the same answer; General exists
// so that the two can be held against each other.
enum class LikePath { Fast, General };

// A pattern parsed and folded once, for matching many texts (the rows of
// one statement). Texts are UTF-8; malformed bytes are each one replacement
// character.
class LikePattern
{
public:
    LikePattern(const char *pattern, int length, char32_t escape);
    ~LikePattern();
    LikePattern(const LikePattern &) = delete;
    LikePattern &operator=(const LikePattern &) = delete;

    char32_t escape() const;
    bool matches(const char *text, int length, LikePath path = LikePath::Fast) const;

    struct Data;

private:
    std::unique_ptr<Data> d;
};

// The stretches of plain characters of a LIKE pattern, case-folded as the
// matcher folds them: every text the pattern matches holds each stretch in
// its folded form. Wildcards (%, _, [list]) end a stretch.
std::vector<std::u32string> likeLiteralStretches(QStringView pattern);
// The case folding the matcher applies to one character.
char32_t foldedCharacter(char32_t c);
// Appends one character as UTF-8.
void appendUtf8(std::string &out, char32_t c);

// The same for one pattern and one text, on UTF-8 bytes.
bool likeMatchesUtf8(const char *pattern, int patternLength, const char *text, int textLength,
                     char32_t escape, LikePath path = LikePath::Fast);
int compareIgnoringCaseUtf8(const char *a, int aLength, const char *b, int bLength);

} // namespace larkspan::datastore
