// Several chains of one configuration: seeds, merged progress, the command line and the set
// as a process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "EngineFolder.h"
#include "core/Chains.h"
#include "core/CommandLine.h"

namespace fs = std::filesystem;

// Four base pairs, from (1, 1) up to the largest seeds the generator accepts, are each spread over
// 1 to MaxChains chains. Chain 1 must keep the base pair unchanged, so a one-chain set repeats the
// single run. Every derived pair must lie in the accepted ranges and appear only once per base.
TEST(ChainSeeds, FirstChainKeepsTheSeedsOthersNeverZeroNorRepeated)
{
    const std::pair<int32_t, int32_t> bases[] = {
        {12345, 678910}, {1, 1}, {2147483562, 2147483398}, {1234567890, 123456789}};
    for (const auto& [s0, s1] : bases) {
        std::set<std::pair<int32_t, int32_t>> seen;
        for (int k = 1; k <= MaxChains; ++k) {
            int32_t a = 0, b = 0;
            ChainSeeds(s0, s1, k, a, b);
            if (k == 1) {
                EXPECT_EQ(a, s0);
                EXPECT_EQ(b, s1);
            }
            EXPECT_GE(a, 1) << k;
            EXPECT_LE(a, 2147483562) << k;
            EXPECT_GE(b, 1) << k;
            EXPECT_LE(b, 2147483398) << k;
            // std::set::insert sets .second to false when the pair is already in the set, so any
            // chain that repeats an earlier pair of the same base fails here.
            EXPECT_TRUE(seen.insert({a, b}).second) << "chain " << k << " repeats a pair";
        }
    }
    // The rule is fixed: a documented set must run the same chains in every version.
    int32_t a = 0, b = 0;
    // Two derivations of chain 2 from the same base must agree, and chain 2 must differ from the
    // base. Otherwise the first two chains would draw the same samples.
    ChainSeeds(12345, 678910, 2, a, b);
    int32_t again = 0, againB = 0;
    ChainSeeds(12345, 678910, 2, again, againB);
    EXPECT_EQ(a, again);
    EXPECT_EQ(b, againB);
    EXPECT_NE(a, 12345);
}

TEST(ChainProgress, MergesThePercentagesOfTheChains)
{
    // The merged percentage is the sum of the chains' own percentages divided by the chain count,
    // rounded down, as the numbers below work out.
    ChainProgress p(4);
    EXPECT_EQ(p.Percent(), 0);
    EXPECT_FALSE(p.Feed(0, "0 ", 2));
    // A number counts only once a separator follows it, so the trailing "4" waits for the next
    // piece. Chain 0 stands at 3, and 3 / 4 = 0, so nothing rose and Feed returns false.
    EXPECT_FALSE(p.Feed(0, "1 2 3 4", 7));  // "4" not ended yet: 3 % of one chain of four
    EXPECT_EQ(p.Percent(), 0);
    // Chain 1's last ended number is 7, giving (3 + 7) / 4 = 2. That is a rise from 0, so Feed
    // returns true.
    EXPECT_TRUE(p.Feed(1, "0 1 2 3 4 5 6 7 ", 16));  // (3 + 7) / 4
    EXPECT_EQ(p.Percent(), 2);
    // The space ends chain 0's "4", but (4 + 7) / 4 = 11 / 4 is still 2, so Feed reports no rise.
    EXPECT_FALSE(p.Feed(0, " ", 1));  // 4 + 7 = 11: still 2
    EXPECT_EQ(p.Percent(), 2);
    // Every chain at 100 is still 99 until they have ended well.
    for (int k = 0; k < 4; ++k) p.Feed(k, " 99 100\n", 8);
    EXPECT_EQ(p.Percent(), 99);
    // Three finished chains out of four still leave 99. Only the last Finished call lifts the
    // merge to 100, and Rose reports that step.
    for (int k = 0; k < 3; ++k) p.Finished(k);
    EXPECT_EQ(p.Percent(), 99);
    p.Finished(3);
    EXPECT_TRUE(p.Rose());
    EXPECT_EQ(p.Percent(), 100);
}

