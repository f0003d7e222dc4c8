#pragma once

#include <QString>

namespace larkspan::bench {

struct RunOptions
{
    QString folder;   // holds BVQ_JQ.mde
    int repeat = 5;
    bool searchesOnly = false;   // the code and comment searches beside grep and rg, nothing else
    bool startupOnly = false;    // the start-up and its memory, nothing else
    bool languagesOnly = false;  // the searches with a language on stale and fresh statistics, nothing else
    bool unmapped = false;       // reads copy their pages instead of reading through a map (Library::mappedReads)
};

// Times the operations users wait for on the library in `folder` and prints
// one line per operation, "name median_ms", on standard output; what each
// operation worked on goes to standard error. The library itself is only
// read: deletes, copies and compaction work on copies beside it. Answers the
// process exit code: 0 when every operation succeeded.
int runBenchmarks(const RunOptions &options);

} // namespace larkspan::bench
