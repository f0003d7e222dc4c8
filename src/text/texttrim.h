#pragma once

#include <QString>
#include <QStringView>

namespace larkspan::text {

// The program-wide trim of names, keywords, labels and source lines. Blank
// are the characters up to 32 (space, tabs, line breaks, other controls),
// DEL (127) and the Unicode spaces (the no-break space among them); letters
// of any script are text, so "José" keeps its "é". Only the two ends are
// trimmed; what lies between is kept as it is.
bool isBlankChar(QChar c);

// 0-based position of the first character that is not blank; text.size()
// when there is none.
qsizetype firstNonBlankPos(QStringView text);

// 0-based position one past the last character that is not blank; 0 when
// there is none.
qsizetype lastNonBlankEnd(QStringView text);

// The text from its first to its last character that is not blank; "" when
// the text is empty or blank throughout.
QString trimAll(QStringView text);

} // namespace larkspan::text