TEST(ChainProgress, KeepsWhatAChainSaysBesideItsProgress)
{
    const struct {
        const char* text;
        int percent;
        const char* message;
    } cases[] = {
        {"0 1 2 source data file s.dat: 16 sources.\n", 2, "source data file s.dat: 16 sources.\n"},
        {"couldn't open inival.dat for reading.\n", 0, "couldn't open inival.dat for reading.\n"},
        {"0 12x", 0, "12x"},
        {"0 5 100\n", 99, ""},  // 100 only once the chain has ended well
    };
    for (const auto& c : cases) {
        ChainProgress p(1);
        const std::string text = c.text;
        // Fed in two pieces: a number or a message may be split anywhere by the pipe.
        const int half = static_cast<int>(text.size() / 2);
        p.Feed(0, text.data(), half);
        p.Feed(0, text.data() + half, static_cast<int>(text.size()) - half);
        EXPECT_EQ(p.Percent(), c.percent) << c.text;
        // Text that does not parse as a percentage is kept whole as the chain's message. When a
        // line starts with numbers, only the part after them is kept, as the first case shows.
        EXPECT_EQ(p.Message(0), c.message) << c.text;
    }
}

TEST(CommandLine, ReadsTheOptionsAndNamesWhatIsWrong)
{
    using A = CommandLine::Action;
    const struct {
        std::vector<const char*> args;
        A action;
        int chains, jobs, chain;
        const char* error;
    } cases[] = {
        {{}, A::Run, 0, 0, 0, ""},
        {{"--chains", "4"}, A::Run, 4, 0, 0, ""},
        {{"--chains=4", "--jobs", "2"}, A::Run, 4, 2, 0, ""},
        {{"--chain", "3"}, A::Run, 0, 0, 3, ""},
        {{"--help"}, A::Help, 0, 0, 0, ""},
        {{"--chains", "2", "--version"}, A::Version, 2, 0, 0, ""},
        {{"--frobnicate"}, A::Error, 0, 0, 0, "unknown option '--frobnicate'"},
        {{"4"}, A::Error, 0, 0, 0, "unknown option '4'"},
        {{"--chains"}, A::Error, 0, 0, 0, "option '--chains' needs a value"},
        {{"--chains", "0"}, A::Error, 0, 0, 0,
         "option '--chains': '0' is not a whole number from 1 to 32"},
        {{"--chains", "33"}, A::Error, 0, 0, 0,
         "option '--chains': '33' is not a whole number from 1 to 32"},
        {{"--chains=4x"}, A::Error, 0, 0, 0,
         "option '--chains': '4x' is not a whole number from 1 to 32"},
        {{"--jobs", "2"}, A::Error, 0, 2, 0, "option '--jobs' needs '--chains'"},
        {{"--chain", "2", "--chains", "4"}, A::Error, 4, 0, 2,
         "option '--chain' runs one chain: it takes neither '--chains' nor '--jobs'"},
    };
    for (const auto& c : cases) {
        // The parser is given the program name first, as main would receive it.
        std::vector<const char*> argv{"trellin"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const CommandLine cl = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        std::string shown;
        // The arguments, joined by spaces, label every failure so that the failing row can be
        // found.
        for (const char* a : c.args) shown += std::string(a) + " ";
        EXPECT_EQ(cl.action, c.action) << shown;
        EXPECT_EQ(cl.error, c.error) << shown;
        // Counts are compared only for accepted command lines. In error rows, the chains, jobs and
        // chain fields are left unchecked.
        if (c.action == A::Run) {
            EXPECT_EQ(cl.chains, c.chains) << shown;
            EXPECT_EQ(cl.jobs, c.jobs) << shown;
            EXPECT_EQ(cl.chain, c.chain) << shown;
        }
    }
}

namespace {

// trellin on the bundled example, shortened, in a folder of its own.
class ChainSetTest : public EngineFolder {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, which provides dir_ before the files are copied into
        // it.
        EngineFolder::SetUp();
        const fs::path examples = fs::path(ORVANTA_SOURCE_DIR) / "examples";
        fs::copy_file(examples / "source.dat", dir_ / "source.dat");
        fs::copy_file(examples / "mixture.dat", dir_ / "mixture.dat");
        std::string inival = textfiles::ReadFile(examples / "inival.dat");
        const std::string length = "2000 10 5000";
        // The chain line of the example changes from 2000 samples, interval 10 and burn-in 5000 to
        // 100, 10 and 300: 300 + 100 × 10 = 1300 iterations. If the example lacks that text, find
        // returns npos and replace throws std::out_of_range, which fails the set-up.
        inival.replace(inival.find(length), length.size(), "100 10 300");
        std::ofstream(dir_ / "inival.dat", std::ios::binary) << inival;
    }
};

}  // namespace

