/*
 * Runs each parser over fuzzer-supplied bytes with a fixed ParseInput and passes the plan it
 * returns to checkPlan, which walks the steps in order and stops the process through broken at the
 * first rule the plan breaks. Each entry point builds its own ParseInput; all three share
 * checkPlan and the fuzzTargets table. Their date test accepts any ten-character text whose third
 * character is a slash.
 */
#include "targets.h"

#include "importexport/core/braceparser.h"
#include "importexport/core/pageparser.h"
#include "importexport/core/vbparser.h"

#include "text/namekeys.h"

#include <QByteArrayView>
#include <QSet>

#include <cstdio>
#include <cstdlib>

namespace larkspan::fuzz {

namespace {

using namespace larkspan::importexport;

// Never returns: the message names the broken rule, and abort ends the process so the input is
// kept as a crash.
[[noreturn]] void broken(const char *what)
{
    std::fprintf(stderr, "plan breaks its promise: %s\n", what);
    std::abort();
}

// The plan's shape as importplan.h promises it to the applier.
void checkPlan(const ImportPlan &plan)
{
    // A plan that gives the file up must carry no steps at all.
    if (plan.notThisLanguage && !plan.steps.empty())
        broken("a file given up still stores");
    // Counters for the order rules: at most one class, and it must come first; procedures follow
    // it; one class text step, which must be last.
    int classes = 0;
    int procedures = 0;
    bool textSeen = false;
    QSet<QString> names;
    for (const PlanStep &step : plan.steps) {
        // Once the class text has been seen, any further step breaks the rule, so the text step is
        // always the last one.
        if (textSeen)
            broken("a step after the class text");
        if (const auto *cls = std::get_if<ClassStep>(&step)) {
            // The class step may appear only once, must be named, and must come before every
            // procedure.
            if (++classes > 1 || cls->name.isEmpty() || procedures > 0)
                broken("class step");
            if (cls->name.size() > 2 * ItemNameLength)
                broken("class name not cut");
        } else if (const auto *code = std::get_if<ProcedureStep>(&step)) {
            // A procedure needs a class before it and a name of 1 to 2 * ItemNameLength
            // characters.
            if (classes == 0 || code->name.isEmpty() || code->name.size() > 2 * ItemNameLength)
                broken("procedure step");
            // Names are compared by their nameKey, so two names that give the same key count as
            // duplicates.
            const QString key = text::nameKey(code->name);
            if (names.contains(key))
                broken("two procedures of one name");
            names.insert(key);
            ++procedures;
        } else if (const auto *text = std::get_if<ClassTextStep>(&step)) {
            if (classes == 0)
                broken("class text without a class");
            textSeen = true;
            // Marker pieces (procedure >= 0) must name procedures already counted, in strictly
            // rising order. With 3 procedures, markers 0 then 2 pass, while 2 then 1 fail because
            // 1 <= last. Negative values are plain text and are not checked.
            int last = -1;
            for (const ClassTextPiece &piece : text->pieces) {
                if (piece.procedure >= procedures || (piece.procedure >= 0 && piece.procedure <= last))
                    broken("marker of no procedure");
                // The writer finds a marker on its own line.
                if (piece.procedure >= 0 && piece.text.trimmed().contains(u'\n'))
                    broken("marker over two lines");
                // Its line end is its own, whatever follows it in the file.
                if (piece.procedure >= 0 && !piece.text.endsWith(u'\n'))
                    broken("marker without its line end");
                if (piece.procedure >= 0)
                    last = piece.procedure;
            }
        }
    }
}

} // namespace

int fuzzVBParser(const std::uint8_t *data, std::size_t size)
{
    ParseInput input;
    input.baseName = QStringLiteral("Fuzz");
    input.classPath = QStringLiteral("Fuzz.bas");
    input.languageID = 1;
    input.isDate = [](const QString &text) { return text.size() == 10 && text.at(2) == u'/'; };
    checkPlan(parseVBFile(QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), input));
    return 0;
}

// An empty input has no language byte and is skipped before data[0] is read.
int fuzzBraceParser(const std::uint8_t *data, std::size_t size)
{
    // The first byte chooses the language, the rest is the file.
    static const int languages[] = {5, 4, 2, 7, 10, 11};
    if (size == 0)
        return 0;
    ParseInput input;
    // Picks one of six language IDs. For example, a first byte of 7 gives 7 % 6 = 1, which is
    // languages[1], or 4.
    input.languageID = languages[data[0] % 6];
    input.baseName = QStringLiteral("Fuzz");
    input.classPath = QStringLiteral("Fuzz.c");
    input.isDate = [](const QString &text) { return text.size() == 10 && text.at(2) == u'/'; };
    checkPlan(parseBraceFile(QByteArrayView(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1)),
                             input));
    return 0;
}

int fuzzPageParser(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    ParseInput input;
    input.baseName = QStringLiteral("Fuzz");
    input.languageID = 6;
    input.isDate = [](const QString &text) { return text.size() == 10 && text.at(2) == u'/'; };
    // Every input twice: as a page that stays a page, and as an .inc file,
    // which gives up on a header without a name.
    input.classPath = QStringLiteral("Fuzz.asp");
    // The same bytes and input are parsed twice; only classPath changes between the two runs.
    checkPlan(parsePageFile(bytes, input));
    input.classPath = QStringLiteral("Fuzz.inc");
    checkPlan(parsePageFile(bytes, input));
    return 0;
}

const std::vector<FuzzTarget> &fuzzTargets()
{
    // Built once, on the first call; every later call returns the same table.
    static const std::vector<FuzzTarget> targets{
        {"vbparser", &fuzzVBParser},
        {"braceparser", &fuzzBraceParser},
        {"pageparser", &fuzzPageParser},
    };
    return targets;
}

} // namespace larkspan::fuzz
