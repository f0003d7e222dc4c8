// Class texts and procedure markers: which form each language gets, where a
// marker goes, and that renames, deletes and moves touch exactly the markers
// of the procedure concerned, also when overloads share its name.
#include "datastore/connection.h"
#include "datastore/markers.h"
#include "templibrary.h"

#include <QTest>

#include <algorithm>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

// The line end used in every class text in these tests. A lone LF also counts as a line end, as
// one row shows.
const QString CrLf = QStringLiteral("\r\n");

// Marker of the brace form, used in these tests for languages 2, 4, 5 and 7: a block comment
// around "Procedure" and the name.
QString brace(const QString &name)
{
    return QStringLiteral("/***Procedure ") + name + QStringLiteral("***/");
}

// Marker of the page form, used here for languages 6 and 9: an HTML comment around the name.
QString page(const QString &name)
{
    return QStringLiteral("<!--**Procedure ") + name + QStringLiteral("**-->");
}

// "|" stands for CR LF, so that the table below stays readable.
QString lines(QString text)
{
    return text.replace(u'|', CrLf);
}

// Inserts a class of application 1 with the given language and text, storing NULL for an empty
// text, and returns the new classID.
int addClass(TempLibrary &t, int languageID, const QString &text)
{
    t.exec(QStringLiteral("INSERT INTO tblClass (className, appID, languageID, classDI) VALUES ('C', 1, ?1, ?2)"),
           {languageID, text.isEmpty() ? QVariant() : QVariant(text)});
    return t.db().lastInsertRowId();
}

// Adds a procedure with an empty body to the class and returns its codeID.
int addCode(TempLibrary &t, int classID, const QString &name)
{
    t.exec(QStringLiteral("INSERT INTO tblCode (codeName, code, classID) VALUES (?1, '', ?2)"), {name, classID});
    return t.db().lastInsertRowId();
}

// Reads a class's text with NULL read as empty, so a missing text and an empty one compare alike.
QString classText(TempLibrary &t, int classID)
{
    return t.scalar(QStringLiteral("SELECT coalesce(classDI, '') FROM tblClass WHERE classID = ?1"), {classID})
        .toString();
}

QString codeName(TempLibrary &t, int codeID)
{
    return t.scalar(QStringLiteral("SELECT codeName FROM tblCode WHERE codeID = ?1"), {codeID}).toString();
}

} // namespace

class tst_Markers : public QObject
{
    Q_OBJECT

private slots:
    void markerText_data();
    void markerText();
    void renameIsOneUnitWithItsMarker();
    void moveIsOneUnit();
    void addedThenRemovedLeavesTheText_data();
    void addedThenRemovedLeavesTheText();
    void failedReadWritesNothing();
    void markersPlaced_data();
    void markersPlaced();
    void pageProcedureGoesIntoAServerBlock_data();
    void pageProcedureGoesIntoAServerBlock();
    void appendClassDI_data();
    void appendClassDI();
    void appendKeepsALongTextWhole();
};

