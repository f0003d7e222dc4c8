#include "textlimits.h"

namespace larkspan::importexport {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The line, CR LF included, that reports a cut text.
QString tooLongLine(bool isClass, bool isComment, const QString &name, const QString &ownerName)
{
    QString line = isComment ? QStringLiteral("  The comment of the ") : QStringLiteral("  The ");
    line += isClass ? QStringLiteral("class ") : QStringLiteral("procedure ");
    line += name + QStringLiteral(" is too long (over 64,000 characters) in the ");
    line += isClass ? QStringLiteral("application ") : QStringLiteral("class ");
    return line + ownerName + QLatin1Char('.') + CrLf;
}

void cutAndLog(ImportState &state, QString &text, bool isClass, bool isComment, const QString &name,
               const QString &ownerName)
{
    if (text.size() <= LongTextLimit)
        return;
    text = cutLongText(text);
    state.fileLoggedProblem = true;
    const QString line = tooLongLine(isClass, isComment, name, ownerName);
    // A class's declaration text grows by one append per procedure, so its
    // cut can come again and again within one import; one line says it all.
    // The whole line is looked for, so that class "Form" is still reported
    // after class "Form1" was.
    if (isClass && state.importLog.contains(line))
        return;
    state.importLog += line;
}

} // namespace

QString cutLongText(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    if (end > 0) {
        const QChar last = text.at(end - 1);
        const QChar next = text.at(end);
        if ((last == u'\r' && next == u'\n') || (last.isHighSurrogate() && next.isLowSurrogate()))
            --end;
    }
    return text.left(end);
}

void checkTextLengths(ImportState &state, const QString &name, QString &comment, QString &text,
                      const QString &kind, const QString &ownerName)
{
    const bool isClass = kind == QStringLiteral("class");
    cutAndLog(state, comment, isClass, true, name, ownerName);
    cutAndLog(state, text, isClass, false, name, ownerName);
}

} // namespace larkspan::importexport
