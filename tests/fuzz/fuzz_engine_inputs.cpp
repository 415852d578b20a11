// The engine's three readers together: run configuration, source data and mixture data, split
// from one input at lines "%%". A fatal stop becomes a return.
#include <cstring>
#include <stdexcept>
#include <string>

#include "FuzzFile.h"
#include "core/FatalStop.h"
#include "core/Inputs.h"
#include "core/SamplerState.h"

namespace {
struct Stopped : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SamplerState* S = new SamplerState;  // zeroed; the readers overwrite what they read
    SetFatalStopHandler([](const char* message) { throw Stopped(message); });
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t end = i < 2 ? input.find("\n%%\n", start) : std::string::npos;
        parts[i] = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) break;
        start = end + 4;
    }
    const std::string config = WriteFuzzFile("inival.dat", reinterpret_cast<const uint8_t*>(parts[0].data()), parts[0].size());
    const std::string source = WriteFuzzFile("source.dat", reinterpret_cast<const uint8_t*>(parts[1].data()), parts[1].size());
    const std::string mixture = WriteFuzzFile("mixture.dat", reinterpret_cast<const uint8_t*>(parts[2].data()), parts[2].size());
    try {
        ReadRunConfiguration(*S, config.c_str());
        // Whatever the configuration names, read the data given here.
        std::snprintf(S->cfg.SourceFileName, NameSize, "%s", source.c_str());
        std::snprintf(S->cfg.MixtureFileName, NameSize, "%s", mixture.c_str());
        ReadSourceData(*S);
        ReadMixtureData(*S);
        CheckGammaShape(*S);
    } catch (const Stopped&) {
    }
    return 0;
}
