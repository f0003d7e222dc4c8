/*
 * Entry point the fuzzer calls for each input, running the page-parser target.
 */
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return larkspan::fuzz::fuzzPageParser(data, size);
}
