// The bundled SNP example: written as VCF by the simulator and read back by vcf2orvanta, it
// gives the simulator's own data at every kept locus; run briefly, the engine puts the
// colony's main source where the truth has it.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EngineDataReader.h"
#include "TempDir.h"
#include "vcf/Cli.h"

namespace {

const std::string kSnp = std::string(EXAMPLES_DIR) + "/snp/";

int Shell(const std::string& command)
{
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

TEST(VcfRoundTrip, TheConvertedExampleHoldsTheSimulatorsDataAtEveryKeptLocus)
{
    TempDir dir;
    // The engine files of the same scenario, written by the simulator itself.
    ASSERT_EQ(Shell("'" SIMULATE_PATH "' --scenario '" + kSnp + "scenario' --out-dir '" + dir.path().string() +
                    "' --vcf=again > /dev/null"),
              0);
    std::ostringstream out, err;
    ASSERT_EQ(vcfimport::RunCli({"-p", kSnp + "snp_popmap.tsv", "-m", "colony", "-f", kSnp + "snp_factors.csv", "-o",
                                 dir / "snp", kSnp + "snp.vcf.gz"},
                                out, err),
              0)
        << err.str();
    // The committed file is what the scenario writes.
    ASSERT_EQ(Shell("gzip -dc '" + kSnp + "snp.vcf.gz' | cmp -s - '" + (dir / "again.vcf") + "'"), 0);

    datareader::SourceFile simSource, vcfSource;
    datareader::MixtureFile simMixture, vcfMixture;
    ASSERT_EQ(datareader::ReadSource(dir.Read("source.dat"), simSource), "");
    ASSERT_EQ(datareader::ReadSource(dir.Read("snp_source.txt"), vcfSource), "");
    ASSERT_EQ(datareader::ReadMixture(dir.Read("mixture.dat"), simSource.num_sources, simSource.num_loci, simMixture), "");
    ASSERT_EQ(datareader::ReadMixture(dir.Read("snp_mixture.txt"), vcfSource.num_sources, vcfSource.num_loci, vcfMixture), "");
    ASSERT_EQ(vcfSource.num_sources, 10);
    EXPECT_EQ(vcfSource.g1, simSource.g1);
    EXPECT_EQ(vcfMixture.g2, simMixture.g2);
    ASSERT_EQ(vcfMixture.num_mixture, simMixture.num_mixture);

    // Kept loci from the alleles table: site position / 100 is the simulator's locus.
    std::vector<int> kept;
    std::istringstream table(dir.Read("snp_alleles.csv"));
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        int pos = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "sim,%d,", &pos), 1) << line;
        if (kept.empty() || kept.back() != pos / 100 - 1) kept.push_back(pos / 100 - 1);
    }
    ASSERT_EQ(static_cast<int>(kept.size()), vcfSource.num_loci);
    EXPECT_EQ(vcfSource.num_loci, 1988);
    for (size_t k = 0; k < kept.size(); ++k) {
        for (int s = 0; s < 10; ++s)
            ASSERT_EQ(vcfSource.loci[s][k].counts, simSource.loci[s][kept[k]].counts) << "source " << s << " locus " << kept[k];
        for (int i = 0; i < vcfMixture.num_mixture; ++i)
            ASSERT_EQ(vcfMixture.codes[i][k], simMixture.codes[i][kept[k]]) << "individual " << i << " locus " << kept[k];
    }
}

TEST(VcfRoundTrip, AShortRunFindsTheMainSourceOfTheTruth)
{
    TempDir dir;
    std::ostringstream out, err;
    ASSERT_EQ(vcfimport::RunCli({"-p", kSnp + "snp_popmap.tsv", "-m", "colony", "-f", kSnp + "snp_factors.csv", "-o",
                                 dir / "snp", kSnp + "snp.vcf.gz"},
                                out, err),
              0);
    // The example's settings, shortened: 60 burn-in, then a draw every 5 iterations.
    std::string inival = TempDir::ReadPath(kSnp + "inival.dat");
    inival.replace(inival.find("1000 5 1000"), 11, "20 5 60");
    dir.Write("inival.dat", inival);
    ASSERT_EQ(Shell("cd '" + dir.path().string() + "' && '" TRELLIN_PATH "' < /dev/null > progress.txt"), 0);
    // Mean share of each source over the kept draws (columns 9.. of the trace).
    std::istringstream trace(dir.Read("snpUP.out"));
    std::vector<double> mean(10, 0.0);
    int draws = 0;
    for (std::string row; std::getline(trace, row);) {
        std::istringstream in(row);
        double v[18];
        for (double& x : v) in >> x;
        for (int s = 0; s < 10; ++s) mean[s] += v[8 + s];
        ++draws;
    }
    ASSERT_EQ(draws, 19);
    std::printf("[ mean shares ]");
    for (double m : mean) std::printf(" %.3f", m / draws);
    std::printf("\n");
    // pop9 sent two thirds of the colonists (truth 0.659), no other source more than 0.111:
    // so short a chain has not settled, but the main source stands out already.
    for (int s = 0; s < 10; ++s) {
        if (s == 8) continue;
        EXPECT_LT(mean[s], mean[8]) << "pop" << s + 1;
    }
    EXPECT_GT(mean[8] / draws, 0.4);
}
