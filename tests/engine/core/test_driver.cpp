// The sampler driver: start-up, the order of one iteration, the schedule of the output
// and whole runs, in process and through the real engine.
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Driver.h"
#include "core/Output.h"
#include "TextFiles.h"
#include "model/ModelTestData.h"

using namespace modeltest;
namespace fs = std::filesystem;

namespace {

using textfiles::Lines;
using textfiles::ReadFile;

// Reads the whitespace-separated numbers of a line and stops at the first field that is not a
// number.
std::vector<double> Fields(const std::string& line)
{
    std::vector<double> out;
    std::istringstream in(line);
    for (double v; in >> v;) out.push_back(v);
    return out;
}

struct TempDir {
    fs::path path;
    TempDir()
    {
        // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder. The destructor
        // removes the folder with everything in it.
        std::string tmpl = (fs::temp_directory_path() / "orvanta_drv_XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

// The .art file split into its rate lines and its summary blocks.
struct ArtFile {
    std::vector<std::string> rates;
    std::vector<int> models, sizes;
};
// The lines before the first one starting with "Model " are rate lines. After them come 11-line
// blocks: "Model N", "Sample Size = n", the w header, seven more lines and an empty one. A last
// block with fewer than 11 lines skips only the check of its empty line.
ArtFile ParseArt(const std::string& text)
{
    ArtFile art;
    const std::vector<std::string> lines = Lines(text);
    size_t i = 0;
    for (; i < lines.size() && lines[i].rfind("Model ", 0) != 0; ++i) art.rates.push_back(lines[i]);
    for (; i + 1 < lines.size(); i += 11) {
        EXPECT_EQ(lines[i + 2], "Mean and Variance of w.");
        if (i + 10 < lines.size()) {
            EXPECT_EQ(lines[i + 10], "") << "a block ends in an empty line";
        }
        // substr(6) skips "Model ", leaving the model number.
        art.models.push_back(std::stoi(lines[i].substr(6)));
        art.sizes.push_back(std::stoi(lines[i + 1].substr(std::strlen("Sample Size = "))));
    }
    return art;
}

void SetSchedule(SamplerState& S, int sample, int interval, int burn)
{
    S.cfg.sample_size = sample;
    S.cfg.interval = interval;
    S.cfg.Burn_in = burn;
}

// What the main routine does around the driver.
void RunChain(SamplerState& S, const fs::path& dir, AcceptCounters* out = nullptr)
{
    std::strcpy(S.cfg.OutputPrefix, (dir / "run").string().c_str());
    // For example, a burn-in of 7 and 30 samples at interval 2 give 7 + 30 × 2 = 67 iterations.
    S.TotalIterations = S.cfg.Burn_in + S.cfg.sample_size * S.cfg.interval;
    // Rate lines fall at the positive multiples of ArtInterval below the total. The default 250000
    // iterations give 5000, … 245000, which is 49 lines.
    S.ArtInterval = S.TotalIterations / 50;
    AcceptCounters c{};
    DriverStartUp(S);
    for (int32_t k = 0; k < S.TotalIterations; ++k) DriverIteration(S, k, c);
    CloseOutputFiles(S);
    // The counters are copied out only when the caller asks for them.
    if (out) *out = c;
}

// The smallest data set the readers accept, with the front end's defaults.
std::unique_ptr<SamplerState> SmallRun()
{
    auto S = TwoSourceExample();
    DefaultSettings(*S);
    return S;
}

}  // namespace

// ---------------------------------------------------------------- start-up and iteration

TEST(DriverStartUp, SeedsSetsThePriorCountsClearsTheSumsAndOpensTheFiles)
{
    TempDir dir;
    // Junk sums and counts are placed in every accumulator, so the check below proves that
    // start-up clears them.
    auto A = SmallRun();
    for (ModelAccumulator& acc : A->Accumulators) {
        acc.v[Acc::SumW] = 7.0;
        acc.SampleCount = 3;
    }
    std::strcpy(A->cfg.OutputPrefix, (dir.path / "run").string().c_str());
    DriverStartUp(*A);
    CloseOutputFiles(*A);

    auto B = SmallRun();
    // B repeats start-up by hand from the same seeds. Equal frequencies, w, coefficients and x
    // then show that start-up draws in this same order.
    setseedall(B->cfg.seed0, B->cfg.seed1);
    SetDirichletPar(*B);
    SetInitialState(*B);

    for (int s = 0; s < 2; ++s)
        for (int l = 0; l < 2; ++l) {
            const LocusData& L = A->Sources[s].loci[l];
            for (int a = 0; a < L.NumAlleles; ++a) {
                // Each Dirichlet parameter is the allele's count plus one.
                EXPECT_EQ(L.DirichletPar[a], L.Count[a] + 1.0);
                EXPECT_EQ(L.p[a], B->Sources[s].loci[l].p[a]);
            }
        }
    for (const ModelAccumulator& acc : A->Accumulators) {
        EXPECT_EQ(acc.v[Acc::SumW], 0.0);
        EXPECT_EQ(acc.SampleCount, 0);
    }
    EXPECT_EQ(A->w, B->w);
    EXPECT_EQ(A->CurrentModel, 2);
    EXPECT_EQ(A->AlphaVariance, B->AlphaVariance);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(A->LogLinPar[j], B->LogLinPar[j]);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(A->AlphaX[s], B->AlphaX[s]);
        EXPECT_EQ(A->x[s], B->x[s]);
    }
    const int32_t codes[6] = {3, 5, 6, 7, 14, 15};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(A->ModelDesign[i].code, codes[i]);
    EXPECT_TRUE(fs::exists(dir.path / "runUP.out"));
    EXPECT_TRUE(fs::exists(dir.path / "run.art"));
}

TEST(DriverIteration, CallsTheUpdatesInOrderAndRebuildsTheLikelihoodEvery100000)
{
    // A spoilt cache makes any difference in the rebuild schedule visible, and the
    // shared stream any difference in the order of the draws.
    auto A = SyntheticData(3, {2, 3}, 6, 0.1, 11);
    auto B = SyntheticData(3, {2, 3}, 6, 0.1, 11);
    // Both states are built from the same synthetic seed, so they start equal.
    for (auto* S : {A.get(), B.get()}) {
        S->LikelihoodEngine = LiteralLikelihoodEngine;  // the updates called below
        // The interval, total and rate period are all set at 2^30, far beyond any k used, so no
        // trace or rate line is due and no output file is needed.
        S->cfg.interval = 1 << 30;  // no trace lines: no files needed
        S->TotalIterations = 1 << 30;
        S->ArtInterval = 1 << 30;
    }
    // Rebuilds are due at k = 0 and 100000. The values 1, 99999 and 200001 must not rebuild.
    for (int32_t k : {0, 1, 99999, 100000, 200001}) {
        AcceptCounters ca{}, cb{};
        StartChain(*A, 1234, 5678);
        // Tripling the cached terms and adding 5 to the total spoil the cache. Only a rebuild
        // restores them, so the likelihoods agree only if A rebuilds exactly when B does.
        for (int i = 0; i < A->NumMixture; ++i) A->Lik[i].L0 *= 3;
        A->LogLikelihood += 5;
        DriverIteration(*A, k, ca);
        // The next uniform draw shows whether both streams consumed the same number of draws in
        // the same order.
        const float nextA = genunit();

        StartChain(*B, 1234, 5678);
        for (int i = 0; i < B->NumMixture; ++i) B->Lik[i].L0 *= 3;
        B->LogLikelihood += 5;
        if (k % 100000 == 0) RecomputeLikelihood(*B);
        B->AlphaVariance = 1.0 / DrawTau(*B);
        CoefficientStep(*B);
        RecomputeMu(*B);
        UpdateAlphaX(*B, cb.AcceptAlphaX);
        UpdateX(*B, cb.AcceptX);
        UpdateW(*B, cb.AcceptW);
        UpdateP(*B, cb.AcceptP);
        JumpStep(*B, cb.AcceptJump);
        UpdateHomozygosity(*B);
        const float nextB = genunit();

        EXPECT_EQ(nextA, nextB) << "k " << k;
        EXPECT_EQ(A->LogLikelihood, B->LogLikelihood) << "k " << k;
        EXPECT_EQ(A->w, B->w) << "k " << k;
        EXPECT_EQ(A->CurrentModel, B->CurrentModel) << "k " << k;
        for (int j = 0; j < 4; ++j) EXPECT_EQ(A->LogLinPar[j], B->LogLinPar[j]) << "k " << k;
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(A->x[s], B->x[s]) << "k " << k;
            EXPECT_EQ(A->AlphaX[s], B->AlphaX[s]) << "k " << k;
            EXPECT_EQ(A->mu[s], B->mu[s]) << "k " << k;
            EXPECT_EQ(A->Sources[s].loci[1].Homozygosity, B->Sources[s].loci[1].Homozygosity);
        }
        EXPECT_EQ(ca.AcceptX, cb.AcceptX);
        EXPECT_EQ(ca.AcceptJump, cb.AcceptJump);
    }
}

TEST(DriverIteration, AccumulatesEveryIterationAfterTheBurnInIntoTheCurrentModel)
{
    TempDir dir;
    auto S = SmallRun();
    // With 30 samples at interval 2 and a burn-in of 7, the accumulator checks here run on
    // ArtInterval 1, a rate line at every iteration.
    SetSchedule(*S, 30, 2, 7);
    std::strcpy(S->cfg.OutputPrefix, (dir.path / "run").string().c_str());
    S->TotalIterations = 67;
    S->ArtInterval = 1;
    DriverStartUp(*S);
    ModelAccumulator want[9] = {};
    AcceptCounters c{};
    for (int32_t k = 0; k < S->TotalIterations; ++k) {
        DriverIteration(*S, k, c);
        // Only iterations past the burn-in (k > 7) are accumulated. With 67 iterations that leaves
        // k = 8 … 66, or 59 samples.
        if (k <= 7) continue;
        // ModelNumberOf gives a 1-based model number, so 1 is subtracted to index the nine
        // accumulators.
        ModelAccumulator& A = want[ModelNumberOf(S->CurrentModel) - 1];
        A.v[Acc::SumW] += S->w;
        A.v[Acc::SqW] += S->w * S->w;
        for (int s = 0; s < 2; ++s) {
            A.v[Acc::SumX + s] += S->x[s];
            A.v[Acc::SqX + s] += S->x[s] * S->x[s];
        }
        for (int j = 0; j < 4; ++j) {
            A.v[Acc::SumLogLin + j] += S->LogLinPar[j];
            A.v[Acc::SqLogLin + j] += S->LogLinPar[j] * S->LogLinPar[j];
        }
        A.SampleCount += 1;
    }
    CloseOutputFiles(*S);
    int total = 0;
    for (int m = 0; m < 9; ++m) {
        const ModelAccumulator& got = S->Accumulators[m];
        EXPECT_EQ(got.SampleCount, want[m].SampleCount) << "model " << m + 1;
        total += got.SampleCount;
        // Exact equality holds because the test adds the same values in the same order as the
        // driver.
        for (int e = 0; e < 40; ++e) EXPECT_EQ(got.v[e], want[m].v[e]) << "model " << m + 1 << " element " << e;
    }
    EXPECT_EQ(total, 67 - 7 - 1);
}

// ---------------------------------------------------------------- schedules of whole runs

TEST(DriverSchedule, DefaultSettingsWrite9999SamplesAnd49RateLines)
{
    TempDir dir;
    auto S = SmallRun();
    RunChain(*S, dir.path);
    // The default settings give 250000 iterations, with burn-in 0 and interval 25. The trace then
    // runs from 25 to 249975, which is 9999 lines.
    EXPECT_EQ(S->TotalIterations, 250000);
    const std::vector<std::string> up = Lines(ReadFile(dir.path / "runUP.out"));
    ASSERT_EQ(up.size(), 9999u);
    EXPECT_EQ(std::stoi(up.front()), 25);
    EXPECT_EQ(std::stoi(up.back()), 249975);
    const ArtFile art = ParseArt(ReadFile(dir.path / "run.art"));
    EXPECT_EQ(art.rates.size(), 49u);
    int total = 0;
    for (size_t i = 0; i < art.models.size(); ++i) {
        total += art.sizes[i];
        if (i > 0) {
            // Summary blocks appear in rising model order.
            EXPECT_LT(art.models[i - 1], art.models[i]);
        }
    }
    // All iterations after k = 0 are summed: 250000 − 0 − 1 = 249999.
    EXPECT_EQ(total, 249999);
    EXPECT_GE(art.models.size(), 2u) << "reversible jump visits several models";
}

TEST(DriverSchedule, TraceRateAndSummaryCountsFollowBurnInIntervalAndSampleSize)
{
    struct Case {
        int sample, interval, burn;
        size_t trace, rates;
        int firstTrace, summed;
    };
    const Case cases[] = {
        {20, 7, 37, 20, 58, 42, 139},  // 177 iterations, rate lines every 3
        {10, 10, 50, 9, 49, 60, 99},   // k = 150 would be the tenth sample: past the end
        {0, 25, 60, 0, 59, 0, 0},      // all burn-in: rate lines only, no summary
    };
    auto S = SmallRun();
    // One state serves all rows. RunChain recomputes the totals, and DriverStartUp reseeds and
    // clears the sums each time.
    for (const Case& c : cases) {
        TempDir dir;
        SetSchedule(*S, c.sample, c.interval, c.burn);
        RunChain(*S, dir.path);
        const std::vector<std::string> up = Lines(ReadFile(dir.path / "runUP.out"));
        EXPECT_EQ(up.size(), c.trace) << "burn-in " << c.burn;
        if (!up.empty()) {
            EXPECT_EQ(std::stoi(up.front()), c.firstTrace);
        }
        const ArtFile art = ParseArt(ReadFile(dir.path / "run.art"));
        EXPECT_EQ(art.rates.size(), c.rates) << "burn-in " << c.burn;
        int total = 0;
        for (int n : art.sizes) total += n;
        EXPECT_EQ(total, c.summed) << "burn-in " << c.burn;
        if (c.summed == 0) {
            EXPECT_TRUE(art.models.empty());
        }
    }
}

TEST(DriverSchedule, WithoutReversibleJumpTheChainStaysInItsModel)
{
    TempDir dir;
    auto S = SmallRun();
    S->cfg.RJMCMC = 0;
    // Field 3 of every trace line then reads 8, and the single summary block is model 8.
    S->cfg.model = 14;
    SetSchedule(*S, 400, 5, 100);
    AcceptCounters c{};
    RunChain(*S, dir.path, &c);
    EXPECT_EQ(c.AcceptJump, 0);
    const std::vector<std::string> up = Lines(ReadFile(dir.path / "runUP.out"));
    // 100 + 400 × 5 = 2100 iterations give trace points 105 … 2095.
    ASSERT_EQ(up.size(), 399u) << "k = 105 to 2095";
    for (const std::string& line : up) {
        const std::vector<double> f = Fields(line);
        EXPECT_EQ(f[3], 8.0);
        EXPECT_EQ(f[4], 0.0) << "model 8 has no constant";
    }
    const ArtFile art = ParseArt(ReadFile(dir.path / "run.art"));
    ASSERT_EQ(art.models.size(), 1u);
    EXPECT_EQ(art.models[0], 8);
    EXPECT_EQ(art.sizes[0], 2100 - 100 - 1);
    for (const std::string& line : art.rates) EXPECT_EQ(Fields(line)[4], 0.0);
}

TEST(DriverSchedule, FirstGenerationColonistsKeepWAtOne)
{
    TempDir dir;
    auto S = SmallRun();
    // With Generation 0, w never moves: it stays at 1 with no accepted proposal. Its trace field
    // is 1, its rate field is 0, and its summary has mean 1 and variance 0.
    S->cfg.Generation = 0;
    SetSchedule(*S, 200, 5, 0);
    AcceptCounters c{};
    RunChain(*S, dir.path, &c);
    EXPECT_EQ(c.AcceptW, 0);
    EXPECT_EQ(S->w, 1.0);
    const std::vector<std::string> up = Lines(ReadFile(dir.path / "runUP.out"));
    ASSERT_EQ(up.size(), 199u) << "k = 5 to 995";
    for (const std::string& line : up) EXPECT_EQ(Fields(line)[2], 1.0) << line;
    const std::string art = ReadFile(dir.path / "run.art");
    for (const std::string& line : ParseArt(art).rates) EXPECT_EQ(Fields(line)[1], 0.0);
    EXPECT_NE(art.find("Mean and Variance of w.\n  1.000000   0.000000\n"), std::string::npos);
}

TEST(DriverSchedule, CachedLikelihoodStaysEqualToARebuild)
{
    auto S = SyntheticData(4, {2, 3, 5, 2}, 40, 0.05, 23);
    S->cfg.interval = 1 << 30;
    S->TotalIterations = 1 << 30;
    S->ArtInterval = 1 << 30;
    StartChain(*S, 97, 89);
    AcceptCounters c{};
    for (int32_t k = 0; k < 5000; ++k) DriverIteration(*S, k, c);
    // Nonzero acceptances prove that the cache was updated, not merely left as built.
    EXPECT_GT(c.AcceptX, 0);
    EXPECT_GT(c.AcceptW, 0);
    ExpectCacheMatchesRecompute(*S, 1e-10L, "after 5000 iterations");
}

TEST(DriverSchedule, SameSeedsWriteIdenticalFilesAndOtherSeedsDoNot)
{
    auto run = [](int32_t seed1, const fs::path& dir) {
        auto S = SmallRun();
        S->cfg.seed1 = seed1;
        // These two settings add the NP file and one P file per source, so the five files compared
        // below all exist.
        S->cfg.CNP = 1;
        S->cfg.Csources = 1;
        SetSchedule(*S, 300, 4, 50);
        RunChain(*S, dir);
    };
    TempDir a, b, c;
    run(678910, a.path);
    run(678910, b.path);
    // A seed one higher must change every file.
    run(678911, c.path);
    for (const char* f : {"runUP.out", "run.art", "runNP.out", "run_P_source_1.out", "run_P_source_2.out"}) {
        const std::string first = ReadFile(a.path / f);
        EXPECT_FALSE(first.empty()) << f;
        EXPECT_EQ(first, ReadFile(b.path / f)) << f;
        EXPECT_NE(first, ReadFile(c.path / f)) << f;
    }
}

TEST(DriverSchedule, WithoutMixtureDataTheChainSamplesThePriorOfW)
{
    // No genotypes: the likelihood is flat and w follows its uniform prior, mean 1/2.
    auto S = SmallRun();
    // With no mixture individuals the likelihood is flat, so LogLikelihood stays exactly 0 and w
    // follows its uniform prior.
    S->NumMixture = 0;
    S->cfg.interval = 1 << 30;
    S->TotalIterations = 1 << 30;
    S->ArtInterval = 1 << 30;
    StartChain(*S, 2024, 611);
    const int batches = 100, perBatch = 2000;
    std::vector<double> means(batches, 0.0);
    AcceptCounters c{};
    for (int32_t k = 0; k < batches * perBatch; ++k) {
        DriverIteration(*S, k, c);
        means[k / perBatch] += S->w / perBatch;
    }
    // Batch means carry the autocorrelation of the random walk into the standard error.
    double mean = 0.0, var = 0.0;
    for (double m : means) mean += m / batches;
    // Sample variance of the 100 batch means, with the divisor batches − 1.
    for (double m : means) var += (m - mean) * (m - mean) / (batches - 1);
    const double se = std::sqrt(var / batches);
    EXPECT_LT(se, 0.01);
    // The mean must lie within 4.5 standard errors of 1/2. The line above requires that error to
    // be below 0.01.
    EXPECT_NEAR(mean, 0.5, 4.5 * se);
    EXPECT_EQ(S->LogLikelihood, 0.0L);
}

// ---------------------------------------------------------------- the real engine

namespace {

const char* kSourceFile =
    "source header\n2 2\nG1 header\n0.3 2.0\nlocus header\n"
    "1 0 2 14 6 20 3 0 3 5 5 10 20\n"
    "1 0 2 4 16 20 3 0 3 0 12 8 20\n";
const char* kMixtureFile =
    "mixture header\nG2 header\n1.5 0.2\n3\nindividual header\n"
    "1 1 2\n2 101 202\n3 9999 2\n";

void WriteText(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

void WriteInival(const fs::path& dir, int sample, int interval, int burn, int seed0, int seed1,
                 int rjmcmc, int model, const std::string& prefix)
{
    // snprintf truncates anything beyond 2048 characters, which this template stays well under.
    char text[2048];
    std::snprintf(text, sizeof text,
                  "parameters of the chain: sample size, thinning interval, and burn in period\n"
                  "%d %d %d\n"
                  "epsilon values for w, x, and p\n0.300000 0.100000 0.060000\n"
                  "variance for loglinear parameters, alphaX proposal, and gamma parameters\n"
                  "10.000000 5.500000 1.000000 1.000000\n"
                  "seed for the random number generator\n%d %d\n"
                  "option (1=RJMCMC, 0=MCMC) - initial model\n%d %d\n"
                  "Output files name\n%s\nGeneration\n1\nSource file name\nsource.dat\n"
                  "Mixture file name\nmixture.dat\n"
                  "Optional output files (boolean) : NP sources alleles frequencies\n0 0",
                  sample, interval, burn, seed0, seed1, rjmcmc, model, prefix.c_str());
    WriteText(dir / "inival.dat", text);
    // Both spellings carry the same text, so the result does not depend on which name the engine
    // opens.
    WriteText(dir / "INIVAL.dat", text);
    WriteText(dir / "source.dat", kSourceFile);
    WriteText(dir / "mixture.dat", kMixtureFile);
}

struct EngineRun {
    int status;
    std::string out, err;
};
EngineRun RunEngine(const fs::path& dir)
{
    // The engine runs in the data folder with stdin closed and its two outputs captured in files
    // there.
    const std::string command = "cd '" + dir.string() + "' && '" TRELLIN_PATH "' < /dev/null > stdout.txt 2> stderr.txt";
    const int raw = std::system(command.c_str());
    EngineRun r;
    // -1 marks an engine that did not exit normally, for example one killed by a signal.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadFile(dir / "stdout.txt");
    r.err = ReadFile(dir / "stderr.txt");
    return r;
}

}  // namespace

TEST(TrellinProcess, SeedZeroStopsInTheGeneratorWithItsThreePartMessage)
{
    TempDir dir;
    // Seed 0 lies outside its range. The run must stop with status 1, print nothing on stdout, and
    // give the configuration message followed by the generator's own on stderr.
    WriteInival(dir.path, 10, 5, 0, 0, 678910, 1, 2, "out");
    const EngineRun r = RunEngine(dir.path);
    EXPECT_EQ(r.status, 1);
    // The generator's own words, after the setting to change and ended by a line end.
    EXPECT_EQ(r.err,
              "inival.dat: the seeds are 0 and 678910; seed 0 must be 1 to 2147483562 and seed 1 "
              "1 to 2147483398 (line 8).\n"
              " a, m, s out of order in mltmod - ABORT!"
              " a =   2082007225 s =            0 m =   2147483563\n"
              " mltmod requires: 0 < a < m; 0 < s < m\n");
    EXPECT_EQ(r.out, "");
}

TEST(TrellinProcess, InitialModelOutsideOneToNineStops)
{
    // Both bounds just outside 1 to 9 are rejected, with the message on stdout.
    for (int model : {0, 10}) {
        TempDir dir;
        WriteInival(dir.path, 10, 5, 0, 12345, 678910, 1, model, "out");
        const EngineRun r = RunEngine(dir.path);
        EXPECT_EQ(r.status, 1) << "model " << model;
        EXPECT_EQ(r.out, "model not allowed.\n") << "model " << model;
    }
}

TEST(TrellinProcess, ARunWritesTheSameFilesAsTheDriverInProcess)
{
    TempDir dir, here;
    // The engine runs 120 samples at interval 5 after a burn-in of 40, starting from initial model
    // 9, with RJMCMC on.
    WriteInival(dir.path, 120, 5, 40, 12345, 678910, 1, 9, "out");
    const EngineRun r = RunEngine(dir.path);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.substr(0, 2), "0 ");
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "100\n");

    auto S = SmallRun();
    // cfg.model holds 15 where the inival file says 9. The equal files below show that the two
    // select the same start.
    S->cfg.model = 15;
    SetSchedule(*S, 120, 5, 40);
    RunChain(*S, here.path);
    EXPECT_EQ(ReadFile(dir.path / "outUP.out"), ReadFile(here.path / "runUP.out"));
    EXPECT_EQ(ReadFile(dir.path / "out.art"), ReadFile(here.path / "run.art"));
}
