// What the engine takes. The data-sized parts of the state are sized from the data after
// reading; these bound what reading accepts.
#pragma once

constexpr int MaxSources = 250;
constexpr int ParamSlots = 256;    // parameter arrays (x, mu, AlphaX, ...): at least MaxSources
constexpr int MaxLoci = 200000;
constexpr int MaxAlleles = 100;    // allele codes 0..98 usable, 99 marks a missing allele
constexpr int MaxMixture = 200000;
constexpr int NameSize = 128;      // 127 characters and the terminator
constexpr int MissingAllele = 99;
