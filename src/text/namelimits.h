#pragma once

#include <QString>

namespace larkspan::text {

// Limits on stored texts, counted in characters of the plain text.
inline constexpr int NameLength = 255;          // item names
inline constexpr int AuthorNameLength = 50;     // each of an author's three names

// The first `count` characters of text. A character outside the Basic
// Multilingual Plane counts once and is never split in half.
inline QString firstCharacters(const QString &text, int count)
{
    if (text.size() <= count)
        return text;
    qsizetype end = 0;
    for (int taken = 0; taken < count && end < text.size(); ++taken)
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()) ? 2 : 1;
    return text.left(end);
}

// Whether an item name is stored whole; a longer one is refused with
// NameTooLongText rather than stored cut.
inline bool isStorableName(const QString &name)
{
    return firstCharacters(name, NameLength) == name;
}
inline const QString NameTooLongText = QStringLiteral("The name you specified is too long (over 255 characters).");

} // namespace larkspan::text