// Each row: a class of `language` holding `text` and procedures `names`; the
// operation acts on procedure `actor` (an index into names). For a move the
// procedure goes to a second class of `toLanguage` holding `toText`.
void tst_Markers::markerText_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("actor");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("toLanguage");
    QTest::addColumn<QString>("toText");
    QTest::addColumn<QString>("toExpected");

    const QStringList f{QStringLiteral("f")};
    const QStringList ff{QStringLiteral("f"), QStringLiteral("f")};
    const QString B = brace(QStringLiteral("f"));
    const QString G = brace(QStringLiteral("g"));
    const QString P = page(QStringLiteral("f"));
    const QString PG = page(QStringLiteral("g"));
    const QString vb = QStringLiteral("'***Procedure f***");
    const QString vbG = QStringLiteral("'***Procedure g***");

    // Rows that add the marker of "f" with no procedure rows stored, so actor is -1.
    auto add = [&](const QString &tag, int language, const QString &text, const QString &expected) {
        QTest::newRow(qPrintable(tag)) << language << lines(text) << QStringList() << "add" << -1 << "f" << lines(expected) << 0
                           << QString() << QString();
    };
    // An empty text of language 2 gets the marker and one CR LF, with no line break before it.
    // Languages 4 and 7 put a CR LF before it as well.
    add(u"add 2 empty: one line, no break before"_qs, 2, u""_qs, B + u"|"_qs);
    // The marker goes on its own line before the class's closing brace, followed by an empty line.
    add(u"add 2 before lone last brace"_qs, 2, u"class A {|}"_qs, u"class A {|"_qs + B + u"||}"_qs);
    // Only the brace that closes the outer class counts. The nested class's brace and the trailing
    // comment are passed over.
    add(u"add 2 before the last of several braces"_qs, 2, u"class A {| class In {| }|}| // end"_qs,
        u"class A {| class In {| }|"_qs + B + u"||}| // end"_qs);
    add(u"add 2 without brace appends"_qs, 2, u"int x;"_qs, u"int x;|"_qs + B + u"|"_qs);
    // The class's own closing brace: a brace in a comment or string is no
    // code, a namespace or a second class is not the class.
    add(u"add 2 not into a comment after the class"_qs, 2, u"class C {|  String s = \"}\";|}|/* } */"_qs,
        u"class C {|  String s = \"}\";|"_qs + B + u"||}|/* } */"_qs);
    add(u"add 2 inside the class in a namespace"_qs, 2, u"namespace N {|  class C {|  }|}"_qs,
        u"namespace N {|  class C {|"_qs + B + u"||  }|}"_qs);
    add(u"add 2 into the class of the class's name, not the last"_qs, 2, u"class C {|}|class D {|}"_qs,
        u"class C {|"_qs + B + u"||}|class D {|}"_qs);
    add(u"add 2 into the class that holds the markers"_qs, 2,
        u"namespace N {|  class A {|"_qs + G + u"|  }|  class Z {|  }|}"_qs,
        u"namespace N {|  class A {|"_qs + G + u"|"_qs + B + u"||  }|  class Z {|  }|}"_qs);
    // When the brace shares a line with code, the line is broken before the brace, and "class C {
    // int x; " keeps its trailing blank.
    add(u"add 2 on a line of its own"_qs, 2, u"class C { int x; }"_qs, u"class C { int x; |"_qs + B + u"||}"_qs);
    add(u"add 4 empty"_qs, 4, u""_qs, u"|"_qs + B + u"|"_qs);
    // Language 5 never looks for a brace; it always appends.
    add(u"add 5 appends even after a brace"_qs, 5, u"struct s {|};"_qs, u"struct s {|};|"_qs + B + u"|"_qs);
    add(u"add 7 empty"_qs, 7, u""_qs, u"|"_qs + B + u"|"_qs);
    // Language 6 wraps the marker in a new "<%" "%>" block when the text has none to take it.
    add(u"add 6 page form, in a server block"_qs, 6, u"<html>"_qs, u"<html>|<%|"_qs + P + u"|%>|"_qs);
    add(u"add 9 page form"_qs, 9, u""_qs, u"|"_qs + P + u"|"_qs);
    // Every other language keeps the VB form, the one its export expands.
    add(u"add 1 VB form"_qs, 1, u"Option Explicit"_qs, u"Option Explicit|"_qs + vb + u"|"_qs);
    add(u"add 8 empty"_qs, 8, u""_qs, u"|"_qs + vb + u"|"_qs);
    // Language 8 puts the marker before the "End Class" line, matched in any case and with any
    // indent. When more code follows the class ("Dim x"), the marker is appended instead.
    add(u"add 8 before End Class"_qs, 8, u"Class C|  Private n|  end class  ||"_qs,
        u"Class C|  Private n|"_qs + vb + u"||  end class  ||"_qs);
    add(u"add 8 after End Class and more"_qs, 8, u"Class C|End Class|Dim x"_qs, u"Class C|End Class|Dim x|"_qs + vb + u"|"_qs);
    add(u"add 10 VB form"_qs, 10, u"#pragma once"_qs, u"#pragma once|"_qs + vb + u"|"_qs);
    add(u"add 15 VB form"_qs, 15, u"x"_qs, u"x|"_qs + vb + u"|"_qs);
    add(u"add keeps apostrophes"_qs, 5, u"char c = '\\'';"_qs, u"char c = '\\'';|"_qs + B + u"|"_qs);

    auto op = [&](const QString &tag, int language, const QString &text, const QStringList &names, const QString &operation,
                  int actor, const QString &newName, const QString &expected) {
        QTest::newRow(qPrintable(tag)) << language << lines(text) << names << operation << actor << newName << lines(expected)
                           << 0 << QString() << QString();
    };
    op(u"rename 2"_qs, 2, u"class A {|"_qs + B + u"||}"_qs, f, u"rename"_qs, 0, u"g"_qs, u"class A {|"_qs + G + u"||}"_qs);
    op(u"rename 4 keeps the brace form"_qs, 4, u"x|"_qs + B + u"|"_qs, f, u"rename"_qs, 0, u"g"_qs, u"x|"_qs + G + u"|"_qs);
    op(u"rename 5"_qs, 5, B, f, u"rename"_qs, 0, u"g"_qs, G);
    op(u"rename 7"_qs, 7, B, f, u"rename"_qs, 0, u"g"_qs, G);
    op(u"rename 6"_qs, 6, u"<p>|"_qs + P + u"|</p>"_qs, f, u"rename"_qs, 0, u"g"_qs, u"<p>|"_qs + PG + u"|</p>"_qs);
    op(u"rename 9"_qs, 9, P, f, u"rename"_qs, 0, u"g"_qs, PG);
    op(u"rename 1"_qs, 1, u"Option Explicit|"_qs + vb + u"||"_qs, f, u"rename"_qs, 0, u"g"_qs,
       u"Option Explicit|"_qs + vbG + u"||"_qs);
    // A rename that changes only the case still rewrites the marker.
    op(u"rename only the case"_qs, 5, B, f, u"rename"_qs, 0, u"F"_qs, brace(u"F"_qs));
    // With no marker for the old name the text stays as it was, while the row is still renamed, as
    // markerText checks.
    op(u"rename missing marker keeps text"_qs, 5, u"int x; // f"_qs, f, u"rename"_qs, 0, u"g"_qs, u"int x; // f"_qs);
    // Marker matching is case-sensitive: the marker of "F" is not taken for one of "f".
    op(u"rename other-case marker is not ours"_qs, 5, brace(u"F"_qs), f, u"rename"_qs, 0, u"g"_qs, brace(u"F"_qs));
    // An empty text gains the new marker, so a rename also gives a class without one its marker.
    op(u"rename empty text gets the marker"_qs, 2, u""_qs, f, u"rename"_qs, 0, u"g"_qs, G + u"|"_qs);
    op(u"rename empty page text: the marker in a server block"_qs, 6, u""_qs, f, u"rename"_qs, 0, u"g"_qs,
       u"|<%|"_qs + PG + u"|%>|"_qs);
    // With one procedure of the name, every copy of its marker is renamed. With two namesakes
    // ("ff") only the marker in the procedure's place is renamed: actor 0, the first added, takes
    // the first marker and actor 1 the second.
    op(u"rename every copy when no overload"_qs, 5, B + u"|"_qs + B + u"|"_qs, f, u"rename"_qs, 0, u"g"_qs, G + u"|"_qs + G + u"|"_qs);
    op(u"rename first overload"_qs, 5, B + u"|x|"_qs + B + u"|"_qs, ff, u"rename"_qs, 0, u"g"_qs, G + u"|x|"_qs + B + u"|"_qs);
    op(u"rename second overload"_qs, 5, B + u"|x|"_qs + B + u"|"_qs, ff, u"rename"_qs, 1, u"g"_qs, B + u"|x|"_qs + G + u"|"_qs);
    op(u"rename overload page"_qs, 6, P + u"|"_qs + P, ff, u"rename"_qs, 1, u"g"_qs, P + u"|"_qs + PG);
    op(u"rename keeps apostrophes"_qs, 2, u"// it's|"_qs + B + u"|'q'"_qs, f, u"rename"_qs, 0, u"g"_qs, u"// it's|"_qs + G + u"|'q'"_qs);

    // A delete takes the marker line with its CR LF, and for language 2 the empty line after it
    // too, so "class A {|f||}" becomes "class A {|}".
    op(u"delete 2 takes the empty line after it"_qs, 2, u"class A {|"_qs + B + u"||}"_qs, f, u"delete"_qs, 0, u""_qs, u"class A {|}"_qs);
    // "|f|" becomes "": the marker, its line end and the line end before it all go.
    op(u"delete 4: last line takes the line end before it"_qs, 4, u"|"_qs + B + u"|"_qs, f, u"delete"_qs, 0, u""_qs, u""_qs);
    op(u"delete 5: its line only"_qs, 5, u"a|"_qs + B + u"|b"_qs, f, u"delete"_qs, 0, u""_qs, u"a|b"_qs);
    op(u"delete 7"_qs, 7, B, f, u"delete"_qs, 0, u""_qs, u""_qs);
    op(u"delete 6"_qs, 6, u"<p>|"_qs + P + u"|</p>"_qs, f, u"delete"_qs, 0, u""_qs, u"<p>|</p>"_qs);
    op(u"delete 9"_qs, 9, P + u"|"_qs, f, u"delete"_qs, 0, u""_qs, u""_qs);
    op(u"delete 1"_qs, 1, u"a|"_qs + vb + u"||"_qs, f, u"delete"_qs, 0, u""_qs, u"a|"_qs);
    op(u"delete every copy when no overload"_qs, 5, B + u"|"_qs + B, f, u"delete"_qs, 0, u""_qs, u""_qs);
    op(u"delete first overload"_qs, 5, u"x|"_qs + B + u"|y|"_qs + B + u"|"_qs, ff, u"delete"_qs, 0, u""_qs, u"x|y|"_qs + B + u"|"_qs);
    op(u"delete second overload"_qs, 5, u"x|"_qs + B + u"|y|"_qs + B + u"|"_qs, ff, u"delete"_qs, 1, u""_qs, u"x|"_qs + B + u"|y"_qs);
    // Two procedures named f share one marker, and deleting the second still removes it.
    op(u"delete overload whose marker is missing takes one"_qs, 5, B + u"|"_qs, ff, u"delete"_qs, 1, u""_qs, u""_qs);
    op(u"delete leaves the other case"_qs, 5, B + u"|"_qs + brace(u"F"_qs) + u"|"_qs, QStringList{u"f"_qs, u"F"_qs}, u"delete"_qs, 0, u""_qs,
       brace(u"F"_qs) + u"|"_qs);
    // Markers are whole lines: a name that starts like another one, or a
    // marker quoted inside a longer line, is not touched.
    const QString bb = brace(u"b***/"_qs);
    const QStringList b2{u"b"_qs, u"b***/"_qs};
    op(u"delete b leaves the marker of b***/"_qs, 5, brace(u"b"_qs) + u"|"_qs + bb + u"|"_qs, b2, u"delete"_qs, 0,
       u""_qs, bb + u"|"_qs);
    op(u"delete b when only b***/ has a marker"_qs, 5, bb + u"|"_qs, b2, u"delete"_qs, 0, u""_qs, bb + u"|"_qs);
    op(u"rename b leaves the marker of b***/"_qs, 2, bb + u"|"_qs + brace(u"b"_qs), b2, u"rename"_qs, 0, u"c"_qs,
       bb + u"|"_qs + brace(u"c"_qs));
    op(u"rename leaves a quoted marker"_qs, 5, u"// see "_qs + B + u"|"_qs + B, f, u"rename"_qs, 0, u"g"_qs,
       u"// see "_qs + B + u"|"_qs + G);
    // A marker with code after it on its line is not a marker line and stays. The later, bare
    // marker goes with the line end before it, leaving the first line without one.
    op(u"delete leaves a marker followed by code"_qs, 4, B + u" int x;|"_qs + B + u"|"_qs, f, u"delete"_qs, 0, u""_qs,
       B + u" int x;"_qs);
    // A rename keeps the indent before the marker and the tab after it.
    op(u"indented marker keeps its indent"_qs, 2, u"class A {|  "_qs + B + u"\t|}"_qs, f, u"rename"_qs, 0, u"g"_qs,
       u"class A {|  "_qs + G + u"\t|}"_qs);
    // Lone LF line ends are handled like CR LF: the marker goes with one of them.
    op(u"marker after a lone LF"_qs, 6, u"<p>\n"_qs + P + u"\n</p>"_qs, f, u"delete"_qs, 0, u""_qs, u"<p>\n</p>"_qs);
    op(u"delete indented marker takes its whole line"_qs, 2, u"class A {|  "_qs + B + u"\t||}"_qs, f, u"delete"_qs, 0,
       u""_qs, u"class A {|}"_qs);
    op(u"delete keeps apostrophes"_qs, 9, u"<a title='x'>|"_qs + P, f, u"delete"_qs, 0, u""_qs, u"<a title='x'>"_qs);

    auto move = [&](const QString &tag, int language, const QString &text, const QStringList &names, int actor,
                    const QString &newName, const QString &expected, int toLanguage, const QString &toText,
                    const QString &toExpected) {
        QTest::newRow(qPrintable(tag)) << language << lines(text) << names << "move" << actor << newName << lines(expected)
                           << toLanguage << lines(toText) << lines(toExpected);
    };
    // The old class loses the marker as in a delete, and the new class gains it as in an add, in
    // the form of the new class's language.
    move(u"move 2 to 2"_qs, 2, u"class A {|"_qs + B + u"||}"_qs, f, 0, u"f"_qs, u"class A {|}"_qs, 2, u"class B {|}"_qs,
         u"class B {|"_qs + B + u"||}"_qs);
    // Moving from 4 to 6 turns the brace form into the page form inside a new server block.
    move(u"move 4 to 6 changes form"_qs, 4, B, f, 0, u"f"_qs, u""_qs, 6, u"<p>"_qs, u"<p>|<%|"_qs + P + u"|%>|"_qs);
    // A JavaScript procedure runs in a page's JScript server script.
    move(u"move 7 to 6: into a server script of its language"_qs, 7, B, f, 0, u"f"_qs, u""_qs, 6, u"<%|Dim x|%>"_qs,
         u"<%|Dim x|%>|<script language=\"JScript\" runat=\"server\">|"_qs + P + u"|</script>|"_qs);
    // The old marker is found under the old name and the new one is written with the new name.
    move(u"move 9 to 7 with a new name"_qs, 9, P, f, 0, u"g"_qs, u""_qs, 7, u""_qs, u"|"_qs + G + u"|"_qs);
    move(u"move 1 to 5"_qs, 1, vb, f, 0, u"f"_qs, u""_qs, 5, u""_qs, u"|"_qs + B + u"|"_qs);
    move(u"move 5 to 1"_qs, 5, u"a|"_qs + B, f, 0, u"f"_qs, u"a"_qs, 1, u"Option Explicit"_qs,
         u"Option Explicit|"_qs + vb + u"|"_qs);
    // Only the marker in the moved procedure's place leaves: "f|f|" keeps "f" without its line
    // end.
    move(u"move one of two overloads"_qs, 5, B + u"|"_qs + B + u"|"_qs, ff, 1, u"f"_qs, B, 5, u""_qs, u"|"_qs + B + u"|"_qs);

    // A class whose language changed: the markers of its procedures take
    // the new form; other lines stay as they were.
    auto relanguage = [&](const QString &tag, int language, const QString &text, const QStringList &names,
                          int toLanguage, const QString &expected) {
        // Rows that switch the whole class to toLanguage and rewrite its procedures' markers in
        // the new form.
        QTest::newRow(qPrintable(tag)) << language << lines(text) << names << "language" << -1 << QString()
                                       << lines(expected) << toLanguage << QString() << QString();
    };
    // Only markers of procedures stored in the class change form; "gone" has no procedure row, so
    // its line stays.
    relanguage(u"language 1 to 5; a marker of no procedure stays"_qs, 1,
               u"Option Explicit|"_qs + vb + u"||'***Procedure gone***|"_qs, f, 5,
               u"Option Explicit|"_qs + B + u"||'***Procedure gone***|"_qs);
    relanguage(u"language 5 to 6; indent kept, a quoted marker stays"_qs, 5, u"  "_qs + B + u"|// "_qs + B, f, 6,
               u"  "_qs + P + u"|// "_qs + B);
    relanguage(u"language 9 to 8, two procedures"_qs, 9, P + u"|<p>|"_qs + PG, QStringList{u"f"_qs, u"g"_qs}, 8,
               vb + u"|<p>|"_qs + vbG);
    // Languages 4 and 2 share the brace form, so the text does not change.
    relanguage(u"language 4 to 2: one form"_qs, 4, B + u"|"_qs, f, 2, B + u"|"_qs);
}

