/*
 * Checks the viewer's output-file reader against hand-written fixtures and against small files
 * that TempFiles writes in the engine's formats. CountRows and CountColumns measure a file.
 * ReadKeptValues returns one column, numbered from 1, over the rows a DataRange keeps, and stops
 * at the first text that is not a number. LocusScan and ColumnOfLocusAllele map a locus and allele
 * of an allele-frequency file to its column. ColumnNames labels columns by FileKind, and
 * DetectKind picks the kind from a file's first line.
 */
#include "PlotFixtures.h"
#include "Core/DataFile.h"

#include <gtest/gtest.h>
#include "CommaLocale.h"

namespace {

TEST(DataFile, MeasuresTheFixtures)
{
    struct Case {
        const char* file;
        long long rows;
        int columns;
    };
    // p_4_6.out has an iteration column, then for each of its two loci an allele count followed by
    // that many frequencies, hence 1 + 5 + 7.
    const Case cases[] = {
        {"up3.out", 10, 11},
        {"np12.out", 4, 12},
        {"np13.out", 4, 13},
        {"p_4_6.out", 3, 1 + 5 + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(CountRows(FixturePath(c.file)), c.rows);
        EXPECT_EQ(CountColumns(FixturePath(c.file)), c.columns);
    }
}

TEST(DataFile, MissingFileMeasuresAsMinusOne)
{
    // -1 marks a file that could not be opened, as distinct from an empty file's 0.
    EXPECT_EQ(CountRows(QStringLiteral("/nonexistent/outputUP.out")), -1);
    EXPECT_EQ(CountColumns(QStringLiteral("/nonexistent/outputUP.out")), -1);
}

TEST(DataFile, EmptyFileHasNoRowsAndNoColumns)
{
    TempFiles t;
    const QString file = t.write("empty.out", "");
    EXPECT_EQ(CountRows(file), 0);
    EXPECT_EQ(CountColumns(file), 0);
}

TEST(DataFile, LineEndsOfOtherSystemsAndTrailingBlanksDoNotChangeTheCounts)
{
    TempFiles t;
    struct Case {
        const char* name;
        std::string text;
    };
    // All four cases overwrite the same f.out, which write truncates. Each must give two rows of
    // three, and column 3 of rows 1 and 2.
    const Case cases[] = {
        {"unix", "1 2 3\n4 5 6\n"},
        {"windows", "1 2 3\r\n4 5 6\r\n"},
        {"trailing blanks", "1 2 3  \n4 5 6 \t\n"},
        {"no final line end", "1 2 3\n4 5 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = t.write("f.out", c.text);
        EXPECT_EQ(CountRows(file), 2);
        EXPECT_EQ(CountColumns(file), 3);
        EXPECT_EQ(ReadKeptValues(file, 3, {0, 0, 2}), (std::vector<double>{3, 6}));
    }
}

TEST(DataFile, TextThatIsNotANumberEndsTheCountAndThePass)
{
    TempFiles t;
    const QString file = t.write("f.out", "1 2\n3 4\nnan 5\n6 7\n");
    // The range would allow ten rows, but the pass stops at the nan on row 3, so only rows 1 and 2
    // give column 2.
    EXPECT_EQ(CountRows(file), 2);
    EXPECT_EQ(ReadKeptValues(file, 2, {0, 0, 10}), (std::vector<double>{2, 4}));
    // A short row ends the pass where its missing value should be.
    const QString shortRow = t.write("g.out", "1 2\n3\n5 6\n");
    // Row 2 holds only the value 3, so the 5 that starts the next line is taken as row 2's second
    // value, and no third value follows.
    EXPECT_EQ(ReadKeptValues(shortRow, 2, {0, 0, 10}), (std::vector<double>{2, 5}));
}

TEST(DataFile, ReadsNumbersWhateverTheLocaleSays)
{
    TempFiles t;
    // The file is written under the C locale that TempFiles sets, before the comma locale is
    // opened. The numbers use an exponent, a plus sign, a leading point, a trailing point and a
    // capital E.
    const QString file = t.write("f.out", "  -1.5e-3   +2.25   .5   7.   1E2\n");
    WITH_COMMA_LOCALE(LC_NUMERIC);
    const std::vector<double> expected = {-1.5e-3, 2.25, 0.5, 7.0, 100.0};
    // Reads column k of the single row, with a range that keeps only row 1.
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(ReadKeptValues(file, k, {0, 0, 1}), std::vector<double>{expected[static_cast<size_t>(k - 1)]});
}

// A line longer than the 5000 characters a fixed-size skip would stop at is still one row, and
// the next row is read from its start (allele-frequency files of many loci have such lines).
TEST(DataFile, LongLinesAreSkippedWhole)
{
    TempFiles t;
    std::string text;
    for (int row = 1; row <= 3; ++row) {
        text += std::to_string(row * 25);
        for (int i = 0; i < 1000; ++i)
            text += "     0.123456";
        text += "\n";
    }
    // Each line holds a leading number and 1000 values of 13 characters each, so about 13000
    // characters.
    ASSERT_GT(text.size() / 3, 12000u);
    const QString file = t.write("long.out", text);
    EXPECT_EQ(CountRows(file), 3);
    EXPECT_EQ(ReadKeptValues(file, 1, {0, 0, 3}), (std::vector<double>{25, 50, 75}));
    EXPECT_EQ(CountColumns(file), 1001);
}

TEST(DataFile, ColumnNamesOfEachKind)
{
    const QStringList up = ColumnNames(FileKind::UP, 11);
    EXPECT_EQ(up, (QStringList{"Iteration", "Log likelihood", "w", "Model", "Loglinear 1", "Loglinear 2",
                               "Loglinear 3", "Loglinear 4", "x1", "x2", "x3"}));
    // Eight fixed columns precede the shares, so 18 columns end in x10.
    EXPECT_EQ(ColumnNames(FileKind::UP, 18).last(), "x10");

    struct NpCase {
        int columns;
        QStringList alphas;
        int scalars;
    };
    // After the variance come (columns − 10) alpha columns and then nine scalars. So 13 columns
    // give three alphas and 12 give two, while a single column has only the variance.
    const NpCase np[] = {
        {13, {"Alphax1", "Alphax2", "Alphax3"}, 9},
        {12, {"Alphax1", "Alphax2"}, 9},
        {1, {}, 0},
    };
    for (const NpCase& c : np) {
        SCOPED_TRACE(c.columns);
        const QStringList names = ColumnNames(FileKind::NP, c.columns);
        ASSERT_EQ(names.size(), c.columns);
        EXPECT_EQ(names[0], "x dir. var");
        EXPECT_EQ(names.mid(1, c.alphas.size()), c.alphas);
        for (int i = 1; i <= c.scalars; ++i)
            EXPECT_EQ(names[static_cast<qsizetype>(c.alphas.size() + i)], QStringLiteral("Scalar%1").arg(i));
    }

    EXPECT_TRUE(ColumnNames(FileKind::AlleleFreq, 13).isEmpty());
    EXPECT_EQ(ColumnNames(FileKind::None, 3), (QStringList{"1", "2", "3"}));
}

TEST(DataFile, LocusScanAndColumnOfLocusAndAllele)
{
    const std::vector<int> counts = LocusScan(FixturePath("p_4_6.out"));
    ASSERT_EQ(counts, (std::vector<int>{4, 6}));
    struct Case {
        int locus, allele, column;
    };
    // Each locus takes one count column before its allele columns. Locus 0's alleles are columns 3
    // to 6, locus 1's count is column 7, and its alleles are columns 8 to 13.
    const Case cases[] = {{0, 0, 3}, {0, 3, 6}, {1, 0, 8}, {1, 5, 13}};
    for (const Case& c : cases)
        EXPECT_EQ(ColumnOfLocusAllele(counts, c.locus, c.allele), c.column) << c.locus << " " << c.allele;
    // The column really holds that allele's frequency.
    EXPECT_DOUBLE_EQ(ReadKeptValues(FixturePath("p_4_6.out"), 8, {0, 0, 3}).front(), 0.267667);
}

TEST(DataFile, LocusTableGrowsBeyondSixteenLoci)
{
    TempFiles t;
    std::string line = "     25 ";
    for (int l = 0; l < 40; ++l)
        line += "  2     0.400000    0.600000";
    const QString file = t.write("p.out", line + "\n" + line + "\n");
    const std::vector<int> counts = LocusScan(file);
    ASSERT_EQ(counts.size(), 40u);
    // Each earlier locus takes three columns, so 2 + 39·3 = 119 is locus 39's count column, and
    // allele 1 lies two further on, at 121.
    EXPECT_EQ(ColumnOfLocusAllele(counts, 39, 1), 2 + 39 * 3 + 2);
    EXPECT_DOUBLE_EQ(ReadKeptValues(file, 2 + 39 * 3 + 2, {0, 0, 2}).back(), 0.6);
}

TEST(DataFile, LocusScanOfAFileWithoutLoci)
{
    TempFiles t;
    EXPECT_TRUE(LocusScan(t.write("p.out", "    25\n    50\n")).empty());
    EXPECT_TRUE(LocusScan(t.write("q.out", "")).empty());
    EXPECT_TRUE(LocusScan(QStringLiteral("/nonexistent/p.out")).empty());
}

TEST(DataFile, DataRangeKeepsRowsAboveTheBurnInAndUpToTheBurnOut)
{
    // The range keeps rows above 100 and up to 1000 − 50 = 950, with rows numbered from 1.
    const DataRange range{100, 50, 1000};
    EXPECT_FALSE(range.keeps(100));
    EXPECT_TRUE(range.keeps(101));
    EXPECT_TRUE(range.keeps(950));
    EXPECT_FALSE(range.keeps(951));

    // Rows written after the last load lie beyond RowCount and are not kept.
    TempFiles t;
    std::vector<double> values;
    for (int i = 1; i <= 1100; ++i)
        values.push_back(i);
    const QString file = t.writeColumn("c.out", values);
    const std::vector<double> kept = ReadKeptValues(file, 1, range);
    // 950 − 100 = 850 rows. Rows 951 to 1100 exist in the file but lie past the range.
    ASSERT_EQ(kept.size(), 850u);
    EXPECT_EQ(kept.front(), 101);
    EXPECT_EQ(kept.back(), 950);
}

}  // namespace

TEST(DataFile, TheKindOfAFileIsToldFromItsFirstLine)
{
    TempFiles files;
    // Each first line goes into its own file. The last case has 1.3 where a frequency is expected,
    // so it is taken for NP rather than allele frequencies.
    const struct {
        const char* name;
        std::string text;
        FileKind kind;
    } cases[] = {
        {"up", "  5010   -4752.745508     0.223940    2      0.000000      1.998743      0.000000      0.000000"
               "     0.051429     0.948571\n", FileKind::UP},
        {"p", " 10   3    0.200000    0.300000    0.500000   2    0.400000    0.600000\n", FileKind::AlleleFreq},
        {"np", "  0.100000  1.000000  2.000000  0.500000  0.600000  0.700000  0.800000  0.500000  0.600000\n",
         FileKind::NP},
        {"text", "my notes\n", FileKind::None},
        {"negative", "1 -2 3 4 5\n", FileKind::None},
        {"p_bad_frequency", " 10   2    0.200000    1.300000\n", FileKind::NP},  // not frequencies
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectKind(files.write(c.name, c.text)), c.kind) << c.name;
    EXPECT_EQ(DetectKind(FixturePath("up3.out")), FileKind::UP);
    EXPECT_EQ(DetectKind(FixturePath("np13.out")), FileKind::NP);
    EXPECT_EQ(DetectKind(FixturePath("p_4_6.out")), FileKind::AlleleFreq);
    // A missing file gives None rather than an error.
    EXPECT_EQ(DetectKind(files.path("missing")), FileKind::None);
}
