/*
 * Checks composeConfiguration, which turns the text fields of RunSettings into the engine's
 * settings file, and writeConfiguration, which writes that file as inival.dat in the current
 * directory. It also checks two helpers for the output prefix. Composing yields the file's bytes,
 * or an empty array with the first bad field named in the error. Each value sits on an
 * odd-numbered line below its label line. The reference fixture inival_default.dat pins the
 * default settings byte for byte.
 */
#include "Core/RunConfiguration.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The set-up window's defaults as typed text. gamma1 and gamma2 feed aTau and bTau, and modelIndex
// is written plus one.
RunSettings defaults()
{
    RunSettings s;
    s.sample_size = "10000";
    s.interval = "25";
    s.Burn_in = "0";
    s.epsilon_w = "0.3";
    s.epsilon_x = "0.1";
    s.epsilon_p = "0.06";
    s.sigmap = "10";
    s.alphax = "5.5";
    s.gamma1 = "1";
    s.gamma2 = "1";
    s.seed0 = "12345";
    s.seed1 = "678910";
    s.RJMCMC = true;
    s.modelIndex = 1;
    s.outdir = "results/";
    s.out_file = "output";
    s.F1 = true;
    s.source = "source.dat";
    s.mixture = "mixture.dat";
    return s;
}

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(ORVANTA_SOURCE_DIR "/tests/frontend/Window/data/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QList<QByteArray> lines(const QByteArray& text)
{
    // The composed text has no final line end, so splitting gives exactly one part per line.
    return text.split('\n');
}

TEST(RunConfiguration, TheDefaultsGiveTheReferenceFileByteForByte)
{
    QString error;
    EXPECT_EQ(composeConfiguration(defaults(), &error), fixture("inival_default.dat"));
    EXPECT_TRUE(error.isEmpty());
}

TEST(RunConfiguration, EachControlLandsOnItsLineInItsFormat)
{
    RunSettings s = defaults();
    s.sample_size = "500";
    s.interval = "3";
    s.Burn_in = "70";
    s.epsilon_w = "0.0000004";  // below half a millionth: six decimals show zero
    s.epsilon_x = "1";
    s.epsilon_p = ".25";
    s.sigmap = "1e3";
    s.alphax = "2.";
    s.gamma1 = "0.1234567";
    s.gamma2 = "2.9999996";
    s.seed0 = "0";
    s.seed1 = "2147483647";
    s.RJMCMC = false;
    s.modelIndex = 8;
    s.outdir = "/data/my runs/";  // no separator is added between folder and prefix
    s.out_file = "run 1";
    s.F1 = false;
    s.source = "/data/source file.dat";
    s.mixture = "mix.dat";
    s.CNP = true;
    s.Csources = false;
    QString error;
    const QList<QByteArray> l = lines(composeConfiguration(s, &error));
    // Ten values, each below its label, make 20 lines.
    ASSERT_EQ(l.size(), 20) << error.toStdString();
    EXPECT_EQ(l[1], "500 3 70");
    EXPECT_EQ(l[3], "0.000000 1.000000 0.250000");
    // "1e3" and "2." are accepted, and all four values are printed with six decimals, so 0.1234567
    // rounds to 0.123457 and 2.9999996 to 3.000000.
    EXPECT_EQ(l[5], "1000.000000 2.000000 0.123457 3.000000");
    EXPECT_EQ(l[7], "0 2147483647");
    // RJMCMC off gives 0, and modelIndex 8 is written as 9.
    EXPECT_EQ(l[9], "0 9");
    EXPECT_EQ(l[11], "/data/my runs/run 1");
    EXPECT_EQ(l[13], "0");
    EXPECT_EQ(l[15], "/data/source file.dat");
    EXPECT_EQ(l[17], "mix.dat");
    // CNP comes first, then Csources, each as 1 or 0.
    EXPECT_EQ(l[19], "1 0");

    s.CNP = false;
    s.Csources = true;
    EXPECT_TRUE(composeConfiguration(s, &error).endsWith("\n0 1"));
}

TEST(RunConfiguration, OnlyTheImprovedSamplerAddsItsPair)
{
    RunSettings s = defaults();
    QString error;
    const QByteArray classic = composeConfiguration(s, &error);
    s.improved = true;
    const QByteArray improved = composeConfiguration(s, &error);
    // The improved sampler appends one label line and one value line after the last pair, and
    // leaves the classic text otherwise unchanged.
    EXPECT_EQ(improved, classic + "\nsampler (0=classic, 1=improved)\n1");
    EXPECT_EQ(lines(improved).size(), 22);
}

TEST(RunConfiguration, ABadFieldIsNamedWithItsFieldAndTheKindOfNumberExpected)
{
    // Each case spoils fields of the defaults. Floats reject a second point, empty text, a lone
    // point, inf and a decimal comma. Integers reject fractions, trailing letters and a value as
    // large as 99999999999.
    struct Case {
        void (*set)(RunSettings&);
        const char* message;
    } cases[] = {
        {[](RunSettings& s) { s.epsilon_x = "1.2.3"; }, "Epsilon x: '1.2.3' is not a valid floating point value."},
        {[](RunSettings& s) { s.sigmap = ""; }, "Variance for loglinear model for mu: '' is not a valid floating point value."},
        {[](RunSettings& s) { s.gamma2 = "."; }, "Gamma parameter bTau: '.' is not a valid floating point value."},
        {[](RunSettings& s) { s.alphax = "inf"; }, "AlphaX variance proposal: 'inf' is not a valid floating point value."},
        {[](RunSettings& s) { s.epsilon_p = "1,5"; }, "Epsilon p: '1,5' is not a valid floating point value."},
        {[](RunSettings& s) { s.sample_size = ""; }, "Sample size: '' is not a valid integer value."},
        {[](RunSettings& s) { s.interval = "2.5"; }, "Thinning interval: '2.5' is not a valid integer value."},
        {[](RunSettings& s) { s.Burn_in = "12a"; }, "Burn-in period: '12a' is not a valid integer value."},
        {[](RunSettings& s) { s.seed1 = "99999999999"; }, "Seed 1: '99999999999' is not a valid integer value."},
        // The first bad field in file order is the one reported.
        {[](RunSettings& s) { s.seed0 = "x"; s.sample_size = "y"; }, "Sample size: 'y' is not a valid integer value."},
    };
    for (const Case& c : cases) {
        RunSettings s = defaults();
        c.set(s);
        QString error;
        // A failed compose yields an empty array alongside the message.
        EXPECT_TRUE(composeConfiguration(s, &error).isEmpty()) << c.message;
        EXPECT_EQ(error.toStdString(), c.message);
    }
}

class ConfigurationFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = QDir::currentPath();
        // writeConfiguration writes into the current directory, which is moved to the temporary
        // one for each test.
        QDir::setCurrent(dir_.path());
    }
    void TearDown() override { QDir::setCurrent(previous_); }
    QTemporaryDir dir_;
    QString previous_;
};

