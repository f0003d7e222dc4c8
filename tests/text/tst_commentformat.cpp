// Comment formatting: the block makers of both styles, the converters of
// comments with a separator run, break positions of long lines, comments
// far longer than 32,767 characters, and the rewrite of a class's
// procedure comments.
#include "datastore/classcomments.h"
#include "templibrary.h"
#include "text/commentformat.h"

#include <QRegularExpression>
#include <QTest>

using namespace larkspan::text;
using larkspan::testsupport::TempLibrary;

class tst_CommentFormat : public QObject
{
    Q_OBJECT

private slots:
    void commentStyle();
    void findBreakPosition_data();
    void findBreakPosition();
    void trimLineBreaks_data();
    void trimLineBreaks();
    void blocks_data();
    void blocks();
    void converters_data();
    void converters();
    void longComment_keepsEveryCharacter();
    void formattedCommentIsACommentWithEveryWord_data();
    void formattedCommentIsACommentWithEveryWord();
    void reformatClassComments_rewritesProcedureComments();
};

namespace {

const QString CRLF = u"\r\n"_qs;

QString lines(const QStringList &list)
{
    return list.join(CRLF);
}

QString vbBlock(const QStringList &body)
{
    return lines(QStringList{commentBorderVB()} + body + QStringList{commentBorderVB()});
}

QString cBlock(const QStringList &body)
{
    return lines(QStringList{commentOpenerC()} + body + QStringList{commentCloserC()});
}

// n letters, with blanks at the given 1-based positions.
QString letters(int n, std::initializer_list<int> blanks = {})
{
    QString s(n, u'x');
    for (const int at : blanks)
        s[at - 1] = u' ';
    return s;
}

// True when the text is C comments alone, "/* */" blocks and "//" lines,
// with nothing but blanks and line ends between them: no code.
bool onlyCComments(const QString &text)
{
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i).isSpace()) {
            ++i;
        } else if (text.mid(i, 2) == u"/*"_qs) {
            const qsizetype closer = text.indexOf(u"*/"_qs, i + 2);
            if (closer < 0)
                return false;
            i = closer + 2;
        } else if (text.mid(i, 2) == u"//"_qs) {
            while (i < text.size() && text.at(i) != u'\r' && text.at(i) != u'\n')
                ++i;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

void tst_CommentFormat::commentStyle()
{
    QCOMPARE(commentBorderVB(), u"'"_qs + QString(70, u'*'));
    QCOMPARE(commentOpenerC(), u"/"_qs + QString(70, u'*'));
    QCOMPARE(commentCloserC(), QString(70, u'*') + u"/"_qs);
    for (const int vb : {1, 8})
        QCOMPARE(getCommentStyle(vb), CommentStyle::VB);
    for (const int page : {6, 9})
        QCOMPARE(getCommentStyle(page), CommentStyle::Asp);
    for (const int brace : {0, 2, 4, 5, 7, 10, 11, 99})
        QCOMPARE(getCommentStyle(brace), CommentStyle::Java);
}

void tst_CommentFormat::findBreakPosition_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("expected");
    QTest::newRow("first blank behind half") << u"aaaa bbbb"_qs << 0 << 5;
    QTest::newRow("no blank: cut at n") << u"abcdef"_qs << 3 << 3;
    QTest::newRow("next blank too far: last blank before") << u"a bcdefgh ij"_qs << 3 << 2;
    QTest::newRow("only blank is the last character: never 0") << u"abcd "_qs << 0 << 2;
    QTest::newRow("one blank") << u" "_qs << 0 << 1;
    QTest::newRow("empty") << QString() << 0 << 0;
    QTest::newRow("full window, blank at 70") << letters(120, {50, 70}) << 60 << 70;
    QTest::newRow("full window, no blank behind 60: last blank before") << letters(120, {10, 50}) << 60 << 50;
    QTest::newRow("full window without a blank") << letters(120) << 60 << 60;
}

void tst_CommentFormat::findBreakPosition()
{
    QFETCH(QString, piece);
    QFETCH(int, n);
    QFETCH(int, expected);
    QCOMPARE(::findBreakPosition(piece, n), expected);
}

