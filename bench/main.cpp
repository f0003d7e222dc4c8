// larkspan-bench: writes synthetic libraries and times the operations users
// wait for on them.

#include "generator.h"
#include "importbench.h"
#include "runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

using namespace larkspan::bench;

// Printed to standard error whenever a command or its arguments cannot be parsed; every such path
// then exits with code 2.
const char *const Usage =
    "usage:\n"
    "  larkspan-bench generate --procedures N --out DIR [--template PATH] [--seed S]\n"
    "  larkspan-bench run DIR [--repeat K] [--searches | --startup | --languages] [--unmapped]\n"
    "  larkspan-bench import DIR [--keep FILE] [--template PATH] [--beside-saves] [--beside-delete MS]\n"
    "                        [--ctags-missed]\n"
    "  larkspan-bench roundtrip DIR [--out DIR] [--template PATH]\n"
    "  larkspan-bench shapes [--template PATH]\n"
    "  larkspan-bench authors [--procedures N] [--module-procedures M] [--beside-saves] [--template PATH]\n"
    "  larkspan-bench reimport [--procedures N] [--answer yes|no] [--names new|same] [--stop] [--template PATH]\n";

// The value after `option`, or nothing when the option is absent or bare.
std::optional<QString> optionValue(const QStringList &args, const QString &option)
{
    // Only the first occurrence counts, and the next token is taken as is, so `--out --seed`
    // yields "--seed" as the value; an option given last has no value.
    const qsizetype at = args.indexOf(option);
    if (at < 0 || at + 1 >= args.size())
        return std::nullopt;
    return args.at(at + 1);
}

// Yields a number only for an integer of at least 1: "12" gives 12, while "0", "-3", "abc" or an
// absent option all give nothing.
std::optional<int> positiveNumber(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int n = text->toInt(&ok);
    if (!ok || n < 1)
        return std::nullopt;
    return n;
}