void tst_Markers::markerText()
{
    QFETCH(int, language);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(QString, operation);
    QFETCH(int, actor);
    QFETCH(QString, newName);
    QFETCH(QString, expected);
    QFETCH(int, toLanguage);
    QFETCH(QString, toText);
    QFETCH(QString, toExpected);

    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    const int classID = addClass(t, language, text);
    QList<int> codeIDs;
    for (const QString &name : names)
        codeIDs << addCode(t, classID, name);
    // codeID stays 0 for the add and language rows, which act on no single procedure.
    const int codeID = actor >= 0 ? codeIDs.at(actor) : 0;

    if (operation == u"add") {
        QVERIFY(addProcedureMarker(lib, language, classID, newName));
    } else if (operation == u"rename") {
        QVERIFY(renameCodeWithMarker(lib, codeID, newName));
        QCOMPARE(codeName(t, codeID), newName);
    } else if (operation == u"delete") {
        // The delete road: the marker goes first, then the row.
        QVERIFY(removeProcedureMarker(lib, codeID, language));
        t.exec(QStringLiteral("DELETE FROM tblCode WHERE codeID = ?1"), {codeID});
    } else if (operation == u"language") {
        QVERIFY(rewriteProcedureMarkers(lib, classID, toLanguage));
    } else if (operation == u"move") {
        const int toClassID = addClass(t, toLanguage, toText);
        const QString oldName = names.at(actor);
        // The row is moved and renamed first. moveProcedureMarker gets only the old class and the
        // old name, so it reads the target class and the new name from the stored row.
        t.exec(QStringLiteral("UPDATE tblCode SET classID = ?1, codeName = ?2 WHERE codeID = ?3"),
               {toClassID, newName, codeID});
        QVERIFY(moveProcedureMarker(lib, codeID, classID, oldName));
        QCOMPARE(classText(t, toClassID), toExpected);
    }
    QCOMPARE(classText(t, classID), expected);
    // Any message box fails the row, and the failure lists the texts shown.
    QVERIFY2(t.messages.shown.isEmpty(), qPrintable(t.messages.shownTexts().join(u'\n')));
}

