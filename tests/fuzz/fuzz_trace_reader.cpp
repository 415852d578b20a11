// The plot window's reader of output files: rows, columns, loci and the kept values of a column.
#include <QString>

#include "FuzzFile.h"
#include "Core/DataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = QString::fromStdString(WriteFuzzFile("trace.out", data, size));
    const long long rows = CountRows(path);
    const int columns = CountColumns(path);
    const std::vector<int> loci = LocusScan(path);
    if (!loci.empty()) (void)ColumnOfLocusAllele(loci, static_cast<int>(loci.size()) - 1, 0);
    const DataRange range{1, 1, rows};
    for (int k : {1, 4, columns})
        (void)ReadKeptValues(path, k, range);
    return 0;
}
