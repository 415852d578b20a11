// Writes the converted files all or nothing.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "genepop/Convert.h"

namespace genepop {

struct OutputPaths {
    std::string source;
    std::string mixture;
    std::string table;
    std::string labels;
};

// PREFIX_source.txt, PREFIX_mixture.txt, PREFIX_alleles.csv, PREFIX_labels.txt.
OutputPaths PathsForPrefix(const std::string& prefix);

// The input path without its extension ("data/microbov.gen" -> "data/microbov").
std::string DefaultPrefix(const std::string& input);

// Each file is written beside its target under a temporary name and renamed only when all
// four are complete, so a failure leaves no partial output. Throws ImportError.
void WriteOutputs(const EngineData& d, const OutputPaths& paths);

// The same for any set of (path, text): all or nothing, no two alike, none the input.
void WriteAllOrNothing(const std::vector<std::pair<std::string, std::string>>& files, const std::string& input);

}  // namespace genepop