TEST_F(ConfigurationFile, IsWrittenInTheCurrentDirectoryUnderTheEnginesName)
{
    QString error;
    ASSERT_TRUE(writeConfiguration(defaults(), &error)) << error.toStdString();
    QFile f(dir_.filePath("inival.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), fixture("inival_default.dat"));
}

TEST_F(ConfigurationFile, ABadFieldLeavesAnEarlierFileUntouched)
{
    QFile earlier(dir_.filePath("inival.dat"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("the previous run");
    earlier.close();
    RunSettings s = defaults();
    s.gamma1 = "1..";
    QString error;
    // The settings are checked before inival.dat is opened, so the earlier run's file keeps its
    // bytes.
    EXPECT_FALSE(writeConfiguration(s, &error));
    EXPECT_EQ(error, "Gamma parameter aTau: '1..' is not a valid floating point value.");
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "the previous run");
}

TEST_F(ConfigurationFile, AFileThatCannotBeCreatedIsReported)
{
    // A folder in the way: refused even to the superuser.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("inival.dat"));
    QString error;
    EXPECT_FALSE(writeConfiguration(defaults(), &error));
    // The message names the file in capitals, unlike the name on disk.
    EXPECT_EQ(error, "Couldn't open INIVAL.dat for writing.");
}

}  // namespace

TEST(RunConfiguration, TheOutputFolderIsJoinedAsAFolder)
{
    const struct {
        const char* folder;
        const char* prefix;
        const char* path;
    } cases[] = {
        {"/data/colony/", "run", "/data/colony/run"},
        {"/data/colony", "run", "/data/colony/run"},  // typed without its "/": still the folder
        {"", "run", "run"},                           // the current folder
        {"/", "run", "/run"},
    };
    // Folder and prefix are joined with one "/" unless the folder already ends in one or is empty.
    for (const auto& c : cases)
        EXPECT_EQ(OutputPrefixPath(c.folder, c.prefix), QString::fromLatin1(c.path)) << c.folder;
    RunSettings s = defaults();
    s.outdir = "/data/colony";
    s.out_file = "run";
    QString error;
    // The composed output-prefix value uses the same join.
    EXPECT_EQ(lines(composeConfiguration(s, &error)).value(11), "/data/colony/run");
}

TEST(RunConfiguration, ExistingOutputFilesOfAPrefixAreFound)
{
    QTemporaryDir dir;
    for (const char* name : {"runUP.out", "run.art", "run_chain2UP.out", "run_P_source_3.out", "runNP.out",
                             "run2UP.out", "other.art", "run.txt", "runUP.out.bak"})
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    // Only the prefix followed by a known output suffix counts. run2UP.out is not taken for prefix
    // run, and other.art, run.txt and runUP.out.bak are not output names.
    QStringList found = ExistingOutputFiles(dir.filePath("run"));
    found.sort();
    EXPECT_EQ(found, (QStringList{dir.filePath("run.art"), dir.filePath("runNP.out"), dir.filePath("runUP.out"),
                                  dir.filePath("run_P_source_3.out"), dir.filePath("run_chain2UP.out")}));
    // A prefix with no files gives an empty list.
    EXPECT_TRUE(ExistingOutputFiles(dir.filePath("fresh")).isEmpty());
}
