#include "wordfilters.h"

namespace larkspan::editing {

namespace {

const QChar Blank(u' ');

QStringList makePunctuationTable()
{
    return {
        QStringLiteral(","),
        QStringLiteral("."),
        QStringLiteral(";"),
        QStringLiteral(":"),
        QStringLiteral("/"),
        QStringLiteral("\""),
        QStringLiteral("!"),
        QStringLiteral("?"),
        QStringLiteral("`"),
        QStringLiteral("\u00B4 "),    // acute accent with its blank; alone it stays
        QStringLiteral("~"),
        QStringLiteral("\t"),
        QStringLiteral("-"),
        QStringLiteral("_"),
        QStringLiteral("@"),
        QStringLiteral("#"),
        QStringLiteral("$"),
        QStringLiteral("%"),
        QStringLiteral("^"),
        QStringLiteral("&"),
        QStringLiteral("*"),
        QStringLiteral("("),
        QStringLiteral(")"),
        QStringLiteral("+"),
        QStringLiteral("="),
        QStringLiteral("|"),
        QStringLiteral("{"),
        QStringLiteral("["),
        QStringLiteral("]"),
        QStringLiteral("}"),
        QStringLiteral("<"),
        QStringLiteral(">"),
        QStringLiteral("\r\n"),
        // In a text with doubled apostrophes these are a quote pair, a quote
        // closing a word and a quote opening one; an apostrophe inside a word
        // ("don''t") matches none of them.
        QStringLiteral("''''"),
        QStringLiteral("'' "),
        QStringLiteral(" ''"),
        QStringLiteral("\\"),
        QStringLiteral("\u201C"),
        QStringLiteral("\u201D"),
        QStringLiteral("\u2013"),
    };
}

} // namespace

QString trimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == Blank)
        ++first;
    while (last > first && text.at(last - 1) == Blank)
        --last;
    return text.mid(first, last - first).toString();
}

const QStringList &punctuationTable()
{
    static const QStringList table = makePunctuationTable();
    return table;
}

QString replacePunctuation(const QString &text)
{
    QString result = trimBlanks(text);
    for (const QString &entry : punctuationTable())
        result.replace(entry, QString(Blank), Qt::CaseSensitive);
    // One pass each, as the keyword texts have always been cleaned: longer
    // runs of blanks are not always brought down to one.
    result.replace(QStringLiteral("   "), QString(Blank));
    result.replace(QStringLiteral("  "), QString(Blank));
    if (result.startsWith(QStringLiteral("''")))
        result.remove(0, 2);
    return result;
}

QString removeFromDelimitedList(const QString &list, const QString &word, const QString &delimiter)
{
    QString s = delimiter + list + delimiter;
    // QString::replace scans left to right and resumes behind each match, so
    // a delimiter serves one match only.
    s.replace(delimiter + word + delimiter, delimiter, Qt::CaseInsensitive);
    if (s.size() > 2 * delimiter.size())
        return s.mid(delimiter.size(), s.size() - 2 * delimiter.size());
    return {};
}

NoiseWordList::NoiseWordList(const QStringList &words)
{
    m_text = QString(Blank);
    for (const QString &word : words)
        m_text += word + Blank;
    m_text += Blank;
}

bool NoiseWordList::isCommonWord(QStringView word) const
{
    const QString needle = Blank + word.toString().toLower() + Blank;
    return m_text.contains(needle, Qt::CaseInsensitive);
}

void releaseCommonWords() {}

} // namespace larkspan::editing