// Markers added to a class and taken away again, by deletes or by moves to
// another class, in either order: the class text is what it was.
void tst_Markers::addedThenRemovedLeavesTheText_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    // One stored text per language, with and without braces, blocks and End Class lines, and some
    // of them empty.
    const QList<std::pair<int, QString>> rows{
        {2, u"class A {|  int x;|}"_qs}, {2, u""_qs},          {4, u""_qs},
        {5, u"struct s {|};|"_qs},       {7, u"var x;"_qs},    {6, u"<html>|<body>|</html>"_qs},
        {9, u""_qs},                     {1, u"Option Explicit"_qs}, {8, u"Class C|  Private n|End Class|"_qs},
        {10, u"#pragma once||"_qs},
    };
    for (const auto &[language, text] : rows)
        QTest::addRow("language %d: %s", language, qPrintable(QString(text).replace(u'|', u'/'))) << language << lines(text);
}

void tst_Markers::addedThenRemovedLeavesTheText()
{
    QFETCH(int, language);
    QFETCH(QString, text);
    const QStringList names{u"f"_qs, u"g"_qs};
    // Each text is checked four ways: markers taken out in the order they were added or in
    // reverse, and by delete or by a move to a second class of the same language.
    for (const bool firstAddedGoesFirst : {true, false}) {
        for (const bool byMove : {false, true}) {
            TempLibrary t;
            QVERIFY(t.ok());
            auto &lib = t.lib();
            const int classID = addClass(t, language, text);
            const int otherID = addClass(t, language, QString());
            QList<int> codeIDs;
            for (const QString &name : names) {
                codeIDs << addCode(t, classID, name);
                // Each procedure gets its marker right after its row, so both f and g stand in the
                // text before any are taken out.
                QVERIFY(addProcedureMarker(lib, language, classID, name));
            }
            if (!firstAddedGoesFirst)
                std::reverse(codeIDs.begin(), codeIDs.end());
            for (const int codeID : std::as_const(codeIDs)) {
                const QString name = codeName(t, codeID);
                if (byMove) {
                    t.exec(u"UPDATE tblCode SET classID = ?1 WHERE codeID = ?2"_qs, {otherID, codeID});
                    QVERIFY(moveProcedureMarker(lib, codeID, classID, name));
                } else {
                    QVERIFY(removeProcedureMarker(lib, codeID, language));
                    t.exec(u"DELETE FROM tblCode WHERE codeID = ?1"_qs, {codeID});
                }
            }
            QCOMPARE(classText(t, classID), text);
            // A text that started empty must end as NULL again, not as empty text.
            QCOMPARE(t.scalar(u"SELECT classDI IS NULL FROM tblClass WHERE classID = ?1"_qs, {classID}).toBool(),
                     text.isEmpty());
            QVERIFY(t.messages.shown.isEmpty());
        }
    }
}

