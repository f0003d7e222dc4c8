#pragma once

#include "datastore/result.h"

#include <QString>

#include <cstdint>

namespace larkspan::bench {

struct GenerateOptions
{
    int procedures = 0;
    QString outFolder;      // receives BVQ_JQ.mde
    QString templatePath;   // the supplied empty library
    std::uint32_t seed = 20240611;
};

struct GenerateSummary
{
    int applications = 0;
    int classes = 0;
    int procedures = 0;
    int keywords = 0;
    int searchWords = 0;
    int authors = 0;
    int dates = 0;
    int favorites = 0;
};

// Writes a synthetic library of about `procedures` procedures: a hundredth as
// many applications, a tenth as many classes (one application holds a
// hundred of them, the rest share the others), keyword texts from a
// vocabulary of a fifth as many words, authors, dates and favorites. The
// same options always give the same library.
datastore::Result<GenerateSummary> generateLibrary(const GenerateOptions &options);

} // namespace larkspan::bench
