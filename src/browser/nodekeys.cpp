/*
 * Builds contents-tree node keys and reads their parts back. The builders write each letter and
 * number straight into a stack buffer. The readers find a part with keyPart, which turns its
 * digits into an int through toIdentifier. readPart is the shared step: it zeroes an absent part
 * or leaves it, and it reports a bad part through the message service with the caller's code,
 * which stops the caller. parseNodeKey and splitNodeKey read the code part, then the class part,
 * then the app part.
 */
#include "nodekeys.h"

#include "datastore/msgutil.h"

#include <charconv>
#include <initializer_list>
#include <limits>
#include <utility>

namespace larkspan::browser {

namespace {

// Error codes, one per routine, that each routine passes to the report for a bad key.
constexpr int ParseNodeKeyCode = 10686;
constexpr int SplitNodeKeyCode = 10687;
constexpr int AppIDFromKeyCode = 10703;
constexpr int ClassIDFromKeyCode = 10704;
constexpr int CodeIDFromKeyCode = 10705;

// Returns the lowercase letter; keyPart searches without regard to case.
QChar letterChar(KeyLetter letter)
{
    switch (letter) {
    case KeyLetter::App: return u'a';
    case KeyLetter::Class: return u'f';
    case KeyLetter::Code: break;
    }
    return u'c';
}

// Allowing at most ten digits keeps the value inside qint64 before the range check. For example
// "2147483648" is rejected, and any sign or other non-digit is rejected too.
std::optional<int> toIdentifier(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

void reportBadKey(datastore::MessageService &messages, int code, const QString &key)
{
    // The number and text the report gives for a conversion that fails.
    datastore::reportError(messages, code,
                           datastore::Error{13, QStringLiteral("Type mismatch (node key \"%1\")").arg(key)});
}

// Reads one part into `target`; false (after the report) when it is bad.
bool readPart(const QString &key, KeyLetter letter, int &target, bool zeroWhenAbsent,
              datastore::MessageService &messages, int code)
{
    const KeyPart part = keyPart(key, letter);
    // An absent part is not an error: it is set to 0 only when zeroWhenAbsent is set, and
    // otherwise left unchanged.
    if (!part.present) {
        if (zeroWhenAbsent)
            target = 0;
        return true;
    }
    // A part that is present but not a number, such as the app part "7k" of the placeholder key
    // "a7k", is reported and fails.
    if (!part.number) {
        reportBadKey(messages, code, key);
        return false;
    }
    target = *part.number;
    return true;
}

int idFromKey(const QString &key, KeyLetter letter, datastore::MessageService &messages, int code)
{
    int id = 0;
    // id stays 0 when the part is absent or bad.
    return readPart(key, letter, id, true, messages, code) ? id : 0;
}

// Written in one piece: a load makes a key for every node it adds.
QString nodeKey(std::initializer_list<std::pair<char, int>> parts)
{
    // Three parts of at most 12 characters each: one letter plus up to 11 for an int,
    // "-2147483648" included.
    char text[3 * 12];
    char *end = text;
    for (const auto &[letter, id] : parts) {
        *end++ = letter;
        // to_chars writes no terminator; only the returned end pointer marks how much was written.
        end = std::to_chars(end, text + sizeof text, id).ptr;
    }
    return QString::fromLatin1(text, end - text);
}

} // namespace

QString appNodeKey(int appID)
{
    return nodeKey({{'a', appID}});
}

QString classNodeKey(int appID, int classID)
{
    return nodeKey({{'a', appID}, {'f', classID}});
}

QString codeNodeKey(int appID, int classID, int codeID)
{
    return nodeKey({{'a', appID}, {'f', classID}, {'c', codeID}});
}

QString placeholderKey(const QString &parentKey)
{
    // For example "a7f31" becomes "a7f31k".
    return parentKey + u'k';
}

bool isPlaceholderKey(QStringView key)
{
    // Only a lowercase 'k' counts here, unlike keyPart's case-insensitive search.
    return key.contains(u'k');
}

KeyPart keyPart(QStringView key, KeyLetter letter)
{
    // Uses the first occurrence of the letter in the key.
    const qsizetype at = key.indexOf(letterChar(letter), 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    qsizetype end = key.size();
    if (letter != KeyLetter::Code) {
        const QChar next = letter == KeyLetter::App ? u'f' : u'c';
        // The next letter is searched from the start of the key. For "a7f31c5" the app part runs
        // from index 1 to the 'f' at 2, giving "7". A next letter that comes before the part's own
        // letter gives an empty part, which is not a number.
        const qsizetype nextAt = key.indexOf(next, 0, Qt::CaseInsensitive);
        if (nextAt >= 0)
            end = nextAt;
    }
    const qsizetype start = at + 1;
    const QStringView digits = end > start ? key.mid(start, end - start) : QStringView();
    return {true, toIdentifier(digits)};
}

void parseNodeKey(BrowserState &state, const QString &key, datastore::MessageService &messages)
{
    // A bad code part returns before the class and app parts are read, leaving both as they were.
    if (!readPart(key, KeyLetter::Code, state.currentCodeID, true, messages, ParseNodeKeyCode))
        return;
    if (!readPart(key, KeyLetter::Class, state.currentClassID, true, messages, ParseNodeKeyCode))
        return;
    (void)readPart(key, KeyLetter::App, state.currentAppID, true, messages, ParseNodeKeyCode);
}

void splitNodeKey(const QString &key, int &appID, int &classID, int &codeID, datastore::MessageService &messages)
{
    // With zeroWhenAbsent false, an absent part leaves the caller's variable unchanged instead of
    // zeroing it.
    if (!readPart(key, KeyLetter::Code, codeID, false, messages, SplitNodeKeyCode))
        return;
    if (!readPart(key, KeyLetter::Class, classID, false, messages, SplitNodeKeyCode))
        return;
    (void)readPart(key, KeyLetter::App, appID, false, messages, SplitNodeKeyCode);
}

int getAppIDFromKey(const QString &key, datastore::MessageService &messages)
{
    return idFromKey(key, KeyLetter::App, messages, AppIDFromKeyCode);
}

int getClassIDFromKey(const QString &key, datastore::MessageService &messages)
{
    return idFromKey(key, KeyLetter::Class, messages, ClassIDFromKeyCode);
}

int getCodeIDFromKey(const QString &key, datastore::MessageService &messages)
{
    return idFromKey(key, KeyLetter::Code, messages, CodeIDFromKeyCode);
}

int getSelectionLevel(const BrowserState &state)
{
    // Because the test runs top down, an app ID below 1 gives level 0 even when class and code IDs
    // are set.
    if (state.currentAppID < 1)
        return 0;
    if (state.currentClassID < 1)
        return 1;
    if (state.currentCodeID < 1)
        return 2;
    return 3;
}

} // namespace larkspan::browser
