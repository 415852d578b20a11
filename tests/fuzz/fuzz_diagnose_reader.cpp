// orvanta-diagnose's trace reader, then the whole table on what it read (two chains: the
// input twice, the second cut short).
#include <string>

#include "FuzzFile.h"
#include "diagnose/Report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string first = WriteFuzzFile("aUP.out", data, size);
    const std::string second = WriteFuzzFile("bUP.out", data, size / 2);
    diagnostics::ChainSet set;
    std::string error;
    if (diagnostics::LoadChains({first}, 0, {}, set, error)) (void)diagnostics::DiagnosticTable(set);
    if (diagnostics::LoadChains({first, second}, 1, {}, set, error)) (void)diagnostics::DiagnosticTable(set);
    return 0;
}
