// Truth recovery: simulated F0 and F1 colonies of known make-up, sampled by trellin with the
// improved sampler; the posterior means must land near the shares and w that made the data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

// generation is passed to the simulator as given and becomes 1 for F1, else 0, in inival.dat; w is
// the true value the posterior must find.
struct RecoveryCase {
    const char* generation;
    double w;
};

class ImprovedRecovery : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(ImprovedRecovery, PosteriorMeansLandNearTheTruth)
{
    const RecoveryCase c = GetParam();
    TempDir dir;
    const std::string folder = dir.path().string();
    // Five sources with fixed shares from 0.45 down to 0.03 are written into the temporary folder;
    // the same shares serve as the truth below.
    const std::string simulate = "cd '" + folder + "' && '" SIMULATE_PATH "' --seed=31 --sources=5 --loci=20 "
                                 "--alleles=4-8 --mixture=250 --x=0.45,0.3,0.15,0.07,0.03 --w=" +
                                 std::to_string(c.w) + " --generation=" + c.generation + " > /dev/null";
    ASSERT_EQ(std::system(simulate.c_str()), 0);
    std::ostringstream inival;
    inival << "chain\n400 5 1000\nepsilons\n0.3 0.1 0.06\npriors\n10 5.5 1 1\nseeds\n12345 678910\n"
           << "algorithm\n1 2\nprefix\nrec\ngeneration\n" << (std::string(c.generation) == "F1" ? 1 : 0)
           << "\nsource\nsource.dat\nmixture\nmixture.dat\nflags\n0 0\nsampler\n1\n";
    dir.Write("inival.dat", inival.str());
    ASSERT_EQ(std::system(("cd '" + folder + "' && '" TRELLIN_PATH "' < /dev/null > /dev/null").c_str()), 0);

    const double truth[5] = {0.45, 0.3, 0.15, 0.07, 0.03};
    std::istringstream trace(dir.Read("recUP.out"));
    std::vector<double> mean(5, 0.0);
    double w = 0.0;
    int draws = 0;
    // Each trace row is read as 13 numbers: the third is w, and the ninth to thirteenth are the
    // five shares.
    for (std::string row; std::getline(trace, row); ++draws) {
        std::istringstream in(row);
        double v[13];
        for (double& value : v) in >> value;
        w += v[2];
        for (int s = 0; s < 5; ++s) mean[s] += v[8 + s];
    }
    // The chain must leave exactly 399 rows.
    ASSERT_EQ(draws, 399);
    for (int s = 0; s < 5; ++s)
        EXPECT_NEAR(mean[s] / draws, truth[s], 0.06) << c.generation << " source " << s + 1;
    EXPECT_NEAR(w / draws, c.w, 0.2) << c.generation;
}

// F0 runs with w 1.0 and F1 with w 0.3; each test is named by its generation.
INSTANTIATE_TEST_SUITE_P(Generations, ImprovedRecovery,
                         ::testing::Values(RecoveryCase{"F0", 1.0}, RecoveryCase{"F1", 0.3}),
                         [](const ::testing::TestParamInfo<RecoveryCase>& p) { return std::string(p.param.generation); });

}  // namespace