TEST_F(ChainSetTest, FourChainsWriteFourSetsTheFirstAsTheSingleRun)
{
    // A plain run with no options gives the reference files that chain 1 of the set must
    // reproduce.
    const EngineRun single = Run("");
    ASSERT_EQ(single.status, 0) << single.out;
    const EngineRun set = Run("--chains 4 --jobs 2");
    ASSERT_EQ(set.status, 0) << set.out << set.err;
    // One progress text for the set: rising whole percentages, "100" once, at the end.
    std::istringstream in(set.out);
    int previous = -1, q = 0;
    // Every whitespace-separated number in the set's progress output must exceed the one before
    // it. A repeat or a drop in the merged percentage fails here.
    while (in >> q) {
        EXPECT_GT(q, previous);
        previous = q;
    }
    EXPECT_EQ(previous, 100);
    EXPECT_EQ(set.out.substr(0, 2), "0 ");
    EXPECT_EQ(set.out.back(), '\n');

    // Chain 1 keeps the configured seeds, so its files must equal the single run's byte for byte.
    EXPECT_EQ(File("output_chain1UP.out"), File("outputUP.out"));
    EXPECT_EQ(File("output_chain1.art"), File("output.art"));
    std::set<std::string> traces;
    for (int k = 1; k <= 4; ++k) {
        const std::string up = File("output_chain" + std::to_string(k) + "UP.out");
        // A burn-in of 300 with interval 10 below 1300 iterations places the samples at 310, 320,
        // … 1290. That gives 99 trace lines per chain.
        EXPECT_EQ(std::count(up.begin(), up.end(), '\n'), 99) << k;
        EXPECT_FALSE(File("output_chain" + std::to_string(k) + ".art").empty()) << k;
        traces.insert(up);
    }
    // Four distinct traces show that the derived seeds really change the sampling, not just the
    // seed values.
    EXPECT_EQ(traces.size(), 4u) << "two chains drew the same samples";

    // Chain k alone (as a cluster job runs it) gives the same files as within the set.
    const std::string third = File("output_chain3UP.out");
    // The file is removed first, so the comparison below can only see what the lone chain writes
    // itself.
    fs::remove(dir_ / "output_chain3UP.out");
    const EngineRun alone = Run("--chain 3");
    ASSERT_EQ(alone.status, 0) << alone.out;
    EXPECT_EQ(File("output_chain3UP.out"), third);
}

