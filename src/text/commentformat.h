#pragma once

#include <QString>
#include <QStringView>

namespace larkspan::text {

// Comments are stored in the comment style of their item's language. Line
// ends are CR LF throughout (the stored form); positions are full-width, so
// comments of any length are formatted.

enum class CommentStyle {
    VB,     // lines that begin with an apostrophe between two borders of asterisks
    Asp,    // pages: the comment as typed
    Java,   // a C block comment whose lines begin with an asterisk
};

// VB for languages 1 and 8, Asp for 6 and 9, Java for every other language.
CommentStyle getCommentStyle(int languageID);

// The comment in the style of the language: trimmed of blanks and of one
// line end at each end, then made into a block of the style; a comment that
// carries a separator run (ten identical punctuation characters) is
// converted line by line instead and keeps its run as the border. "" for
// an empty comment. Page languages get the trimmed comment.
QString formatComment(const QString &comment, int languageID);

// The border lines, 71 characters each.
QString commentBorderVB();   // an apostrophe and 70 asterisks
QString commentOpenerC();    // a slash and 70 asterisks
QString commentCloserC();    // 70 asterisks and a slash

// The text trimmed of blanks, then of one line end at its start and one at
// its end.
QString trimLineBreaks(const QString &text);

// How many characters of a long line go on the first comment line: up to
// and including the first blank behind the first n characters when it lies
// within n further characters, else up to and including the last blank of
// the first n characters, else n. n = 0 means half the piece. Never 0 for a
// piece longer than n, so a walk over the lines always moves on.
qsizetype findBreakPosition(QStringView piece, qsizetype n);

// The block makers. A comment that already begins with the style's opener
// ("'*" or "/*") comes back unchanged. "//" is removed; each line gets the
// prefix unless it has it already; a line of 100 characters or more, and a
// last line of more than 60, is broken into comment lines of at most 120
// characters, each with the prefix. No line end after the closing border.
QString makeVBCommentBlock(const QString &comment);
QString makeCCommentBlock(const QString &comment);

// The converters of a comment that carries the separator run `run`: the
// lines get the style's prefix and a banner of seven runs is added at the
// end, or at the start when the run's last occurrence lies at position 80
// or later (unless the run stands near the start already).
QString convertToVBComment(const QString &text, const QString &run);
QString convertToCComment(const QString &text, const QString &run);

} // namespace larkspan::text
