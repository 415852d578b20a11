// Several chains of one configuration. Each chain is its own engine process, since the
// generator is process-wide: `trellin --chains K` starts `trellin --chain k` for k = 1..K
// and merges their progress into one percentage text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/SamplerState.h"

constexpr int MaxChains = 32;  // one per virtual generator of the seeds

// Seeds of chain k (1..MaxChains) for configuration seeds (seed0, seed1): the initial seeds of
// the generator's k-th virtual generator, 2^50 draws apart. Chain 1 keeps the configuration's
// seeds; the others are never 0 and never repeat a pair. Seeds the generator refuses stop
// there with its own message.
void ChainSeeds(int32_t seed0, int32_t seed1, int k, int32_t& chainSeed0, int32_t& chainSeed1);

// Makes the configuration in S that of chain k: its seeds, and the output prefix followed by
// "_chain" and k (refused when the names would not fit).
void ApplyChainSettings(SamplerState& S, int k);

// Runs chains 1..chains of the configuration in the current folder, at most jobs at a time,
// by starting `exe --chain k`. Prints "0 ", the set's new whole percentages and "100\n" when
// every chain has succeeded; returns 0 then. A failing chain stops the others and the set
// with a fatal stop naming the chain and repeating its message.
int RunChainSet(SamplerState& S, const char* exe, int chains, int jobs);

// The merged progress of a set: each chain's own progress text is fed in as it arrives.
class ChainProgress {
public:
    explicit ChainProgress(int chains);
    // Text from chain k (0-based); returns true when the set's whole percentage rose.
    bool Feed(int k, const char* text, int length);
    void Finished(int k);   // chain k ended successfully: it counts 100
    bool Rose();            // the set's whole percentage rose since last asked
    int Percent() const;    // of the set, at most 99 until Finished for every chain
    // What chain k printed besides its progress numbers (its message), at most 4 KiB.
    const std::string& Message(int k) const { return chains_[static_cast<size_t>(k)].message; }

private:
    struct Chain {
        int percent = 0;
        int pending = -1;     // a number whose blank has not arrived yet
        bool text = false;    // something other than progress has arrived
        bool done = false;
        std::string message;  // from the first character that is not progress
    };
    std::vector<Chain> chains_;
    int reported_ = 0;
};