// A page runs a procedure only inside a script block of its language. An
// ASP page: its last "<% %>" block, one of its own, or a server script of
// the other language (the page's last, or one of its own); an HTML page:
// its last script block of the language, or one of its own. A language of
// the user's named like a script language is that one.
void tst_Markers::pageProcedureGoesIntoAServerBlock_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("scriptLanguage");   // 16: "JScript", a language of the user's
    QTest::addColumn<QString>("expected");

    const QString P = page(QStringLiteral("f"));
    // The marker goes into the last "<% %>" block, before its closing "%>". The "<%@" directive
    // and the "<%=" expression are not chosen.
    QTest::newRow("the last block, not a directive or an expression")
        << 6 << lines(u"<%@ Language=\"VBScript\" %>|<%|Dim x|%>|<html><p><%= x %></p>|</html>"_qs) << 8
        << lines(u"<%@ Language=\"VBScript\" %>|<%|Dim x|"_qs + P + u"|%>|<html><p><%= x %></p>|</html>"_qs);
    // The last block closes on its line of code, so the marker gets a new block appended at the
    // end.
    QTest::newRow("a block of its own when the last closes on a line of code")
        << 6 << lines(u"<html>|<% Response.Write 1 %>|</html>"_qs) << 0
        << lines(u"<html>|<% Response.Write 1 %>|</html>|<%|"_qs + P + u"|%>|"_qs);
    QTest::newRow("JavaScript in a VBScript page: a server script")
        << 6 << lines(u"<%|Dim x|%>|</html>"_qs) << 7
        << lines(u"<%|Dim x|%>|</html>|<script language=\"JScript\" runat=\"server\">|"_qs + P + u"|</script>|"_qs);
    // The directive makes the page's own blocks JScript, so language 7 goes into the last "<% %>"
    // block, before its indented "%>".
    QTest::newRow("JavaScript in a JScript page: its last block")
        << 6 << lines(u"<%@ LANGUAGE=JScript %>|<%|var x;|  %>"_qs) << 7
        << lines(u"<%@ LANGUAGE=JScript %>|<%|var x;|"_qs + P + u"|  %>"_qs);
    QTest::newRow("JavaScript in a VBScript page: its server script, not a client one")
        << 6
        << lines(u"<%|Dim x|%>|<script runat=\"server\" language=\"JScript\">|var n;|</script>|"
                 "<script language=\"JavaScript\">|var c;|</script>"_qs)
        << 7
        << lines(u"<%|Dim x|%>|<script runat=\"server\" language=\"JScript\">|var n;|"_qs + P
                 + u"|</script>|<script language=\"JavaScript\">|var c;|</script>"_qs);
    // Script language 16 is stored below under the name "JScript", so it gets the same server
    // script as language 7.
    QTest::newRow("a language named JScript in a VBScript page")
        << 6 << lines(u"<%|Dim x|%>"_qs) << 16
        << lines(u"<%|Dim x|%>|<script language=\"JScript\" runat=\"server\">|"_qs + P + u"|</script>|"_qs);
    QTest::newRow("HTML: the last script block of its language")
        << 9
        << lines(u"<script type=\"text/vbscript\">|Dim y|</script>|<script>|var x;|</script></head>|"
                 "<script language=\"VBScript\">|Dim z|</script>"_qs)
        << 7
        << lines(u"<script type=\"text/vbscript\">|Dim y|</script>|<script>|var x;|"_qs + P
                 + u"|</script></head>|<script language=\"VBScript\">|Dim z|</script>"_qs);
    QTest::newRow("HTML: a block of its own")
        << 9 << lines(u"<html><script>var x;</script></html>"_qs) << 8
        << lines(u"<html><script>var x;</script></html>|<script language=\"VBScript\">|"_qs + P + u"|</script>|"_qs);
    // The block with a src attribute is skipped, and the marker goes into the earlier inline
    // block.
    QTest::newRow("HTML: not into a block that loads its script from a file")
        << 9 << lines(u"<script>|var x;|</script>|<script src=\"a.js\">|</script>"_qs) << 7
        << lines(u"<script>|var x;|"_qs + P + u"|</script>|<script src=\"a.js\">|</script>"_qs);
    // Language 5 has no script block in a page, so its marker is appended.
    QTest::newRow("HTML: no script language, appended") << 9 << lines(u"<html>"_qs) << 5 << lines(u"<html>|"_qs + P + u"|"_qs);
}

