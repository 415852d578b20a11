// The three files, as text: the data files in the layout the engine reads, the truth file
// as "key value" lines and tables.
#pragma once

#include <string>

#include "simulate/Simulate.h"

namespace orvsim {

std::string SourceFileText(const SimulatedData& d);
std::string MixtureFileText(const SimulatedData& d);
std::string TruthFileText(const SimulatedData& d);

// The data as VCF genotypes: each source's sampled gene copies paired at random into its
// individuals (pop1_1, ...; a draw of its own, so the other files stay as they are), then
// the mixture (colony_1, ...); allele k of a locus is the k-th of A, C, G, T, AA, AC, ...
std::string VcfText(const SimulatedData& d);
std::string PopMapText(const SimulatedData& d);
std::string FactorsText(const SimulatedData& d);

// Writes the three files into the scenario's folder (created if missing), and the VCF
// with its population map and factors when asked; empty on success.
std::string WriteFiles(const SimulatedData& d);

}  // namespace orvsim