// An explicit --template wins; otherwise the path is resolved from the executable's own folder,
// not the working directory.
QString suppliedLibrary(const QStringList &args)
{
    // The build writes the supplied library into the program's folder, bin/,
    // beside this tool's tools/ folder.
    return optionValue(args, QStringLiteral("--template"))
        .value_or(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/BVQ_JQ.mde")));
}

// Both --procedures and --out are required; exits 2 on bad arguments, 1 when generation fails and
// 0 on success.
int generate(const QStringList &args)
{
    QTextStream err(stderr);
    const auto procedures = positiveNumber(optionValue(args, QStringLiteral("--procedures")));
    const auto out = optionValue(args, QStringLiteral("--out"));
    if (!procedures || !out) {
        err << Usage;
        return 2;
    }
    GenerateOptions options;
    options.procedures = *procedures;
    // Made absolute against the working directory so that the path printed after generation is a
    // full one.
    options.outFolder = QDir(*out).absolutePath();
    // The build writes the supplied library into the program's folder, bin/,
    // beside this tool's tools/ folder.
    options.templatePath = suppliedLibrary(args);
    // The seed keeps its default unless --seed is given, and a value that is not an unsigned
    // integer is rejected rather than ignored.
    if (const auto seed = optionValue(args, QStringLiteral("--seed"))) {
        bool ok = false;
        options.seed = seed->toUInt(&ok);
        if (!ok) {
            err << Usage;
            return 2;
        }
    }

    // The timer spans the whole generateLibrary call, so the reported milliseconds include writing
    // the library file.
    QElapsedTimer clock;
    clock.start();
    const auto summary = generateLibrary(options);
    // On failure the error's description is printed and the tool exits with 1, so scripts can tell
    // a failed run from a usage error.
    if (!summary) {
        err << "generate failed: " << summary.error().description << Qt::endl;
        return 1;
    }
    err << "wrote " << QDir(options.outFolder).filePath(QStringLiteral("BVQ_JQ.mde")) << " in "
        << clock.elapsed() << " ms: " << summary->applications << " applications, " << summary->classes
        << " classes, " << summary->procedures << " procedures, " << summary->keywords << " keyword texts, "
        << summary->searchWords << " search words, " << summary->authors << " authors, " << summary->dates
        << " dates, " << summary->favorites << " favorites" << Qt::endl;
    return 0;
}

int run(const QStringList &args)
{
    QTextStream err(stderr);
    // args[0] is the program and args[1] the command, so the folder must be args[2]; a leading
    // "--" there means the folder was left out.
    if (args.size() < 3 || args.at(2).startsWith(QLatin1String("--"))) {
        err << Usage;
        return 2;
    }
    RunOptions options;
    options.folder = QDir(args.at(2)).absolutePath();
    // Checked with contains first so that a --repeat with a missing or bad value fails with usage
    // instead of falling back to the default.
    if (args.contains(QStringLiteral("--repeat"))) {
        const auto repeat = positiveNumber(optionValue(args, QStringLiteral("--repeat")));
        if (!repeat) {
            err << Usage;
            return 2;
        }
        options.repeat = *repeat;
    }
    options.searchesOnly = args.contains(QStringLiteral("--searches"));
    options.startupOnly = args.contains(QStringLiteral("--startup"));
    options.languagesOnly = args.contains(QStringLiteral("--languages"));
    options.unmapped = args.contains(QStringLiteral("--unmapped"));
    return runBenchmarks(options);
}

// Import and roundtrip share the folder and template parsing; under roundtrip only --out is read,
// and the import-only flags are ignored even if present.
int importOrRoundTrip(const QStringList &args, bool roundTrip)
{
    if (args.size() < 3 || args.at(2).startsWith(QLatin1String("--"))) {
        QTextStream(stderr) << Usage;
        return 2;
    }
    ImportBenchOptions options;
    // Kept as given, unlike generate and run, so a relative folder stays relative to the working
    // directory.
    options.folder = args.at(2);
    options.templatePath = suppliedLibrary(args);
    if (roundTrip)
        options.outFolder = optionValue(args, QStringLiteral("--out")).value_or(QString());
    else
        options.keepLibrary = optionValue(args, QStringLiteral("--keep")).value_or(QString());
    options.besideSaves = !roundTrip && args.contains(QStringLiteral("--beside-saves"));
    options.ctagsMissed = !roundTrip && args.contains(QStringLiteral("--ctags-missed"));
    // A given --beside-delete must be at least 1; the default of 0 (no deleting copy) is only
    // reached by leaving the option out.
    if (!roundTrip && args.contains(QStringLiteral("--beside-delete"))) {
        const auto ms = positiveNumber(optionValue(args, QStringLiteral("--beside-delete")));
        if (!ms) {
            QTextStream(stderr) << Usage;
            return 2;
        }
        options.besideDeleteMs = *ms;
    }
    return roundTrip ? runRoundTripBench(options) : runImportBench(options);
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object must exist before arguments() and before suppliedLibrary asks for the
    // executable's folder.
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // value(1) gives an empty string when no command was given, which matches nothing below and
    // ends in the usage text.
    const QString command = args.value(1);
    if (command == QLatin1String("generate"))
        return generate(args);
    if (command == QLatin1String("run"))
        return run(args);
    if (command == QLatin1String("import"))
        return importOrRoundTrip(args, false);
    if (command == QLatin1String("roundtrip"))
        return importOrRoundTrip(args, true);
    if (command == QLatin1String("shapes")) {
        ImportBenchOptions options;
        options.templatePath = suppliedLibrary(args);
        return runShapesBench(options);
    }
    if (command == QLatin1String("authors")) {
        ImportBenchOptions options;
        options.templatePath = suppliedLibrary(args);
        options.besideSaves = args.contains(QStringLiteral("--beside-saves"));
        // When an option is absent its default is used (20000 procedures, 500 per module); when it
        // is present but not a positive number the result is empty and the usage text follows.
        const auto procedures = args.contains(QStringLiteral("--procedures"))
                                    ? positiveNumber(optionValue(args, QStringLiteral("--procedures")))
                                    : std::optional<int>(20000);
        const auto moduleProcedures = args.contains(QStringLiteral("--module-procedures"))
                                          ? positiveNumber(optionValue(args, QStringLiteral("--module-procedures")))
                                          : std::optional<int>(500);
        if (!procedures || !moduleProcedures) {
            QTextStream(stderr) << Usage;
            return 2;
        }
        return runAuthorsBench(options, *procedures, *moduleProcedures);
    }
    if (command == QLatin1String("reimport")) {
        ImportBenchOptions options;
        options.templatePath = suppliedLibrary(args);
        ReimportShapes shapes;
        const auto procedures = args.contains(QStringLiteral("--procedures"))
                                    ? positiveNumber(optionValue(args, QStringLiteral("--procedures")))
                                    : std::optional<int>(shapes.procedures);
        const QString answer = optionValue(args, QStringLiteral("--answer")).value_or(QString());
        const QString names = optionValue(args, QStringLiteral("--names")).value_or(QString());
        // --answer and --names are only checked when present, so an absent option passes with an
        // empty string.
        if (!procedures || (args.contains(QStringLiteral("--answer")) && answer != u"yes" && answer != u"no")
            || (args.contains(QStringLiteral("--names")) && names != u"new" && names != u"same")) {
            QTextStream(stderr) << Usage;
            return 2;
        }
        shapes.procedures = *procedures;
        // Each flag turns on every shape it does not exclude: --answer yes gives yes=true and
        // no=false, while no --answer leaves both true; --names works the same way for newNames
        // and sameNames.
        shapes.yes = answer != u"no";
        shapes.no = answer != u"yes";
        shapes.newNames = names != u"same";
        shapes.sameNames = names != u"new";
        shapes.stop = args.contains(QStringLiteral("--stop"));
        return runReimportBench(options, shapes);
    }
    // Any other or missing command ends here with exit code 2.
    QTextStream(stderr) << Usage;
    return 2;
}
