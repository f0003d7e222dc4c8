#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace larkspan::fuzz {

// One fuzz target per parser entry point: the input is a file's bytes, the
// parser's plan is checked for what the applier relies on, and a broken
// promise aborts (which the fuzzer reports like a crash).
struct FuzzTarget
{
    const char *name;   // also the folder of its seed corpus: fuzz/corpus/<name>
    int (*run)(const std::uint8_t *data, std::size_t size);
};

const std::vector<FuzzTarget> &fuzzTargets();

int fuzzVBParser(const std::uint8_t *data, std::size_t size);
int fuzzPageParser(const std::uint8_t *data, std::size_t size);

} // namespace larkspan::fuzz
