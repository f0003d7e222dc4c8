#pragma once

#include "importstate.h"

#include <QString>

namespace larkspan::importexport {

// The longest comment, code or declaration text the library stores.
inline constexpr qsizetype LongTextLimit = 64000;

// The text cut to at most `limit` characters. The cut moves one character
// back rather than split a CR LF line end or a surrogate pair, so a cut text
// never ends in half a line break or half a character.
QString cutLongText(const QString &text, qsizetype limit = LongTextLimit);

// Cuts a comment and a code or declaration text that are longer than the
// limit, writes a report line for each cut and marks the file as having a
// problem. `kind` "class" means a class whose owner is an application; any
// other kind means a procedure whose owner is a class. `ownerName` is the
// owner's stored name: this module knows no database, so the caller looks
// it up. A class's line is written once per import, however many times its
// text is cut; a procedure's line every time.
void checkTextLengths(ImportState &state, const QString &name, QString &comment, QString &text,
                      const QString &kind, const QString &ownerName);

} // namespace larkspan::importexport