TEST_F(ChainSetTest, AFailingChainStopsTheSetNamingIt)
{
    // Data that every chain refuses: the set names a chain and repeats its message.
    std::string mixture = File("mixture.dat");
    // A mixture file cut to a third of its length is refused by every chain's reader.
    mixture.resize(mixture.size() / 3);
    std::ofstream(dir_ / "mixture.dat", std::ios::binary) << mixture;
    const EngineRun r = Run("--chains 3");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(" of 3 failed: mixture data file mixture.dat: "), std::string::npos)
        << r.out;
    // A failed set must never report 100, so a progress reader cannot mistake it for a finished
    // one.
    EXPECT_EQ(r.out.find("100"), std::string::npos) << r.out;
}

TEST_F(ChainSetTest, ConfigurationFaultsAreReportedOnceForTheSet)
{
    std::string inival = File("inival.dat");
    // The length 10 is that of "100 10 300", which becomes a thinning interval of 0.
    inival.replace(inival.find("100 10 300"), 10, "100 0 300");
    std::ofstream(dir_ / "inival.dat", std::ios::binary) << inival;
    const EngineRun r = Run("--chains 2");
    EXPECT_EQ(r.status, 1);
    // The whole output is this one line, so the fault is reported once for the set and not once
    // per chain. No chain output file exists either, which shows that no chain started.
    EXPECT_EQ(r.out, "inival.dat: the thinning interval is 0, expected at least 1.\n");
    EXPECT_FALSE(fs::exists(dir_ / "output_chain1UP.out"));
}

TEST_F(ChainSetTest, OptionsHelpAndVersion)
{
    EngineRun r = Run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, TrellinUsage);
    r = Run("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, TrellinVersion);
    r = Run("--chians 4");
    // An unknown option exits with status 2 and writes only to stderr. The check below shows that
    // nothing is run.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trellin: unknown option '--chians'. Try 'trellin --help'.\n");
    EXPECT_FALSE(fs::exists(dir_ / "outputUP.out"));
}

TEST_F(ChainSetTest, StoppingTheSetStopsItsChains)
{
    // Long enough to be stopped half way.
    std::string inival = File("inival.dat");
    // 100000 samples at interval 10 are enough to keep both chains busy while the test finds and
    // stops them.
    inival.replace(inival.find("100 10 300"), 10, "100000 10 300");
    std::ofstream(dir_ / "inival.dat", std::ios::binary) << inival;
    // The exec inside the shell command makes trellin replace the shell, so the forked pid is the
    // set itself and the chains are its direct children.
    const std::string command = "cd '" + dir_.string() + "' && exec '" TRELLIN_PATH "' --chains 2 </dev/null >out.txt 2>&1";
    const pid_t set = ::fork();
    ASSERT_GE(set, 0);
    if (set == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The chains are the set's children: find them once both run.
    std::vector<pid_t> chains;
    // /proc is polled every 10 ms, up to 500 times (about 5 seconds). On each pass it collects
    // every process whose PPid line names the set. The list is rebuilt on each pass until two
    // chains are found.
    for (int tries = 0; tries < 500 && chains.size() < 2; ++tries) {
        ::usleep(10000);
        chains.clear();
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            // Only the numeric entries of /proc are processes, so all other entries are skipped.
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream status(entry.path() / "status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("PPid:", 0) == 0 && std::stoi(line.substr(5)) == set) chains.push_back(std::stoi(name));
        }
    }
    ASSERT_EQ(chains.size(), 2u);
    ASSERT_EQ(::kill(set, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(set, &status, 0), set);
    // The set must die of the SIGTERM itself, not exit with a status of its own.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    for (pid_t chain : chains) {
        bool gone = false;
        for (int tries = 0; tries < 500 && !gone; ++tries) {
            // kill with signal 0 sends nothing. It fails once the pid no longer exists, so each
            // chain gets up to about 5 seconds to go.
            gone = ::kill(chain, 0) != 0;
            if (!gone) ::usleep(10000);
        }
        EXPECT_TRUE(gone) << "chain process " << chain << " outlived its set";
        // A chain that is still running is killed, so the failed test leaves no stray process
        // behind.
        if (!gone) ::kill(chain, SIGKILL);
    }
}
