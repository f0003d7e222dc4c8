#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace larkspan::importexport {

// Text routines of the parsers, on the UTF-8 bytes of a source file (see
// sourcebytes.h). Letter case is folded for ASCII letters only: every word a
// parser looks for is ASCII. Positions are counted from 1, as the parsers
// count them, and 0 means "not found". Every routine clamps its positions
// and lengths to the text, so none of them can read past its end, and each
// one scans the text once.

char asciiLower(char c);
inline bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}
inline bool isBlankOrLineEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool equalsNoCase(QByteArrayView a, QByteArrayView b);
bool startsWithNoCase(QByteArrayView text, QByteArrayView prefix);
bool endsWithNoCase(QByteArrayView text, QByteArrayView suffix);

// The first position at or after `start` where the needle begins; 0 when it
// does not occur there, also for a start beyond the end. An empty needle is
// found at `start` (clamped to 1), as InStr finds it.
qsizetype inStr(QByteArrayView text, QByteArrayView needle, qsizetype start = 1);
qsizetype inStrNoCase(QByteArrayView text, QByteArrayView needle, qsizetype start = 1);
// The last position where the needle begins; 0 when it does not occur.
qsizetype inStrRev(QByteArrayView text, QByteArrayView needle);

// Up to `length` bytes from position `start` (a start before 1 counts as 1);
// the rest of the text when length is negative.
QByteArrayView mid(QByteArrayView text, qsizetype start, qsizetype length = -1);
// The first `count` bytes (none for a negative count).
QByteArrayView left(QByteArrayView text, qsizetype count);
// The last `count` bytes.
QByteArrayView right(QByteArrayView text, qsizetype count);

// trimAll on bytes: the text without the blanks at its two ends. Blank are
// the bytes up to 32, DEL (127) and the Unicode spaces (the no-break space
// among them); letters of any script are text.
QByteArrayView trimAllBytes(QByteArrayView text);
// trimAll that keeps the first line's indentation and the last line's
// trailing blanks: the blank lines before the first text and after the
// last go, the blanks that begin the first line and end the last stay.
QByteArrayView trimKeepingIndent(QByteArrayView text);
// The text without blanks (32) at its ends only.
QByteArrayView trimSpaces(QByteArrayView text);

// The code point of the UTF-8 character that begins at byte i (0-based)
// and its length in bytes; 0 (length 1) for a byte that begins no
// character or a character cut off by the text's end.
char32_t codePointAt(QByteArrayView text, qsizetype i, int *length);
// The 0-based start of the character that ends just before byte `end`.
qsizetype characterStartBefore(QByteArrayView text, qsizetype end);

// The text with every occurrence of `from` replaced by `to`, in one pass
// from the left (as VB's Replace does).
QByteArray replaceAll(QByteArrayView text, QByteArrayView from, QByteArrayView to);

} // namespace larkspan::importexport