void tst_CommentFormat::trimLineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blanks and one line end each side") << u"  \r\nText\r\n  "_qs << u"Text"_qs;
    QTest::newRow("only one of two leading line ends") << u"\r\n\r\nText"_qs << u"\r\nText"_qs;
    QTest::newRow("only one of two trailing line ends") << u"Text\r\n\r\n"_qs << u"Text\r\n"_qs;
    QTest::newRow("a line end alone") << u"\r\n"_qs << QString();
    QTest::newRow("tabs are no blanks") << u"\tText"_qs << u"\tText"_qs;
}

void tst_CommentFormat::trimLineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::trimLineBreaks(text), expected);
}

void tst_CommentFormat::blocks_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("languageID");
    QTest::addColumn<QString>("expected");

    QTest::newRow("VB one line") << u"  Reads the file.  "_qs << 1 << vbBlock({u"'Reads the file."_qs});
    QTest::newRow("C one line") << u"Reads the file."_qs << 2 << cBlock({u"*Reads the file."_qs});
    QTest::newRow("page: trimmed only") << u"  \r\nText\r\n  "_qs << 6 << u"Text"_qs;
    QTest::newRow("empty") << u"  \r\n "_qs << 1 << QString();
    // A block begun already is kept; a line of it without the apostrophe
    // would be code in the file, so it gets one.
    QTest::newRow("VB block kept, bare line marked") << u"'** kept\r\nas is  "_qs << 8 << u"'** kept\r\n'as is"_qs;
    QTest::newRow("VB block ending in a continuation")
        << u"'* note _"_qs << 1 << u"'* note _\r\n'"_qs;
    QTest::newRow("C block kept") << u"/* kept */"_qs << 4 << u"/* kept */"_qs;
    QTest::newRow("one character") << u"x"_qs << 1 << vbBlock({u"'x"_qs});
    QTest::newRow("empty line inside") << u"a\r\n\r\nb"_qs << 1 << vbBlock({u"'a"_qs, u"'"_qs, u"'b"_qs});
    QTest::newRow("prefixed lines not prefixed again")
        << u"*a\r\nb\r\n*c"_qs << 2 << cBlock({u"*a"_qs, u"*b"_qs, u"*c"_qs});
    // Only a marker that begins a line gives way; the words stay as typed.
    QTest::newRow("double slashes stay inside a line") << u"see // here\r\n//x"_qs << 1
                                                       << vbBlock({u"'see // here"_qs, u"'x"_qs});
    QTest::newRow("VB: URL") << u"See http://example.com/a//b"_qs << 1
                             << vbBlock({u"'See http://example.com/a//b"_qs});
    QTest::newRow("C: URL and path") << u"See http://example.com/a//b in src/a/b"_qs << 2
                                     << cBlock({u"*See http://example.com/a//b in src/a/b"_qs});
    QTest::newRow("C: a line beginning with a slash cannot close the block")
        << u"/usr/lib\r\nx"_qs << 5 << cBlock({u"* /usr/lib"_qs, u"*x"_qs});
    QTest::newRow("C: block that never closes is closed")
        << u"/* note\r\nmore"_qs << 2 << lines({u"/* note"_qs, u"more"_qs, commentCloserC()});
    QTest::newRow("C: a comment holding the closer becomes line comments")
        << u"ends */ early\r\n//second"_qs << 4 << u"//ends */ early\r\n//second"_qs;
    QTest::newRow("C: block closing before its end becomes line comments")
        << u"/* a */ int x;"_qs << 7 << u"///* a */ int x;"_qs;
    // A file's top comments, several blocks one after another (a licence,
    // then a note), are a C comment as they stand, in every brace language.
    const QString licence = lines({u"/*"_qs, u"  Copyright (c) 2009 A. Writer"_qs, u"*/"_qs, QString(),
                                   u"/* cJSON */"_qs, u"/* JSON parser in C. */"_qs});
    QTest::newRow("C: blocks one after another kept") << licence << 5 << licence;
    QTest::newRow("C++: blocks one after another kept") << licence << 4 << licence;
    QTest::newRow("Java: blocks and a line comment kept")
        << lines({u"/** Reads it. */"_qs, u"// see also Writer"_qs}) << 2
        << lines({u"/** Reads it. */"_qs, u"// see also Writer"_qs});
    QTest::newRow("C: blocks with a separator run kept")
        << lines({commentOpenerC(), u"* Header"_qs, commentCloserC(), u"/* note */"_qs}) << 4
        << lines({commentOpenerC(), u"* Header"_qs, commentCloserC(), u"/* note */"_qs});
    QTest::newRow("C: blocks ending in a line comment with a backslash")
        << u"/* a */\r\n// C:\\"_qs << 5 << u"/* a */\r\n// C:\\\r\n//"_qs;
    QTest::newRow("C: line comments ending in a backslash")
        << u"a */ b\\"_qs << 2 << u"//a */ b\\\r\n//"_qs;
    QTest::newRow("lone line ends are line ends") << u"a\nb\rc"_qs << 1 << vbBlock({u"'a"_qs, u"'b"_qs, u"'c"_qs});

    // A last line of 150: broken after the blank at 70, the rest of 80 after
    // its 60th character, then the remaining 20.
    const QString last150 = letters(150, {50, 70});
    QTest::newRow("last line: blank at 70")
        << last150 << 1 << vbBlock({u"'"_qs + last150.left(70), u"'"_qs + last150.mid(70, 60), u"'"_qs + last150.mid(130)});
    // With a line end: no blank among 61 to 120, so broken after the last
    // blank before; the first piece is always prefixed. The rest, still 100
    // characters or more and without a blank, is cut after its 60th.
    const QString line150 = u"'"_qs + letters(149, {10, 40});
    QTest::newRow("long line: no blank behind 60, broken at the one before")
        << line150 + u"\r\nnext"_qs << 1
        << vbBlock({u"'"_qs + line150.left(41), u"'"_qs + line150.mid(41, 60), u"'"_qs + line150.mid(101),
                    u"'next"_qs});
    // A line of 110: the blank search ends at the line end instead of
    // reaching the next line's blanks; the rest keeps its own line end.
    const QString line110 = letters(110, {20});
    QTest::newRow("line of 110 with blanks only before 60 and in the next line")
        << line110 + u"\r\nhas some blanks"_qs << 2
        << cBlock({u"*"_qs + line110.left(20), u"*"_qs + line110.mid(20), u"*has some blanks"_qs});
    // A last line of 64 whose last blank stands before its 61st character:
    // no word is cut in two.
    QTest::newRow("last line of 64: broken at its last blank")
        << u"Checks that the search pane finds a pattern, as wildcard * test."_qs << 1
        << vbBlock({u"'Checks that the search pane finds a pattern, as wildcard * "_qs, u"'test."_qs});
    QTest::newRow("line of 100 whose blank is its last character")
        << letters(100, {100}) + u"\r\nb"_qs << 1 << vbBlock({u"'"_qs + letters(100, {100}), u"'b"_qs});
    const QString noBlank = letters(130);
    QTest::newRow("last line without any blank")
        << noBlank << 2 << cBlock({u"*"_qs + noBlank.left(60), u"*"_qs + noBlank.mid(60, 60), u"*"_qs + noBlank.mid(120)});
}

