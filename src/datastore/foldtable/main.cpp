// Writes the header of the characters the trigram index folds otherwise than
// the LIKE does (trigramfold.h), so that the program need not find them at
// run time.
#include "datastore/trigramfold.h"

#include <QtGlobal>

#include <sqlite3.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.h\n", argv[0]);
        return 2;
    }
    const auto unsafe = larkspan::datastore::computeUnsafeFoldCharacters();
    if (!unsafe) {
        std::fprintf(stderr, "the trigram tokenizer cannot be reached\n");
        return 1;
    }
    std::FILE *out = std::fopen(argv[1], "w");
    if (!out)
        return 1;
    std::fprintf(out, "// Written by larkspan_foldtable at build time.\n#pragma once\n\n"
                      "namespace larkspan::datastore::foldtable {\n\n");
    std::fprintf(out, "inline constexpr const char *SqliteSourceId = \"%s\";\n", sqlite3_sourceid());
    std::fprintf(out, "inline constexpr const char *QtVersion = \"%s\";\n", qVersion());
    std::fprintf(out, "inline constexpr char32_t Unsafe[] = {");
    for (size_t i = 0; i < unsafe->size(); ++i)
        std::fprintf(out, "%s0x%X,", i % 12 ? " " : "\n    ", unsigned((*unsafe)[i]));
    std::fprintf(out, "\n};\n\n} // namespace larkspan::datastore::foldtable\n");
    const bool written = std::ferror(out) == 0;
    return std::fclose(out) == 0 && written ? 0 : 1;
}
