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
//
// Only comment markers at the start and end of lines and of the block are
// added or swapped: every word stays as typed, URLs and paths included.
// The result is a comment as the exported file reads it, never ending early
// nor running into the code after it: in the VB style every line that is
// not blank begins with the apostrophe; in the C style it is one block
// whose only "*/" is its end, or, for a comment holding "*/", lines that
// each begin with "//". A comment that is C comments already (blocks and
// line comments one after another) comes back as it was.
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
// ("'*" or "/*") is kept: its lines without the apostrophe get it, a C
// block that never closes gets the closing border, blocks and line
// comments one after another stay as they are, a block followed by code
// becomes line comments. Otherwise a "//" that begins a line gives
// way to the prefix; each line gets the prefix unless it has it already (a
// line beginning with "/" gets "* ", which cannot close the block); a line
// of 100 characters or more, and a last line of more than 60, is broken
// into comment lines of at most 120 characters, each with the prefix. No
// line end after the closing border. A C comment holding "*/" is made into
// line comments instead.
QString makeVBCommentBlock(const QString &comment);
QString makeCCommentBlock(const QString &comment);

// The converters of a comment that carries the separator run `run`: the
// markers that begin and end its lines are swapped for the style's, the
// lines get the style's prefix and a banner of seven runs is added at the
// end, or at the start when the run's last occurrence lies at position 80
// or later (unless the run stands near the start already). formatComment
// makes what they give a sound comment.
QString convertToVBComment(const QString &text, const QString &run);
QString convertToCComment(const QString &text, const QString &run);

} // namespace larkspan::text
