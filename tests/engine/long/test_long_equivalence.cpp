// The long equivalence runs, one per generation: 20,000 iterations of the bundled example
// with the plain and the incremental likelihood give the same files. Labelled "long".
#include <gtest/gtest.h>

#include "EquivalenceRuns.h"

using namespace equivalence;

// A burn-in of 1 puts the last iteration on a trace line.
TEST(LongEquivalence, BundledExampleF1)
{
    ExpectSameRun(kExample, {1, 2000, 10, 1}, "example F1");
}

TEST(LongEquivalence, SimulatedManyLociF0)
{
    ExpectSameRun(kSimulated, {0, 2000, 10, 1}, "32 loci F0");
}
