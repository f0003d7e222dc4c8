#pragma once

#include <QString>

namespace larkspan::bench {

struct ImportBenchOptions
{
    QString folder;        // the source tree, imported with its subfolders
    QString keepLibrary;   // where to leave the library afterwards; empty: nowhere
    QString templatePath;  // the supplied empty library
    QString outFolder;     // roundtrip: where the written files go; empty: a temporary folder
    bool besideSaves = false;  // import: another copy saves on the same library meanwhile
    bool ctagsMissed = false;  // import: list the files where ctags finds a function no procedure stands for
    // import: another copy deletes the run's application this many ms after
    // the run began; 0: none
    int besideDeleteMs = 0;
};

// `import DIR [--keep FILE] [--beside-saves] [--beside-delete MS]`: the import road on DIR as
// the import dialog runs it, against ctags on the same files; prints
// `name value` lines. With --beside-saves another copy of the program on
// the same library saves noise words while the import runs, and the
// waits of its saves are printed too. With --ctags-missed it lists the
// files where ctags finds a function the import did not store as a
// procedure, with ctags' count and the import's. With --beside-delete MS
// another copy deletes the run's application MS ms after the run began,
// and the rows it leaves without their owner are counted.
int runImportBench(const ImportBenchOptions &options);
// `roundtrip DIR`: import, write every class back, compare each written
// file with its source ignoring blanks and line ends.
// `--out DIR` keeps the written files there for a look with diff.
int runRoundTripBench(const ImportBenchOptions &options);
// `shapes`: imports a one-megabyte single-line file, a file with one
// line continued over 100,000 lines, a C file with a line of 16,000
// block comments and an old-style definition of 16,000 parameters declared
// on lines of their own, as C and as C++; prints the time of each.
int runShapesBench(const ImportBenchOptions &options);
// `authors [--procedures N] [--module-procedures M] [--beside-saves]`: a
// tree of N procedures in modules of M, imported as one programmer's (an
// Author line in every comment), with a Date line in every comment
// instead, and with neither; prints the time and the longest pause of the
// event loop of each, and each time against the one without.
int runAuthorsBench(const ImportBenchOptions &options, int procedures, int moduleProcedures);

struct ReimportShapes
{
    int procedures = 20000;
    bool yes = true;         // re-imports answered Yes (overwrite)
    bool no = true;          // and answered No (new procedures only)
    bool newNames = true;    // a module of as many other names
    bool sameNames = true;   // the module again, its code changed
    bool stop = false;       // also: Stop pressed as the store begins the class text
};
// `reimport [--procedures N] [--answer yes|no] [--names new|same] [--stop]`:
// a VB module of N procedures imported into a library, then again into its
// class, with N other names or the same ones, answered Yes or No; prints the
// time, the peak memory and the longest pause of the event loop of each
// re-import beside its first import. With --stop, each shape once more
// with Stop pressed (and answered Yes) as the store begins the file's class
// text: the time from Stop to the run's end, and how the run ended.
int runReimportBench(const ImportBenchOptions &options, const ReimportShapes &shapes);

} // namespace larkspan::bench