void tst_CommentFormat::blocks()
{
    QFETCH(QString, comment);
    QFETCH(int, languageID);
    QFETCH(QString, expected);
    QCOMPARE(formatComment(comment, languageID), expected);
}

void tst_CommentFormat::converters_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("languageID");
    QTest::addColumn<QString>("expected");
    const QString equals = QString(10, u'=');
    const QString banner = u"'"_qs + QString(70, u'=');

    // Every line of a VB comment begins with the apostrophe, the first too.
    QTest::newRow("VB: run early, banner closes")
        << lines({u"Title"_qs, equals, u"Body line"_qs}) << 1
        << lines({u"'Title"_qs, u"'"_qs + equals, u"'Body line"_qs, banner});
    QTest::newRow("VB: slashes inside lines stay")
        << lines({u"Date 3/4/2001 // note /* x"_qs, u"*star line"_qs, QString(10, u'-')}) << 8
        << lines({u"'Date 3/4/2001 // note /* x"_qs, u"'star line"_qs, u"'"_qs + QString(10, u'-'),
                  u"'"_qs + QString(70, u'-')});
    QTest::newRow("VB: C block, its URL kept")
        << lines({commentOpenerC(), u"*Body http://x/y"_qs, commentCloserC()}) << 1
        << lines({u"'"_qs + QString(69, u'*'), u"'Body http://x/y"_qs, u"'"_qs + QString(69, u'*')});
    const QString body = letters(90, {45});
    QTest::newRow("VB: banners at both ends already")
        << lines({u"'"_qs + equals, body, equals}) << 1 << lines({u"'"_qs + equals, u"'"_qs + body, u"'"_qs + equals});
    QTest::newRow("VB: run late, banner opens")
        << lines({body, equals}) << 1 << lines({banner, u"'"_qs + body, u"'"_qs + equals});
    // A banner that is no C comment marker: the comment becomes a block of
    // its own, the VB markers given up.
    QTest::newRow("C: VB comment with its run")
        << lines({u"'"_qs + equals, u"'Body"_qs, u"'"_qs + equals}) << 2
        << cBlock({u"*"_qs + equals, u"*Body"_qs, u"*"_qs + equals});
    QTest::newRow("C: run of asterisks")
        << lines({u"Header"_qs, QString(10, u'*'), u"Body"_qs}) << 2
        << cBlock({u"*Header"_qs, QString(10, u'*'), u"*Body"_qs});
    QTest::newRow("C: run late") << lines({body, equals}) << 10 << cBlock({u"*"_qs + body, u"*"_qs + equals});
    const QString cComment = cBlock({u"*Body"_qs});
    QTest::newRow("C: block kept through a change of language") << cComment << 4 << cComment;
    QTest::newRow("page: run left alone") << lines({u"Title"_qs, equals}) << 9 << lines({u"Title"_qs, equals});
}

