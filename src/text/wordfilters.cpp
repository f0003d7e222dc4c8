#include "wordfilters.h"

#include "texttrim.h"

#include <QRegularExpression>
#include <QSet>

#include <bitset>
#include <vector>

namespace larkspan::text {

namespace {

const QChar Blank(u' ');
const QChar Apostrophe(u'\'');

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
        // Two apostrophes in a row, a quote closing a word and a quote opening
        // one; an apostrophe inside a word ("don't") matches none of them.
        QStringLiteral("''"),
        QStringLiteral("' "),
        QStringLiteral(" '"),
        QStringLiteral("\\"),
        QStringLiteral("\u201C"),
        QStringLiteral("\u201D"),
        QStringLiteral("\u2013"),
    };
}

// The table's replacements as passes over the text: a run of entries of one
// character each is one pass that blanks them all (the same as replacing
// them one after the other, since a blank is none of them and replacing one
// character never makes another), any longer entry a pass of its own.
struct PunctuationPass
{
    QString entry;                // a longer entry; empty for a run of single characters
    std::bitset<128> ascii;       // the run's characters below 128
    QString others;               // and the others
    bool blanks(QChar c) const
    {
        return c.unicode() < 128 ? ascii.test(c.unicode()) : others.contains(c);
    }
};

std::vector<PunctuationPass> makePunctuationPasses(const QStringList &table)
{
    std::vector<PunctuationPass> passes;
    bool inRun = false;
    for (const QString &entry : table) {
        Q_ASSERT(entry != QString(Blank));
        if (entry.size() != 1) {
            passes.push_back(PunctuationPass{entry, {}, {}});
            inRun = false;
            continue;
        }
        if (!inRun)
            passes.push_back(PunctuationPass{});
        inRun = true;
        const QChar c = entry.front();
        if (c.unicode() < 128)
            passes.back().ascii.set(c.unicode());
        else
            passes.back().others += c;
    }
    return passes;
}

void blankOut(QString &text, const PunctuationPass &pass)
{
    const QChar *chars = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && !pass.blanks(chars[i]))
        ++i;
    if (i == n)
        return;
    QChar *out = text.data();
    for (; i < n; ++i) {
        if (pass.blanks(out[i]))
            out[i] = Blank;
    }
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
    static const std::vector<PunctuationPass> passes = makePunctuationPasses(punctuationTable());
    QString result = trimBlanks(text);
    for (const PunctuationPass &pass : passes) {
        if (pass.entry.isEmpty())
            blankOut(result, pass);
        else
            result.replace(pass.entry, QString(Blank), Qt::CaseSensitive);
    }
    // One pass each, as the keyword texts have always been cleaned: longer
    // runs of blanks are not always brought down to one.
    result.replace(QStringLiteral("   "), QString(Blank));
    result.replace(QStringLiteral("  "), QString(Blank));
    // A quote that opens or closes the whole text has no blank beside it.
    if (result.startsWith(Apostrophe))
        result.remove(0, 1);
    if (result.endsWith(Apostrophe))
        result.chop(1);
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
    // The list of no word (an empty table) holds only the empty word; one
    // never loaded holds nothing.
    if (m_text.size() <= 2)
        return !m_text.isEmpty() && word.isEmpty();
    const QString needle = Blank + word.toString().toLower() + Blank;
    // Letters are compared one by one: a longer needle is never found.
    return needle.size() <= m_text.size() && m_text.contains(needle, Qt::CaseInsensitive);
}

bool isNumericText(QStringView item)
{
    // An integer or a decimal with an optional sign, thousands commas and an
    // exponent: the forms a number takes in a comment.
    static const QRegularExpression number(
        QStringLiteral(R"(\A[+-]?(?:[0-9][0-9,]*(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?\z)"));
    // Most items are words: a number starts with a sign, a point or a digit.
    if (item.isEmpty() || !QStringView(u"+-.0123456789").contains(item.front()))
        return false;
    return number.match(item.toString()).hasMatch();
}

namespace {

enum class DigitStart { Keep, Drop };

// The text from its first to its last character that is not blank, as
// trimAll cuts it.
QStringView trimmedView(QStringView text)
{
    const qsizetype first = firstNonBlankPos(text);
    if (first == text.size())
        return {};
    return text.mid(first, lastNonBlankEnd(text) - first);
}

QString filterItems(const QString &text, const QString &separator, const NoiseWordList &noise, DigitStart digitStart)
{
    QString kept;
    bool first = true;
    for (const QStringView raw : trimmedView(text).split(separator, Qt::KeepEmptyParts, Qt::CaseInsensitive)) {
        const QStringView item = trimmedView(raw);
        // Empty items go even when the noise words could not be loaded.
        if (item.isEmpty())
            continue;
        if (digitStart == DigitStart::Drop && item.front().isDigit())
            continue;
        if (isNumericText(item) || noise.isCommonWord(item))
            continue;
        if (!first)
            kept += separator;
        kept += item;
        first = false;
    }
    return kept;
}

// The case-folded word in `key`; a word of ASCII letters without a new string.
void foldInto(QString &key, QStringView word)
{
    key.resize(word.size());
    QChar *out = key.data();
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if (c >= 128) {
            key = word.toString().toCaseFolded();
            return;
        }
        out[i] = QChar(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c);
    }
}

} // namespace

QString removeCommonWords(const QString &text, const QString &separator, const NoiseWordList &noise)
{
    return filterItems(text, separator, noise, DigitStart::Keep);
}

QString filterSearchWords(const QString &text, const QString &separator, const NoiseWordList &noise)
{
    return filterItems(text, separator, noise, DigitStart::Drop);
}

QString removeDuplicateWords(const QString &text)
{
    // A set of case-folded words keeps long comments from costing a
    // comparison with every word kept so far.
    QSet<QString> seen;
    QString kept;
    QString key;
    for (const QStringView word : QStringView(text).split(Blank, Qt::SkipEmptyParts)) {
        foldInto(key, word);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (!kept.isEmpty())
            kept += Blank;
        kept += word;
    }
    return kept;
}

QString buildKeywordText(const QString &text, const NoiseWordList &noise)
{
    if (text.isEmpty())
        return {};
    const QString words = filterSearchWords(replacePunctuation(text), QString(Blank), noise);
    return removeDuplicateWords(words);
}

void releaseCommonWords() {}

} // namespace larkspan::text
