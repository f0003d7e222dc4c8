/*
 * Produces the generated text of a benchmark library from a Dice: application, class, procedure
 * and author names, paths, version strings, comments, the vocabulary that keywords are built from,
 * whole procedure bodies and the class text around them. procedureCode builds a body from a
 * per-language header and footer with randomly drawn snippets between them. expand fills each
 * snippet's dollar placeholders from the word lists and the language's Flavor. classText places
 * one procedureMarker line per procedure name, so the caller must use the same name list for the
 * markers and the procedure rows. Every choice is a Dice draw, so adding, removing or reordering a
 * draw or a list entry changes all text generated after it for a given seed.
 */
#include "codetext.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>

namespace larkspan::bench {

namespace {

// Line end for every multi-line text returned here. Snippets are written with plain '\n', but
// appendIndented splits them into separate lines, so the joined results contain only CR LF.
const QString CrLf = QStringLiteral("\r\n");

// Nouns for variable, class and procedure names, sentence fillers and the head of the vocabulary.
// The list is a function-local static, built on first call and shared afterwards. A Dice pick
// indexes into it, so inserting or reordering entries changes what every seed generates.
const std::vector<QString> &nouns()
{
    static const std::vector<QString> list = {
        QStringLiteral("order"),    QStringLiteral("customer"), QStringLiteral("invoice"),  QStringLiteral("item"),
        QStringLiteral("total"),    QStringLiteral("price"),    QStringLiteral("buffer"),   QStringLiteral("index"),
        QStringLiteral("record"),   QStringLiteral("file"),     QStringLiteral("path"),     QStringLiteral("line"),
        QStringLiteral("node"),     QStringLiteral("tree"),     QStringLiteral("cache"),    QStringLiteral("key"),
        QStringLiteral("value"),    QStringLiteral("list"),     QStringLiteral("queue"),    QStringLiteral("token"),
        QStringLiteral("parser"),   QStringLiteral("report"),   QStringLiteral("user"),     QStringLiteral("account"),
        QStringLiteral("balance"),  QStringLiteral("color"),    QStringLiteral("width"),    QStringLiteral("height"),
        QStringLiteral("field"),    QStringLiteral("column"),   QStringLiteral("row"),      QStringLiteral("table"),
        QStringLiteral("query"),    QStringLiteral("result"),   QStringLiteral("status"),   QStringLiteral("message"),
        QStringLiteral("handler"),  QStringLiteral("event"),    QStringLiteral("timer"),    QStringLiteral("socket"),
        QStringLiteral("stream"),   QStringLiteral("reader"),   QStringLiteral("writer"),   QStringLiteral("setting"),
        QStringLiteral("filter"),   QStringLiteral("page"),     QStringLiteral("document"), QStringLiteral("image"),
        QStringLiteral("frame"),    QStringLiteral("window"),   QStringLiteral("button"),   QStringLiteral("label"),
        QStringLiteral("menu"),     QStringLiteral("grid"),     QStringLiteral("cell"),     QStringLiteral("vector"),
        QStringLiteral("matrix"),   QStringLiteral("point"),    QStringLiteral("shape"),    QStringLiteral("angle"),
        QStringLiteral("score"),    QStringLiteral("level"),    QStringLiteral("player"),   QStringLiteral("session"),
        QStringLiteral("request"),  QStringLiteral("response"), QStringLiteral("header"),   QStringLiteral("payload"),
        QStringLiteral("checksum"), QStringLiteral("amount"),   QStringLiteral("tax"),      QStringLiteral("discount"),
        QStringLiteral("rate"),     QStringLiteral("limit"),    QStringLiteral("offset"),   QStringLiteral("size"),
        QStringLiteral("version"),  QStringLiteral("module"),   QStringLiteral("plugin"),   QStringLiteral("device"),
        QStringLiteral("port"),     QStringLiteral("address"),  QStringLiteral("host"),     QStringLiteral("date"),
    };
    return list;
}

const std::vector<QString> &verbs()
{
    static const std::vector<QString> list = {
        QStringLiteral("get"),      QStringLiteral("set"),     QStringLiteral("load"),    QStringLiteral("save"),
        QStringLiteral("parse"),    QStringLiteral("build"),   QStringLiteral("find"),    QStringLiteral("compute"),
        QStringLiteral("update"),   QStringLiteral("remove"),  QStringLiteral("add"),     QStringLiteral("insert"),
        QStringLiteral("validate"), QStringLiteral("format"),  QStringLiteral("convert"), QStringLiteral("read"),
        QStringLiteral("write"),    QStringLiteral("open"),    QStringLiteral("close"),   QStringLiteral("reset"),
        QStringLiteral("clear"),    QStringLiteral("sort"),    QStringLiteral("merge"),   QStringLiteral("split"),
        QStringLiteral("print"),    QStringLiteral("draw"),    QStringLiteral("render"),  QStringLiteral("send"),
        QStringLiteral("receive"),  QStringLiteral("check"),   QStringLiteral("apply"),   QStringLiteral("create"),
        QStringLiteral("refresh"),  QStringLiteral("export"),  QStringLiteral("import"),  QStringLiteral("scan"),
    };
    return list;
}

// Real words first; the vocabulary continues with made-up ones.
const std::vector<QString> &realWords()
{
    // Built once by copying the nouns and appending topic words. The word timer is in both parts;
    // the Vocabulary constructor drops any word whose case-folded form it has already taken, so
    // the second copy takes no slot.
    static const std::vector<QString> list = [] {
        std::vector<QString> words = nouns();
        for (const QString &w : {QStringLiteral("sorting"),  QStringLiteral("database"), QStringLiteral("string"),
                                 QStringLiteral("network"),  QStringLiteral("graphics"), QStringLiteral("printing"),
                                 QStringLiteral("registry"), QStringLiteral("XML"),      QStringLiteral("SQL"),
                                 QStringLiteral("HTTP"),     QStringLiteral("unicode"),  QStringLiteral("recursion"),
                                 QStringLiteral("array"),    QStringLiteral("collection"), QStringLiteral("dialog"),
                                 QStringLiteral("validation"), QStringLiteral("logging"), QStringLiteral("security"),
                                 QStringLiteral("encryption"), QStringLiteral("compression"), QStringLiteral("threading"),
                                 QStringLiteral("timer"),    QStringLiteral("clipboard"), QStringLiteral("math"),
                                 QStringLiteral("geometry"), QStringLiteral("calendar"), QStringLiteral("currency"),
                                 QStringLiteral("email"),    QStringLiteral("upload"),   QStringLiteral("download")})
            words.push_back(w);
        return words;
    }();
    return list;
}

// Consonant, vowel, final consonant: every syllable has three letters, so a
// word's syllables can be told apart and two indexes never give one word.
QString syllable(int index)
{
    // The three letter sets have 14, 5 and 7 letters, whose product is SyllableCount; the sets and
    // that constant must be changed together.
    static const QString first = QStringLiteral("bdfgklmnprstvz");
    static const QString vowel = QStringLiteral("aeiou");
    static const QString last = QStringLiteral("lmnrstx");
    QString s(3, QChar());
    // Mixed-radix digits of index: the first letter comes from index mod 14, the vowel from the
    // quotient mod 5, the last letter from the next quotient mod 7. Index 15 gives d (15 mod 14 =
    // 1), then 1 mod 5 picks e, then 0 picks l: del. Indexes of SyllableCount or more wrap round
    // in the last digit.
    s[0] = first.at(index % first.size());
    index /= static_cast<int>(first.size());
    s[1] = vowel.at(index % vowel.size());
    index /= static_cast<int>(vowel.size());
    s[2] = last.at(index % last.size());
    return s;
}

constexpr int SyllableCount = 14 * 5 * 7;

QString madeUpWord(int index)
{
    // Stepping through the two-syllable words by a prime that shares no
    // factor with their number visits each once and keeps neighbours unalike.
    constexpr int Pairs = SyllableCount * SyllableCount;
    // Pairs is 490 × 490 = 240100 = 2² × 5² × 7⁴, and 7919 is a prime outside those factors, so
    // multiplying by it modulo Pairs permutes 0 to Pairs − 1. Index 1 gives pair 7919: syllable
    // 7919 mod 490 = 79 (ram) then 7919 / 490 = 16 (fel), the word ramfel; index 0 gives balbal.
    const int pair = static_cast<int>((static_cast<qint64>(index % Pairs) * 7919) % Pairs);
    QString word = syllable(pair % SyllableCount) + syllable(pair / SyllableCount);
    // From index Pairs on, a third syllable numbered index / Pairs is appended, so index 240100
    // gives balbal plus syllable 1, balbaldal. A nine-letter word can never equal a six-letter
    // one.
    if (index >= SyllableCount * SyllableCount)
        word += syllable(index / (SyllableCount * SyllableCount) % SyllableCount);
    return word;
}

QString capitalized(const QString &word)
{
    // Upper-cases only the first QChar and leaves the rest as given; an empty word is returned
    // unchanged instead of indexing past its end.
    return word.isEmpty() ? word : word.at(0).toUpper() + word.mid(1);
}

// The words that differ between the languages' snippets.
struct Flavor
{
    // expand pastes each field verbatim for one placeholder: the types for $i, $s and $b, the null
    // literal for $0, the length accessor for $L, the substring method for $U, the catch parameter
    // for $E and the logging statement for $G. JavaScript uses let for all three types.
    QString intType, stringType, boolType, null, length, substring, catchClause, logLine;
};

const Flavor &flavor(Language language)
{
    static const Flavor cpp{QStringLiteral("int"), QStringLiteral("std::string"), QStringLiteral("bool"),
                            QStringLiteral("nullptr"), QStringLiteral(".size()"), QStringLiteral("substr"),
                            QStringLiteral("const std::exception &e"),
                            QStringLiteral("std::cerr << e.what() << '\\n'")};
    static const Flavor java{QStringLiteral("int"), QStringLiteral("String"), QStringLiteral("boolean"),
                             QStringLiteral("null"), QStringLiteral(".length()"), QStringLiteral("substring"),
                             QStringLiteral("Exception e"), QStringLiteral("logger.warning(e.getMessage())")};
    static const Flavor js{QStringLiteral("let"), QStringLiteral("let"), QStringLiteral("let"),
                           QStringLiteral("null"), QStringLiteral(".length"), QStringLiteral("substring"),
                           QStringLiteral("e"), QStringLiteral("console.error(e.message)")};
    // VisualBasic falls into the default branch and gets the JavaScript spellings; the Basic
    // snippets contain none of the placeholders that read them.
    switch (language) {
    case Language::Cpp:
        return cpp;
    case Language::Java:
        return java;
    default:
        return js;
    }
}

const std::vector<QString> &braceSnippets()
{
    // Snippet templates shared by C++, Java and JavaScript; only the Flavor placeholders make them
    // differ. Lines are separated by plain '\n' and carry indentation relative to the procedure
    // body, which appendIndented adds.
    static const std::vector<QString> list = {
        QStringLiteral("$i $1Count = 0;\nfor ($i k = 0; k < $n; ++k) {\n    $1Count += k * $n;\n}"),
        QStringLiteral("if ($1 == $0) {\n    return false;\n}"),
        QStringLiteral("$s $1Name = \"$w\";\nif ($1Name$L > $n) {\n    $1Name = $1Name.$U(0, $n);\n}"),
        QStringLiteral("switch ($1Index) {\ncase 0:\n    $2Total += $n;\n    break;\ncase 1:\n    $2Total -= $n;\n"
                       "    break;\ndefault:\n    $2Total = 0;\n    break;\n}"),
        QStringLiteral("while ($1Count < $n) {\n    // $S\n    $1Count++;\n}"),
        QStringLiteral("try {\n    $F($1, $2);\n} catch ($E) {\n    $G;\n    return false;\n}"),
        QStringLiteral("// $S"),
        QStringLiteral("$1 = $F($2, $n);"),
        QStringLiteral("$b $1Ready = $2Count > $n && $3 != $0;\nif (!$1Ready) {\n    $1Ready = $F($2);\n}"),
        QStringLiteral("for ($i row = 0; row < $1Rows; ++row) {\n    for ($i col = 0; col < $2Cols; ++col) {\n"
                       "        $3Total += row * col;\n    }\n}"),
    };
    return list;
}

const std::vector<QString> &basicSnippets()
{
    // Visual Basic templates. In Left$( a dollar sign is followed by a character that is no
    // placeholder, and expand copies it through unchanged. $N names the enclosing function, so a
    // snippet can assign its return value.
    static const std::vector<QString> list = {
        QStringLiteral("For i = 1 To $n\n    $1Count = $1Count + i * $n\nNext i"),
        QStringLiteral("If $1 Is Nothing Then\n    $N = False\n    Exit Function\nEnd If"),
        QStringLiteral("If Len($1Name) > $n Then\n    $1Name = Left$($1Name, $n)\nElse\n    $1Name = $1Name & \"$w\"\n"
                       "End If"),
        QStringLiteral("Select Case $1Index\n    Case 0\n        $2Total = $2Total + $n\n    Case 1 To $n\n"
                       "        $2Total = $2Total - 1\n    Case Else\n        $2Total = 0\nEnd Select"),
        QStringLiteral("Do While $1Count < $n\n    ' $S\n    $1Count = $1Count + 1\n    DoEvents\nLoop"),
        QStringLiteral("' $S"),
        QStringLiteral("$1 = $F($2, $n)"),
        QStringLiteral("Set $1List = New Collection\n$1List.Add $2Name, CStr($n)"),
        QStringLiteral("With $1Info\n    .Count = $n\n    .Name = \"$w\"\nEnd With"),
        QStringLiteral("If $1Ready And $2Count > $n Then\n    Call $F($1, $2)\nEnd If"),
    };
    return list;
}

QString sentence(Dice &dice)
{
    static const std::vector<QString> patterns = {
        QStringLiteral("Keeps the %1 in step with the %2."),
        QStringLiteral("Returns false when the %1 %2 is empty."),
        QStringLiteral("Called by the %1 %2 before it is saved."),
        QStringLiteral("The %1 must be sorted by %2 first."),
        QStringLiteral("Fast path for short %1 lists of %2 rows."),
        QStringLiteral("Rounds the %1 to whole %2 units."),
        QStringLiteral("Works around a %1 that reports the wrong %2."),
        QStringLiteral("Reads the %1 once and caches the %2."),
    };
    // Both nouns are drawn independently from the whole list, so one sentence can name the same
    // noun twice.
    return dice.pick(patterns).arg(dice.pick(nouns()), dice.pick(nouns()));
}

// Fills one snippet: $1 $2 $3 are this snippet's variables, $n a number,
// $w a word, $S a sentence, $F another procedure, $N this procedure; the
// others are the language's own spellings.
void expand(QString &out, const QString &snippet, Dice &dice, Language language, const QString &name)
{
    const Flavor &f = flavor(language);
    // Drawn once per snippet, before its text is scanned, so every $1 in one snippet stands for
    // the same noun. All three are drawn even when the snippet uses fewer.
    const std::array<QString, 3> vars = {dice.pick(nouns()), dice.pick(nouns()), dice.pick(nouns())};
    for (qsizetype i = 0; i < snippet.size(); ++i) {
        const QChar c = snippet.at(i);
        // A dollar sign in the last position has no letter after it and is copied as plain text.
        if (c != QLatin1Char('$') || i + 1 == snippet.size()) {
            out += c;
            continue;
        }
        const char16_t t = snippet.at(i + 1).unicode();
        ++i;
        switch (t) {
        case u'1': out += vars[0]; break;
        case u'2': out += vars[1]; break;
        case u'3': out += vars[2]; break;
        // Every $n is a fresh draw from 2 to 500, so two in one snippet usually differ, such as
        // the loop bound and the multiplier of the first brace snippet.
        case u'n': out += QString::number(dice.between(2, 500)); break;
        case u'w': out += dice.pick(nouns()); break;
        case u'S': out += sentence(dice); break;
        // procedureName draws from the same Dice, so each $F makes three or four further draws in
        // the middle of the snippet.
        case u'F': out += procedureName(dice, language); break;
        case u'N': out += name; break;
        case u'i': out += f.intType; break;
        case u's': out += f.stringType; break;
        case u'b': out += f.boolType; break;
        case u'0': out += f.null; break;
        case u'L': out += f.length; break;
        case u'U': out += f.substring; break;
        case u'E': out += f.catchClause; break;
        case u'G': out += f.logLine; break;
        default:
            out += c;
            --i;   // not a placeholder ("Left$(")
            break;
        }
    }
}

void appendIndented(QStringList &lines, const QString &text, const QString &indent)
{
    // Each '\n'-separated line of text becomes its own entry prefixed by indent; this is how
    // snippet lines reach the CR LF join in procedureCode.
    for (const QString &line : text.split(QLatin1Char('\n')))
        lines << indent + line;
}

} // namespace

Language pickLanguage(Dice &dice)
{
    // One roll of 0 to 99 is split by thresholds: 30 % Visual Basic, 25 % C++, 25 % Java and 20 %
    // JavaScript.
    const int roll = dice.below(100);
    if (roll < 30)
        return Language::VisualBasic;
    if (roll < 55)
        return Language::Cpp;
    if (roll < 80)
        return Language::Java;
    return Language::JavaScript;
}

bool usesBraceMarkers(Language language)
{
    // Visual Basic has no block comments, so its procedure markers are apostrophe comment lines
    // instead.
    return language != Language::VisualBasic;
}

Vocabulary::Vocabulary(int size)
{
    m_words.reserve(static_cast<size_t>(size));
    QSet<QString> seen;
    // Compares case-folded forms but stores the word as spelled, so a word that differs from a
    // taken one only in case is skipped and takes no slot.
    auto add = [&](const QString &word) {
        const QString folded = word.toCaseFolded();
        if (!seen.contains(folded)) {
            seen.insert(folded);
            m_words.push_back(word);
        }
    };
    // Real words are taken in list order and the loop stops at size, so a small vocabulary is a
    // prefix of realWords minus repeats.
    for (const QString &w : realWords()) {
        if (static_cast<int>(m_words.size()) == size)
            return;
        add(w);
    }
    // Made-up words are numbered from 0 on every construction, and a skipped one simply uses up
    // its number; the loop runs until size words are held.
    for (int i = 0; static_cast<int>(m_words.size()) < size; ++i)
        add(madeUpWord(i));
}

int Vocabulary::skewedIndex(Dice &dice) const
{
    const double u = dice.unit();
    // Squaring a uniform u crowds results towards 0. With 100 words, u = 0.5 gives index 25 and u
    // = 0.9 gives 81, so half of all draws land in the first quarter. The min keeps the result
    // below size. An empty vocabulary would give −1, but the Writer always builds at least 8
    // words.
    return std::min(size() - 1, static_cast<int>(u * u * size()));
}

std::vector<int> Vocabulary::keywordWords(Dice &dice) const
{
    // Between 2 and 5 words, never more than the vocabulary holds.
    const int wanted = std::min(size(), dice.between(2, 5));
    std::vector<int> words;
    // A bounded number of draws: a tiny vocabulary may give fewer words.
    for (int attempt = 0; static_cast<int>(words.size()) < wanted && attempt < 20; ++attempt) {
        // Skewed draws repeat the common words often, so a repeat is discarded and the loop draws
        // again. The first draw is always kept, so the result is never empty when size is
        // positive.
        const int w = skewedIndex(dice);
        if (std::find(words.begin(), words.end(), w) == words.end())
            words.push_back(w);
    }
    return words;
}

QString applicationName(int ordinal)
{
    static const std::vector<QString> first = {
        QStringLiteral("Inventory"), QStringLiteral("Payroll"),  QStringLiteral("Order"),    QStringLiteral("Ledger"),
        QStringLiteral("Asset"),     QStringLiteral("Ticket"),   QStringLiteral("Fleet"),    QStringLiteral("Clinic"),
        QStringLiteral("Archive"),   QStringLiteral("Warehouse"), QStringLiteral("Survey"),  QStringLiteral("Booking"),
        QStringLiteral("Billing"),   QStringLiteral("Shipping"), QStringLiteral("Recipe"),   QStringLiteral("Grade"),
        QStringLiteral("Event"),     QStringLiteral("Project"),  QStringLiteral("Contact"),  QStringLiteral("Invoice"),
    };
    static const std::vector<QString> second = {
        QStringLiteral("Manager"), QStringLiteral("Tracker"), QStringLiteral("Desk"),    QStringLiteral("Suite"),
        QStringLiteral("Tools"),   QStringLiteral("Server"),  QStringLiteral("Client"),  QStringLiteral("Portal"),
        QStringLiteral("Studio"),  QStringLiteral("Monitor"), QStringLiteral("Builder"), QStringLiteral("Viewer"),
    };
    // 20 first words by 12 second words give 240 distinct names; the first word cycles fastest.
    const int combinations = static_cast<int>(first.size() * second.size());
    // Ordinal 21 takes first[1] and second[21 / 20 = 1], Payroll Tracker; ordinal 245 takes
    // first[5] and second[12 mod 12 = 0], Ticket Manager.
    QString name = first[static_cast<size_t>(ordinal) % first.size()] + QLatin1Char(' ')
        + second[static_cast<size_t>(ordinal / static_cast<int>(first.size())) % second.size()];
    // Past 240 the pairs repeat, so a counter ordinal / 240 + 1 is appended: 245 becomes Ticket
    // Manager 2, which keeps each ordinal's name distinct.
    if (ordinal >= combinations)
        name += QLatin1Char(' ') + QString::number(ordinal / combinations + 1);
    return name;
}

QString applicationPath(const QString &appName)
{
    // Lower-cases the name and turns spaces into hyphens under a fixed root, so Ticket Manager 2
    // becomes the folder ticket-manager-2.
    return QStringLiteral("/home/dev/projects/") + appName.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

QString versionText(Dice &dice)
{
    return QStringLiteral("%1.%2.%3").arg(dice.between(1, 6)).arg(dice.between(0, 12)).arg(dice.between(0, 30));
}

QString className(Dice &dice, Language language)
{
    const QString base = capitalized(dice.pick(nouns())) + capitalized(dice.pick(nouns()));
    switch (language) {
    case Language::VisualBasic:
        // Half the Visual Basic names get the cls prefix and half get mod; classPath reads that
        // prefix to choose the file extension.
        return (dice.chance(50) ? QStringLiteral("cls") : QStringLiteral("mod")) + base;
    case Language::JavaScript:
        return base.at(0).toLower() + base.mid(1);
    default:
        return base;
    }
}

QString classPath(const QString &appName, const QString &name, Language language)
{
    const QString root = applicationPath(appName);
    switch (language) {
    case Language::VisualBasic:
        // A cls name becomes a .cls file and any other a .bas file, directly under the application
        // folder.
        return root + QLatin1Char('/') + name + (name.startsWith(QLatin1String("cls")) ? QStringLiteral(".cls")
                                                                                      : QStringLiteral(".bas"));
    case Language::Cpp:
        // C++ files are named in lower case, matching the comment and include line that classText
        // writes for the same class.
        return root + QStringLiteral("/src/") + name.toLower() + QStringLiteral(".cpp");
    case Language::Java:
        return root + QStringLiteral("/src/main/java/") + name + QStringLiteral(".java");
    case Language::JavaScript:
        return root + QStringLiteral("/web/") + name + QStringLiteral(".js");
    }
    return root;
}

QString procedureName(Dice &dice, Language language)
{
    // A verb plus one capitalized noun, and in two cases of five a second one, as in
    // loadOrderTotal.
    QString name = dice.pick(verbs()) + capitalized(dice.pick(nouns()));
    if (dice.chance(40))
        name += capitalized(dice.pick(nouns()));
    // Visual Basic names also get the verb's first letter raised.
    if (language == Language::VisualBasic)
        return capitalized(name);
    return name;
}

QString commentText(Dice &dice, const QString &topic)
{
    QStringList parts;
    // One or two sentences, then a closing line that names topic, all joined with CR LF.
    parts << sentence(dice);
    if (dice.chance(50))
        parts << sentence(dice);
    parts << (dice.chance(50) ? QStringLiteral("Part of the %1 handling.") : QStringLiteral("See also: %1.")).arg(topic);
    return parts.join(CrLf);
}

QString procedureCode(Dice &dice, Language language, const QString &name, const QString &owner)
{
    QStringList lines;
    QStringList footer;
    // The line count aimed at, header and footer included. Snippets are added whole, so the
    // finished body usually runs a few lines past it.
    const int target = dice.between(34, 46);
    const QString a = dice.pick(nouns());
    const QString b = dice.pick(nouns());
    const std::vector<QString> *snippets = &braceSnippets();
    switch (language) {
    case Language::VisualBasic:
        snippets = &basicSnippets();
        // Visual Basic opens with error handling whose ErrHandler label is in the footer. The
        // function returns by assigning its own name: True on the normal path, and False before
        // the error is raised again.
        lines << QStringLiteral("Public Function %1(ByVal %2 As Object, ByVal %3Count As Long) As Boolean").arg(name, a, b)
              << QStringLiteral("    Dim %1Name As String").arg(b) << QStringLiteral("    Dim %1Total As Long").arg(a)
              << QStringLiteral("    On Error GoTo ErrHandler") << QString();
        footer << QString() << QStringLiteral("    %1 = True").arg(name) << QStringLiteral("    Exit Function")
               << QStringLiteral("ErrHandler:") << QStringLiteral("    %1 = False").arg(name)
               << QStringLiteral("    Err.Raise Err.Number, \"%1\", Err.Description").arg(name)
               << QStringLiteral("End Function");
        break;
    case Language::Cpp:
        // owner is used only here, to qualify the C++ member definition with its class name.
        lines << QStringLiteral("bool %1::%2(const std::string &%3, int %4Count)").arg(owner, name, a, b)
              << QStringLiteral("{") << QStringLiteral("    int %1Total = 0;").arg(a);
        footer << QStringLiteral("    return true;") << QStringLiteral("}");
        break;
    case Language::Java:
        lines << QStringLiteral("public boolean %1(String %2, int %3Count) {").arg(name, a, b)
              << QStringLiteral("    int %1Total = 0;").arg(a);
        footer << QStringLiteral("    return true;") << QStringLiteral("}");
        break;
    case Language::JavaScript:
        lines << QStringLiteral("function %1(%2, %3Count) {").arg(name, a, b)
              << QStringLiteral("    let %1Total = 0;").arg(a);
        footer << QStringLiteral("    return true;") << QStringLiteral("}");
        break;
    }
    // The footer's size is counted in advance so that header, snippets and footer reach target
    // together. With C++ (3 header and 2 footer lines) and target 40, snippets are added while the
    // body has fewer than 38 lines. A 5-line snippet starting at 37 therefore ends at 42 lines, 44
    // with the footer.
    while (lines.size() + footer.size() < target) {
        QString text;
        expand(text, dice.pick(*snippets), dice, language, name);
        appendIndented(lines, text, QStringLiteral("    "));
        // A blank line follows three snippets in ten; it counts towards the target like any other
        // line.
        if (dice.chance(30))
            lines << QString();
    }
    lines << footer;
    return lines.join(CrLf);
}

QString procedureMarker(Language language, const QString &name)
{
    // Brace languages get a block comment and Visual Basic an apostrophe comment, both with the
    // procedure's name between the asterisks; classText places exactly these strings.
    if (usesBraceMarkers(language))
        return QStringLiteral("/***Procedure ") + name + QStringLiteral("***/");
    return QStringLiteral("'***Procedure ") + name + QStringLiteral("***");
}

QString classText(Dice &dice, Language language, const QString &name, const QString &appName,
                  const QStringList &procedureNames)
{
    QStringList lines;
    // The application name, lower-cased with spaces removed, used as the C++ namespace and the
    // last part of the Java package.
    const QString ns = appName.toLower().remove(QLatin1Char(' '));
    // One marker and one blank line per procedure, in the order of procedureNames, at the point
    // where the procedure bodies belong.
    auto markers = [&] {
        for (const QString &p : procedureNames)
            lines << procedureMarker(language, p) << QString();
    };
    switch (language) {
    case Language::VisualBasic:
        // Visual Basic module header followed by two private fields with drawn noun names; the
        // module has no closing line.
        lines << QStringLiteral("Attribute VB_Name = \"%1\"").arg(name) << QStringLiteral("Option Explicit") << QString()
              << QStringLiteral("Private m_%1 As Long").arg(dice.pick(nouns()))
              << QStringLiteral("Private m_%1 As String").arg(dice.pick(nouns())) << QString();
        markers();
        break;
    case Language::Cpp:
        // C++ file: the lower-cased class name in its comment and include, standard headers, then
        // the markers inside the application's namespace, which is closed after them.
        lines << QStringLiteral("// %1.cpp").arg(name.toLower()) << QStringLiteral("#include \"%1.h\"").arg(name.toLower())
              << QString() << QStringLiteral("#include <iostream>") << QStringLiteral("#include <string>")
              << QStringLiteral("#include <vector>") << QString() << QStringLiteral("namespace %1 {").arg(ns)
              << QString();
        markers();
        lines << QStringLiteral("} // namespace %1").arg(ns);
        break;
    case Language::Java:
        // Java file: the package from the namespace, imports, and the class with a logger that the
        // catch snippets write to. A counter field follows, then the markers before the closing
        // brace.
        lines << QStringLiteral("package com.example.%1;").arg(ns) << QString()
              << QStringLiteral("import java.util.List;") << QStringLiteral("import java.util.logging.Logger;")
              << QString() << QStringLiteral("public class %1 {").arg(name)
              << QStringLiteral("    private static final Logger logger = Logger.getLogger(%1.class.getName());").arg(name)
              << QStringLiteral("    private int %1Count;").arg(dice.pick(nouns())) << QString();
        markers();
        lines << QStringLiteral("}");
        break;
    case Language::JavaScript:
        // JavaScript file: the class name comment, strict mode and one require of a drawn noun,
        // then the markers; nothing closes it.
        lines << QStringLiteral("// %1.js").arg(name) << QStringLiteral("'use strict';") << QString()
              << QStringLiteral("const %1 = require('./%1');").arg(dice.pick(nouns())) << QString();
        markers();
        break;
    }
    return lines.join(CrLf);
}

AuthorName authorName(int index)
{
    static const std::vector<QString> first = {
        QStringLiteral("Ada"),   QStringLiteral("Boris"),  QStringLiteral("Chen"),   QStringLiteral("Dana"),
        QStringLiteral("Emil"),  QStringLiteral("Farah"),  QStringLiteral("Gus"),    QStringLiteral("Hana"),
        QStringLiteral("Ivo"),   QStringLiteral("Jules"),  QStringLiteral("Kofi"),   QStringLiteral("Lena"),
        QStringLiteral("Mato"),  QStringLiteral("Nina"),   QStringLiteral("Omar"),   QStringLiteral("Pia"),
        QStringLiteral("Quinn"), QStringLiteral("Rosa"),   QStringLiteral("Sami"),   QStringLiteral("Tove"),
        QStringLiteral("Uma"),   QStringLiteral("Viktor"), QStringLiteral("Wanda"),  QStringLiteral("Xenia"),
        QStringLiteral("Yusuf"), QStringLiteral("Zora"),   QStringLiteral("Björn"),  QStringLiteral("Åsa"),
        QStringLiteral("Élise"), QStringLiteral("Ömer"),   QStringLiteral("Renée"),  QStringLiteral("Tomás"),
    };
    static const std::vector<QString> last = {
        QStringLiteral("Abbott"), QStringLiteral("Baker"),   QStringLiteral("Castro"),  QStringLiteral("Dietz"),
        QStringLiteral("Evans"),  QStringLiteral("Fischer"), QStringLiteral("Garcia"),  QStringLiteral("Holm"),
        QStringLiteral("Ibarra"), QStringLiteral("Jensen"),  QStringLiteral("Kowalski"), QStringLiteral("Lindqvist"),
        QStringLiteral("Moreau"), QStringLiteral("Nakamura"), QStringLiteral("Okafor"), QStringLiteral("Petrov"),
        QStringLiteral("Quist"),  QStringLiteral("Rossi"),   QStringLiteral("Šimek"),   QStringLiteral("Tanaka"),
        QStringLiteral("Ueda"),   QStringLiteral("Varga"),   QStringLiteral("Weber"),   QStringLiteral("Yilmaz"),
        QStringLiteral("Zeller"), QStringLiteral("O'Brien"), QStringLiteral("Müller"),  QStringLiteral("Østergaard"),
    };
    // A step that shares no factor with the number of names, so that a small
    // pool still mixes first and last names.
    const size_t n = static_cast<size_t>(index) * 97 % (first.size() * last.size());
    AuthorName a;
    // n is index × 97 modulo 32 × 28 = 896. Because 97 is prime and 896 = 2⁷ × 7, indexes 0 to 895
    // give 896 different pairs. Index 1 gives n = 97: first name 97 mod 32 = 1 and last name 97 /
    // 32 = 3. Index 896 repeats index 0's pair.
    a.first = first[n % first.size()];
    a.last = last[n / first.size()];
    // One index in seven gets a middle initial from A to Z by index mod 26: index 3 gets D. and
    // index 10 gets K.
    if (index % 7 == 3)
        a.middle = QString(QChar(u'A' + index % 26)) + QLatin1Char('.');
    return a;
}

int authorNameCount()
{
    // Size of the name pool, the product of the first-name and last-name list lengths (32 and 28)
    // in authorName; it must change with those lists.
    return 32 * 28;
}

} // namespace larkspan::bench
