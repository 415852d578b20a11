// The GENEPOP reader, then a conversion of what it read: the last sample as the mixture, the
// others (up to 15) as sources.
#include <sstream>
#include <string>

#include "genepop/Convert.h"
#include "genepop/GenepopReader.h"
#include "genepop/Selection.h"
#include "genepop/Text.h"

// Input is parsed from memory, not from a file. Only genepop::ImportError is caught, so any other
// exception escapes to the fuzzer and counts as a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const genepop::GenepopData parsed = genepop::ParseGenepop(in, "fuzz.gen");
        const int samples = static_cast<int>(parsed.samples.size());
        // With fewer than three samples, the last one as mixture leaves fewer than two sources, so
        // the run stops after parsing.
        if (samples < 3) return 0;
        genepop::SelectionRequest request;
        // Samples are numbered from 1 as strings. With 20 samples the mixture is "20" and the
        // sources are "1" to "15", and s % 2 and s % 3 give them varied G1 and G2 values (source 5
        // gets 1 and 2).
        request.mixture = std::to_string(samples);
        for (int s = 1; s < samples && s <= 15; ++s) {
            request.sources.push_back(std::to_string(s));
            request.g1.push_back(s % 2);
            request.g2.push_back(s % 3);
        }
        const genepop::Selection selection = genepop::BuildSelection(parsed, {}, request);
        const genepop::EngineData converted = genepop::Convert(parsed, selection);
        (void)genepop::SourceFileText(converted);
        (void)genepop::MixtureFileText(converted);
        (void)genepop::RecodingTableText(converted);
    } catch (const genepop::ImportError&) {
    }
    return 0;
}
