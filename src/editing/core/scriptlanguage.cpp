/*
 * Recognises a VBScript procedure or a JavaScript function from its text. Each test first strips
 * blanks with trimSpaces, then checks the opening words. The VB test also checks where its End
 * line stands. The JS test counts braces with braceBalance, which skips string literals and
 * follows runs of backslashes.
 */
#include "scriptlanguage.h"

#include <QStringList>

namespace larkspan::editing {

namespace {

QString trimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

bool startsWithAny(const QString &text, const QStringList &heads)
{
    for (const QString &head : heads) {
        if (text.startsWith(head, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The End line stands exactly two characters before the end.
bool endsWithEndLine(const QString &text, const QString &endLine)
{
    // Searches backwards from the last character, ignoring case. Example: "Sub A\r\nEnd Sub\r\n"
    // has 16 characters and "End Sub" is found at 7, which equals 16 − 7 − 2. Without the closing
    // line break the match lies two places too far right and the test fails.
    const qsizetype at = text.lastIndexOf(endLine, -1, Qt::CaseInsensitive);
    return at >= 0 && at == text.size() - endLine.size() - 2;
}

} // namespace

bool isVBProcedure(const QString &code)
{
    const QString t = trimSpaces(code);
    const bool subForm = startsWithAny(t, {QStringLiteral("Public Sub "), QStringLiteral("Private Sub "),
                                           QStringLiteral("Sub ")}) &&
                         endsWithEndLine(t, QStringLiteral("End Sub"));
    const bool functionForm = startsWithAny(t, {QStringLiteral("Public Function "), QStringLiteral("Private Function "),
                                                QStringLiteral("Function ")}) &&
                              endsWithEndLine(t, QStringLiteral("End Function"));
    return subForm || functionForm;
}

bool isJSFunction(const QString &code)
{
    const QString t = trimSpaces(code);
    // Here "function " must be lower case, unlike the VB heads, which ignore case.
    return t.contains(u'{') && t.startsWith(QStringLiteral("function ")) && braceBalance(t) == 0;
}

int braceBalance(const QString &text)
{
    int balance = 0;
    QChar quote;
    int backslashes = 0;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            // Inside a literal only the same quote character closes it, and braces in it count
            // nothing.
            if (c == quote && backslashes % 2 == 0)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            if (backslashes % 2 == 0)
                quote = c;
        } else if (c == u'{') {
            ++balance;
        } else if (c == u'}') {
            --balance;
        }
        // Any character other than a backslash resets the run. In \\" the quote follows two
        // backslashes, so it still opens or closes a literal.
        backslashes = c == u'\\' ? backslashes + 1 : 0;
    }
    return balance;
}

} // namespace larkspan::editing