void tst_Markers::pageProcedureGoesIntoAServerBlock()
{
    QFETCH(int, language);
    QFETCH(QString, text);
    QFETCH(int, scriptLanguage);
    QFETCH(QString, expected);

    TempLibrary t;
    QVERIFY(t.ok());
    // Stores key 16 under the name "JScript" for the row that passes scriptLanguage 16.
    t.exec(u"INSERT INTO tblLanguage (languageID, language, Status) VALUES (16, 'JScript', 1)"_qs);
    const int classID = addClass(t, language, text);
    // The extra argument gives the language of the procedure's script; 0 in one row.
    QVERIFY(addProcedureMarker(t.lib(), language, classID, QStringLiteral("f"), scriptLanguage));
    QCOMPARE(classText(t, classID), expected);
    // Taken out again, the page is what it was.
    const int codeID = addCode(t, classID, QStringLiteral("f"));
    // Removal needs a stored procedure, so the row for "f" is added just before. The removal also
    // takes out the block or script element the add created.
    QVERIFY(removeProcedureMarker(t.lib(), codeID, language));
    QCOMPARE(classText(t, classID), text);
}

void tst_Markers::renameIsOneUnitWithItsMarker()
{
    TempLibrary t;
    QVERIFY(t.ok());
    const QString text = brace(QStringLiteral("f")) + CrLf;
    const int classID = addClass(t, 2, text);
    const int codeID = addCode(t, classID, QStringLiteral("f"));
    // The trigger refuses every change to classDI, so the marker write fails during the rename.
    t.exec(QStringLiteral("CREATE TEMP TRIGGER refuseText BEFORE UPDATE OF classDI ON main.tblClass "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    // Rename and marker are one unit: when the text write fails, the procedure keeps its old name,
    // the text stays unchanged and one error is shown.
    QVERIFY(!renameCodeWithMarker(t.lib(), codeID, QStringLiteral("g")));
    QCOMPARE(codeName(t, codeID), QStringLiteral("f"));
    QCOMPARE(classText(t, classID), text);
    QCOMPARE(t.messages.shown.size(), 1);
    QVERIFY(t.messages.last().text.contains(QStringLiteral("BVQ Error Code: 10958")));

    // A procedure that is not stored: nothing to rename, nothing to report.
    t.messages.clear();
    // An unknown codeID returns false with no message.
    QVERIFY(!renameCodeWithMarker(t.lib(), codeID + 100, QStringLiteral("g")));
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Markers::moveIsOneUnit()
{
    TempLibrary t;
    QVERIFY(t.ok());
    const QString fromText = brace(QStringLiteral("f"));
    const int fromID = addClass(t, 5, fromText);
    const int toID = addClass(t, 5, QStringLiteral("int y;"));
    // The procedure already stands in the target class, as on the move road in markerText.
    const int codeID = addCode(t, toID, QStringLiteral("f"));
    // The new class refuses its text: the old one must keep its marker.
    t.exec(QStringLiteral("CREATE TEMP TRIGGER refuseText BEFORE UPDATE OF classDI ON main.tblClass "
                          "WHEN old.classID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
               .arg(toID));

    // The failed write to the target class also undoes the removal from the old class, so both
    // texts stay as they were.
    QVERIFY(!moveProcedureMarker(t.lib(), codeID, fromID, QStringLiteral("f")));
    QCOMPARE(classText(t, fromID), fromText);
    QCOMPARE(classText(t, toID), QStringLiteral("int y;"));
    QCOMPARE(t.messages.shown.size(), 1);
}

// A text that cannot be read must not be replaced by a marker alone.
void tst_Markers::failedReadWritesNothing()
{
    TempLibrary t;
    QVERIFY(t.ok());
    const int classID = addClass(t, 2, QStringLiteral("class A {\r\n}"));
    // The saved query is read on first use, so its loss is seen.
    t.exec(QStringLiteral("DELETE FROM tblSavedQuery WHERE queryName = 'qryClassDIByClassID'"));

    // Without the saved query the text cannot be read, so the add fails and writes nothing, rather
    // than storing the marker alone.
    QVERIFY(!addProcedureMarker(t.lib(), 2, classID, QStringLiteral("f")));
    QCOMPARE(classText(t, classID), QStringLiteral("class A {\r\n}"));
    QVERIFY(!t.messages.shown.isEmpty());
    QVERIFY(t.messages.last().text.contains(QStringLiteral("BVQ Error Code: 10957")));
}

// Markers of procedures added to a stored class text, placed among the
// markers of their neighbours in the source file. Each row gives the file's
// marker lines in its order, separated by ",", a "+" before each one the
// file added; "|" stands for CR LF. A marker line without "|" has no line
// end of its own.
void tst_Markers::markersPlaced_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");

    const QString a = brace(QStringLiteral("a"));
    const QString b = brace(QStringLiteral("b"));
    const QString n = brace(QStringLiteral("n"));
    const QString m = brace(QStringLiteral("m"));
    const QString body = QStringLiteral("class C {||") + a + QStringLiteral("||") + b + QStringLiteral("||}");
    // n goes right after the line of a, its earlier neighbour, and brings its two CR LFs from the
    // file.
    QTest::newRow("after the one before it") << body << a + QStringLiteral(",+") + n + QStringLiteral("||,") + b
                                             << QStringLiteral("class C {||") + a + QStringLiteral("|") + n
                                                    + QStringLiteral("|||") + b + QStringLiteral("||}");
    // m is in the file but not in the text, so n follows b, the nearest earlier marker the text
    // holds.
    QTest::newRow("nearest before that is there")
        << body << a + QStringLiteral(",") + b + QStringLiteral(",") + m + QStringLiteral(",+") + n + QStringLiteral("|")
        << QStringLiteral("class C {||") + a + QStringLiteral("||") + b + QStringLiteral("|") + n
               + QStringLiteral("||}");
    // With no earlier neighbour, n goes before a, the first later one.
    QTest::newRow("first: before the one after it")
        << body << QStringLiteral("+") + n + QStringLiteral("||,") + a + QStringLiteral(",") + b
        << QStringLiteral("class C {||") + n + QStringLiteral("||") + a + QStringLiteral("||") + b
               + QStringLiteral("||}");
    // n goes before the whole line of its neighbour, so the indent stays with a.
    QTest::newRow("indented neighbour: before its whole line")
        << QStringLiteral("{|  ") + a + QStringLiteral("|}") << QStringLiteral("+") + n + QStringLiteral("|,") + a
        << QStringLiteral("{|") + n + QStringLiteral("|  ") + a + QStringLiteral("|}");
    // Neither neighbour is in the text, so n is appended after a new CR LF.
    QTest::newRow("no neighbour: appended after a line break")
        << QStringLiteral("int x;") << m + QStringLiteral(",+") + n + QStringLiteral("|")
        << QStringLiteral("int x;|") + n + QStringLiteral("|");
    // a ends the text without a line end, so one is added before n. n, given without one in the
    // file, gets a line end too.
    QTest::newRow("neighbour on the last line without a line end")
        << QStringLiteral("x|") + a << a + QStringLiteral(",+") + n
        << QStringLiteral("x|") + a + QStringLiteral("|") + n + QStringLiteral("|");
    // The quoted a is no neighbour, so n goes before b, the next marker that stands on a line of
    // its own.
    QTest::newRow("a quoted marker is no neighbour")
        << QStringLiteral("// ") + a + QStringLiteral("|") + b << a + QStringLiteral(",+") + n + QStringLiteral("|,") + b
        << QStringLiteral("// ") + a + QStringLiteral("|") + n + QStringLiteral("|") + b;
    // m's earlier neighbour is n, just placed after a, so m follows n.
    QTest::newRow("a later one follows an earlier new one")
        << body
        << a + QStringLiteral(",+") + n + QStringLiteral("|,+") + m + QStringLiteral("|,") + b
        << QStringLiteral("class C {||") + a + QStringLiteral("|") + n + QStringLiteral("|") + m
               + QStringLiteral("||") + b + QStringLiteral("||}");
    // Of two lines of one marker the first counts, also where it was put in
    // before the other: m after the n placed before a, not after the n
    // that stood further on.
    QTest::newRow("the first of two equal marker lines")
        << QStringLiteral("x|") + a + QStringLiteral("|y|") + n + QStringLiteral("|z")
        << QStringLiteral("+") + n + QStringLiteral("|,+") + m + QStringLiteral("|,") + a
        << QStringLiteral("x|") + n + QStringLiteral("|") + m + QStringLiteral("|") + a + QStringLiteral("|y|") + n
               + QStringLiteral("|z");
}

void tst_Markers::markersPlaced()
{
    QFETCH(QString, text);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    // FileMarkers holds the file's marker lines in order, and in added the indexes of the lines
    // the file added.
    FileMarkers markers;
    for (QString line : file.split(u',')) {
        if (line.startsWith(u'+')) {
            // The index recorded is the position the line is about to take in lines.
            markers.added << markers.lines.size();
            line.remove(0, 1);
        }
        markers.lines << lines(line);
    }
    QCOMPARE(withMarkersPlaced(lines(text), markers), lines(expected));
}

void tst_Markers::appendClassDI_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("appended");
    QTest::addColumn<QString>("expected");

    const QString long64k(64000, u'x');
    // An empty text still gets a CR LF before the appended text; every append puts one between the
    // old text and the new.
    QTest::newRow("empty text starts with a line break") << QString() << "abc" << "\r\nabc";
    QTest::newRow("appends after a line break") << "a" << "b" << "a\r\nb";
    // Texts of any length are kept whole.
    QTest::newRow("long text takes more") << long64k << "more" << long64k + CrLf + u"more"_qs;
    QTest::newRow("long text appended whole")
        << u"a"_qs << long64k + QString::fromUcs4(U"\U0001F600") << u"a"_qs + CrLf + long64k + QString::fromUcs4(U"\U0001F600");
}

void tst_Markers::appendClassDI()
{
    QFETCH(QString, stored);
    QFETCH(QString, appended);
    QFETCH(QString, expected);

    TempLibrary t;
    QVERIFY(t.ok());
    const int classID = addClass(t, 1, stored);
    // Qualified because the test slot has the same name.
    QVERIFY(larkspan::datastore::appendClassDI(t.lib(), classID, appended));
    QCOMPARE(classText(t, classID), expected);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Markers::appendKeepsALongTextWhole()
{
    TempLibrary t;
    QVERIFY(t.ok());
    // 63990 characters plus three appends of a CR LF and 100000 characters each: 63990 + 3 ×
    // 100002 = 363996 characters, all kept.
    const int classID = addClass(t, 1, QString(63990, u'x'));
    for (int i = 0; i < 3; ++i)
        QVERIFY(larkspan::datastore::appendClassDI(t.lib(), classID, QString(100000, u'y')));
    QCOMPARE(classText(t, classID).size(), 63990 + 3 * (2 + 100000));
}

QTEST_GUILESS_MAIN(tst_Markers)
#include "tst_markers.moc"