void tst_CommentFormat::converters()
{
    QFETCH(QString, comment);
    QFETCH(int, languageID);
    QFETCH(QString, expected);
    QCOMPARE(formatComment(comment, languageID), expected);
}

void tst_CommentFormat::longComment_keepsEveryCharacter()
{
    // Lines of 0 to 250 characters, words of 1 to 12 letters, 40,000
    // characters in all: every line is prefixed, none holds more than 120
    // characters of text, and nothing is lost or repeated.
    QStringList source;
    quint32 seed = 12345;
    const auto next = [&seed](quint32 range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    qsizetype total = 0;
    while (total < 40000) {
        QString line;
        const qsizetype length = next(251);
        while (line.size() < length)
            line += QString(1 + next(12), QChar(char16_t(u'a' + next(26)))) + u' ';
        line = line.left(length);
        if (line.startsWith(u'\''))
            line[0] = u'b';
        source << line;
        total += line.size() + 2;
    }
    const QString comment = u"x"_qs + source.join(CRLF) + u"x"_qs;
    const QString formatted = formatComment(comment, 1);
    QStringList out = formatted.split(CRLF);
    QCOMPARE(out.takeFirst(), commentBorderVB());
    QCOMPARE(out.takeLast(), commentBorderVB());
    QString joined;
    for (const QString &line : std::as_const(out)) {
        QVERIFY2(line.startsWith(u'\''), qPrintable(line));
        QVERIFY(line.size() <= 121);
        joined += line.mid(1);
    }
    QCOMPARE(joined, QString(comment).remove(CRLF));
}

void tst_CommentFormat::formattedCommentIsACommentWithEveryWord_data()
{
    QTest::addColumn<QString>("comment");
    const QString equals = QString(10, u'=');
    QTest::newRow("URL") << u"See http://example.com/a//b for more"_qs;
    QTest::newRow("paths") << u"Reads src/a/b and C:\\temp\\x\r\n/etc/hosts too"_qs;
    QTest::newRow("closer inside") << u"Matches a*/b globs"_qs;
    QTest::newRow("opener never closed") << u"/* note that\r\nthe rest"_qs;
    QTest::newRow("block then code") << u"/* a */\r\nint x = 1;"_qs;
    QTest::newRow("blocks one after another") << u"/* a */\r\n\r\n/* b */\r\n// c"_qs;
    QTest::newRow("blocks, then code") << u"/* a */ /* b */\r\nint x;"_qs;
    QTest::newRow("VB comment with slashes") << u"'Date 3/4/2001\r\n'// old note"_qs;
    QTest::newRow("VB comment with its run") << lines({u"'"_qs + equals, u"'Body a/b"_qs, u"'"_qs + equals});
    QTest::newRow("C comment with its run") << lines({u"/"_qs + equals, u"*Body a/b"_qs, equals + u"/"_qs});
    QTest::newRow("run of asterisks") << lines({u"Header"_qs, QString(10, u'*'), u"Body */ x"_qs});
    QTest::newRow("lone line ends") << u"one\ntwo\rthree"_qs;
    QTest::newRow("continuations") << u"'* ends with _"_qs;
    QTest::newRow("backslash") << u"path */ C:\\"_qs;
}

// Whatever the comment, the stored block is a comment as the exported file
// reads it, in both styles, and holds every word typed: only the markers
// at the start and end of a line may change.
void tst_CommentFormat::formattedCommentIsACommentWithEveryWord()
{
    QFETCH(QString, comment);
    static const QRegularExpression blank(u"\\s+"_qs);
    for (const int languageID : {1, 2}) {
        const QString out = formatComment(comment, languageID);
        const QStringList outLines = out.split(CRLF);
        if (languageID == 1) {
            for (const QString &line : outLines)
                QVERIFY2(line.trimmed().isEmpty() || line.trimmed().startsWith(u'\''), qPrintable(out));
            QVERIFY2(!out.endsWith(u'_'), qPrintable(out));
        } else {
            QVERIFY2(onlyCComments(out) && !out.endsWith(u'\\'), qPrintable(out));
        }
        for (QString word : comment.split(blank, Qt::SkipEmptyParts)) {
            while (!word.isEmpty() && QStringView(u"/*'").contains(word.front()))
                word.remove(0, 1);
            while (word.endsWith(u"*/"_qs))
                word.chop(2);
            QVERIFY2(word.isEmpty() || out.contains(word), qPrintable(word + u" in "_qs + out));
        }
    }
}

void tst_CommentFormat::reformatClassComments_rewritesProcedureComments()
{
    TempLibrary t;
    t.exec(u"INSERT INTO tblApplication (appID, appName) VALUES (100, 'App')"_qs);
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID) VALUES (2, 'C', 100, 1), (3, 'D', 100, 1)"_qs);
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, codeComment, classID) VALUES "
           "(10, 'a', '', ' Reads it. ', 2), (11, 'b', '', NULL, 2), (12, 'c', '', '   ', 2), "
           "(13, 'd', '', 'Other class', 3)"_qs);
    QVERIFY(larkspan::datastore::reformatClassComments(t.lib(), 2, 2));
    QCOMPARE(t.scalar(u"SELECT codeComment FROM tblCode WHERE codeID = 10"_qs).toString(),
             cBlock({u"*Reads it."_qs}));
    QVERIFY(t.scalar(u"SELECT codeComment FROM tblCode WHERE codeID = 11"_qs).isNull());
    QCOMPARE(t.scalar(u"SELECT codeComment FROM tblCode WHERE codeID = 12"_qs).toString(), u"   "_qs);
    QCOMPARE(t.scalar(u"SELECT codeComment FROM tblCode WHERE codeID = 13"_qs).toString(), u"Other class"_qs);
    QVERIFY(t.messages.shown.isEmpty());
}

QTEST_GUILESS_MAIN(tst_CommentFormat)
#include "tst_commentformat.moc"
