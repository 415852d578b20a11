// vcf2orvanta on a small hand-worked VCF: the recoding, the counts, the mixture codes and
// the filters, the same output from BCF and bgzipped input, and every refusal with its exact
// message and nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <htslib/hts.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>

#include "TempDir.h"
#include "vcf/Cli.h"

namespace {

// a1 a2 are population A, b1 b2 B, m1 m2 the mixture M; x1 is in no map, z1 (population Z)
// in no column.
//  chr1:100  biallelic; m2 missing
//  chr1:200  only REF in the chosen samples (x1's 1/1 does not count): left out
//  chr1:300  REF and ALT 2 and 3 seen, ALT 1 never: codes G 0, T 1, C 2; m1 half missing,
//            x1 a lone "." (its missing call); b2 phased
//  chr2:50   biallelic; a2 and m2 missing
const char* kVcf =
    "##fileformat=VCFv4.2\n"
    "##contig=<ID=chr1,length=10000>\n"
    "##contig=<ID=chr2,length=10000>\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ta1\ta2\tb1\tb2\tm1\tx1\tm2\n"
    "chr1\t100\trs1\tA\tG\t.\tPASS\t.\tGT\t0/0\t0/1\t1/1\t1|1\t0|1\t0/0\t./.\n"
    "chr1\t200\trs2\tC\tT,G\t.\tPASS\t.\tGT\t0/0\t0/0\t0/0\t0/0\t0/0\t1/1\t0/0\n"
    "chr1\t300\t.\tG\tA,T,C\t.\tPASS\t.\tGT\t0/2\t2/2\t0/0\t0|3\t./3\t.\t2/0\n"
    "chr2\t50\trs4\tT\tC\t.\tPASS\t.\tGT\t0/1\t./.\t1/1\t0/1\t1/0\t0/0\t./.\n";
// The comment line has no tab yet is passed over, while notab.tsv below shows that a tabless data
// line is refused. z1 is mapped but has no VCF column.
const char* kMap = "a1\tA\na2\tA\nb1\tB\nb2\tB\n# the colony\nm1\tM\nm2\tM\nz1\tZ\n";

// Worked by hand from the genotypes above.
const char* kSource =
    "source data converted from VCF by vcf2orvanta: number of sources, number of loci\n"
    "2 3\n"
    "G1 of each source, in source order\n"
    "0.5 1\n"
    "one line per source; per locus: locus number, 0, number of alleles, allele counts, their sum\n"
    "1 0 2 3 1 4 2 0 3 1 3 0 4 3 0 2 1 1 2\n"
    "1 0 2 0 4 4 2 0 3 3 0 1 4 3 0 2 1 3 4\n";
// m1 at chr1:300 is ./3: the missing first allele (99) and ALT 3 recoded as C = 2 give 9902. m1's
// 0|1 at chr1:100 gives 1, and m2's 2/0 at chr1:300 gives 100.
const char* kMixture =
    "mixture data converted from VCF by vcf2orvanta\n"
    "G2 of each source, in source order; then the number of mixture individuals\n"
    "2 3\n"
    "2\n"
    "one line per individual: number, then per locus 100 * first allele + second allele (99: missing allele)\n"
    "1 1 9902 100\n"
    "2 9999 100 9999\n";
// One row per allele seen in the chosen samples. ALT 1 at chr1:300 gets no row, the other alleles
// are numbered 0, 1 and 2 in VCF order, and chr1:200 is absent.
const char* kAlleles =
    "chromosome,position,id,vcf_allele_index,allele,engine_code\n"
    "chr1,100,rs1,0,A,0\nchr1,100,rs1,1,G,1\n"
    "chr1,300,.,0,G,0\nchr1,300,.,2,T,1\nchr1,300,.,3,C,2\n"
    "chr2,50,rs4,0,T,0\nchr2,50,rs4,1,C,1\n";

struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Each test gets a fresh TempDir holding the fixture VCF, the map and a factors table that matches
// --g1 0.5,1 and --g2 2,3.
class Vcf2Orvanta : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.Write("small.vcf", kVcf);
        dir.Write("map.tsv", kMap);
        dir.Write("factors.csv", "population,G1,G2\nA,0.5,2\nB,1,3\n");
    }
    ToolRun Tool(std::vector<std::string> args)
    {
        // A leading @ names a file in the temporary directory; rfind at position 0 tests the
        // prefix only.
        for (std::string& a : args)
            if (a.rfind("@", 0) == 0) a = dir / a.substr(1);
        std::ostringstream out, err;
        ToolRun r;
        r.status = vcfimport::RunCli(args, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    // The usual selection with the given input and options.
    ToolRun Convert(const std::string& input, std::vector<std::string> extra = {})
    {
        // Sources A and B, mixture M and output prefix out. The extra options follow the input
        // file, so options after it must be accepted.
        std::vector<std::string> args = {"-p", "@map.tsv", "-m", "M", "-s", "A,B", "--g1", "0.5,1", "--g2", "2,3",
                                         "-o", "@out", "@" + input};
        args.insert(args.end(), extra.begin(), extra.end());
        return Tool(args);
    }
    // Every output name starts with "out" and no input name does, so an empty list means nothing
    // was written.
    std::vector<std::string> Outputs() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("out", 0) == 0) names.push_back(e.path().filename().string());
        return names;
    }
    // The data lines of the kept loci, as positions, from the alleles table.
    std::vector<std::string> KeptSites() const
    {
        std::vector<std::string> sites;
        std::istringstream in(dir.Read("out_alleles.csv"));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            // Takes the text up to the second comma, that is, the chromosome and position;
            // consecutive rows of one site collapse into one entry.
            const std::string site = line.substr(0, line.find(',', line.find(',') + 1));
            if (sites.empty() || sites.back() != site) sites.push_back(site);
        }
        return sites;
    }
    // The fixture rewritten by htslib: "wb" BCF, "wz" bgzipped VCF.
    void Rewrite(const std::string& name, const char* mode)
    {
        htsFile* in = hts_open((dir / "small.vcf").c_str(), "r");
        bcf_hdr_t* hdr = bcf_hdr_read(in);
        // mode decides the output format; the header is written before any record.
        htsFile* out = hts_open((dir / name).c_str(), mode);
        ASSERT_EQ(bcf_hdr_write(out, hdr), 0);
        bcf1_t* rec = bcf_init();
        while (bcf_read(in, hdr, rec) == 0) ASSERT_EQ(bcf_write(out, hdr, rec), 0);
        bcf_destroy(rec);
        // Closing the output flushes it before any test reads the file.
        hts_close(out);
        bcf_hdr_destroy(hdr);
        hts_close(in);
    }

    TempDir dir;
};

}  // namespace

// Source A at chr1:100 has a1 0/0 and a2 0/1, giving counts 3 and 1 of 4, as in the first group of
// kSource. chr1:200 is dropped with a warning, leaving 3 of 4 sites.
TEST_F(Vcf2Orvanta, RecodesCountsAndCodesAsWorkedByHand)
{
    const ToolRun r = Convert("small.vcf");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("out_source.txt"), kSource);
    EXPECT_EQ(dir.Read("out_mixture.txt"), kMixture);
    EXPECT_EQ(dir.Read("out_alleles.csv"), kAlleles);
    EXPECT_EQ(dir.Read("out_labels.txt"), "A\nB\n");
    // Standard error holds exactly this one warning.
    EXPECT_EQ(r.err, "vcf2orvanta: warning: site chr1:200 has one allele in the chosen samples and is left out.\n");
    EXPECT_NE(r.out.find("3 of 4 sites, 2 mixture individuals"), std::string::npos) << r.out;
}

// The factors written in SetUp hold the same G1 and G2 as Convert's --g1 and --g2.
TEST_F(Vcf2Orvanta, FactorsFromACsvGiveTheSameFiles)
{
    const ToolRun r = Tool({"-p", "@map.tsv", "-m", "M", "-f", "@factors.csv", "-o", "@out", "@small.vcf"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("out_source.txt"), kSource);
    EXPECT_EQ(dir.Read("out_mixture.txt"), kMixture);
}

TEST_F(Vcf2Orvanta, BcfAndBgzippedInputGiveTheSameOutputAsThePlainFile)
{
    Rewrite("small.bcf", "wb");
    Rewrite("small.vcf.gz", "wz");
    // Both runs write under the same prefix; each result is checked before the next run overwrites
    // it.
    for (const char* input : {"small.bcf", "small.vcf.gz"}) {
        const ToolRun r = Convert(input);
        ASSERT_EQ(r.status, 0) << input << ": " << r.err;
        EXPECT_EQ(dir.Read("out_source.txt"), kSource) << input;
        EXPECT_EQ(dir.Read("out_mixture.txt"), kMixture) << input;
        EXPECT_EQ(dir.Read("out_alleles.csv"), kAlleles) << input;
    }
}

TEST_F(Vcf2Orvanta, FiltersChooseTheSites)
{
    // chr1:100 has a minor allele frequency of 4/10, chr1:300 of 6/11, chr2:50 of 3/8; the
    // share of incomplete calls is 1/6, 1/6 and 2/6.
    Rewrite("small.vcf.gz", "wz");
    // --regions needs an index; --targets reads the file without one, as the message checked in
    // the refusals test says.
    ASSERT_EQ(tbx_index_build((dir / "small.vcf.gz").c_str(), 0, &tbx_conf_vcf), 0);
    // --min-maf 0.4 keeps chr1:100 at exactly 4/10, so a site on the bound stays; 0.45 drops both
    // it and chr2:50. --max-missing 0.2 drops chr2:50 at 2/6.
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> kept;
    } cases[] = {
        {{"--min-maf", "0.45"}, {"chr1,300"}},
        {{"--min-maf", "0.4"}, {"chr1,100", "chr1,300"}},
        {{"--max-missing", "0.2"}, {"chr1,100", "chr1,300"}},
        {{"--max-missing", "0.34"}, {"chr1,100", "chr1,300", "chr2,50"}},
        {{"--targets", "chr1:250-400"}, {"chr1,300"}},
        {{"--targets", "chr2"}, {"chr2,50"}},
        {{"--regions", "chr1"}, {"chr1,100", "chr1,300"}},
    };
    for (const auto& c : cases) {
        // Only --regions reads the indexed bgzipped copy; the other options read the plain VCF.
        const ToolRun r = Convert(c.options[0] == "--regions" ? "small.vcf.gz" : "small.vcf", c.options);
        ASSERT_EQ(r.status, 0) << c.options[0] << " " << c.options[1] << ": " << r.err;
        EXPECT_EQ(KeptSites(), c.kept) << c.options[0] << " " << c.options[1];
    }
    // A BED file as the target list: 0-based starts.
    dir.Write("sites.bed", "chr1\t99\t100\nchr2\t0\t1000\n");
    // BED starts are 0-based: chr1 99-100 is position 100, and chr2 0-1000 takes in position 50.
    const ToolRun r = Convert("small.vcf", {"--targets", "@sites.bed"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(KeptSites(), (std::vector<std::string>{"chr1,100", "chr2,50"}));
}

TEST_F(Vcf2Orvanta, ANonDiploidCallIsRefusedWithItsSiteOrSkippedAndCounted)
{
    std::string vcf = kVcf;
    // a2 is haploid at chr2:80 and triploid at chr2:90; the first bad record is the one the
    // message names.
    vcf += "chr2\t80\trs5\tA\tT\t.\tPASS\t.\tGT\t0/1\t1\t0/0\t0/1\t1/1\t0/0\t0/0\n";
    vcf += "chr2\t90\trs6\tA\tT\t.\tPASS\t.\tGT\t0/1\t0/0/1\t0/0\t0/1\t1/1\t0/0\t0/0\n";
    dir.Write("small.vcf", vcf);
    const ToolRun refused = Convert("small.vcf");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "vcf2orvanta: " + (dir / "small.vcf") +
                               ", record chr2:80: sample \"a2\" has a haploid genotype; expected diploid calls "
                               "(or --skip-bad-sites).\n");
    EXPECT_TRUE(Outputs().empty());

    // Both bad sites are counted and skipped, leaving the source file unchanged from kSource.
    const ToolRun skipped = Convert("small.vcf", {"--skip-bad-sites"});
    ASSERT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_NE(skipped.out.find("2 bad sites skipped"), std::string::npos) << skipped.out;
    EXPECT_EQ(dir.Read("out_source.txt"), kSource);
}

TEST_F(Vcf2Orvanta, EveryRefusalSaysWhyAndWritesNothing)
{
    dir.Write("text.vcf", "this is not a VCF\n");
    // Keeps the same header lines but declares only a DP field and holds one record without GT.
    dir.Write("nogt.vcf", std::string(kVcf).substr(0, std::string(kVcf).find("#CHROM")) +
                              "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">\n"
                              "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ta1\tb1\tm1\n"
                              "chr1\t7\t.\tA\tG\t.\tPASS\t.\tDP\t3\t4\t5\n");
    dir.Write("notab.tsv", "a1 A\n");
    dir.Write("twice.tsv", "a1\tA\nb1\tB\na1\tB\n");
    dir.Write("short.csv", "population,G1,G2\nA,0.5,2\n");
    // Full paths, as the messages quote them.
    const std::string vcf = dir / "small.vcf", map = dir / "map.tsv";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-p", "@map.tsv", "-m", "Q", "-s", "A,B", "--g1", "0,1", "--g2", "0,1", "-o", "@out", "@small.vcf"},
         "command line, mixture: population \"Q\" is not in the population map " + map + "; expected one of its populations."},
        {{"-p", "@map.tsv", "-m", "M", "-s", "A,Q", "--g1", "0,1", "--g2", "0,1", "-o", "@out", "@small.vcf"},
         "command line, source 2: population \"Q\" is not in the population map " + map + "; expected one of its populations."},
        {{"-p", "@map.tsv", "-m", "M", "-s", "A,Z", "--g1", "0,1", "--g2", "0,1", "-o", "@out", "@small.vcf"},
         vcf + ": population \"Z\" has no sample in the file; expected at least one of its samples of " + map +
             " among the file's sample columns."},
        {{"-p", "@map.tsv", "-m", "M", "-s", "A", "--g1", "0", "--g2", "0", "-o", "@out", "@small.vcf"},
         "selection: 1 source chosen; expected at least 2."},
        {{"-p", "@map.tsv", "-m", "M", "-s", "A,M", "--g1", "0,1", "--g2", "0,1", "-o", "@out", "@small.vcf"},
         "selection: population \"M\" is the mixture; expected the mixture not to be a source as well."},
        {{"-p", "@map.tsv", "-m", "M", "-s", "A,B", "-f", "@short.csv", "-o", "@out", "@small.vcf"},
         dir / "short.csv" + ": no row for source \"B\"; expected G1 and G2 for every source."},
        {{"-p", "@notab.tsv", "-m", "M", "-s", "A,B", "--g1", "0,1", "--g2", "0,1", "-o", "@out", "@small.vcf"},
         dir / "notab.tsv" + ", line 1: \"a1 A\"; expected a sample name, a tab and a population name."},
        {{"-p", "@twice.tsv", "-m", "B", "-s", "A,C", "--g1", "0,1", "--g2", "0,1", "-o", "@out", "@small.vcf"},
         dir / "twice.tsv" + ", line 3: sample \"a1\" is listed already at line 1; expected each sample once."},
        {{"-p", "@map.tsv", "-m", "M", "-s", "A,B", "--g1", "0,1", "--g2", "0,1", "-o", "@out", "@small.vcf",
          "--min-maf", "0.6"},
         vcf + ": no site kept of 4 read; expected at least one with two alleles or more in the chosen samples."},
        {{"-p", "@map.tsv", "-m", "M", "-s", "A,B", "--g1", "0,1", "--g2", "0,1", "-o", "@out", "@small.vcf",
          "--regions", "chr1"},
         ""},  // prefix checked below: htslib's own words follow
        {{"-p", "@map.tsv", "-m", "M", "-s", "A,B", "--g1", "0,1", "--g2", "0,1", "-o", "@out", "@nogt.vcf"},
         dir / "nogt.vcf" + ", record chr1:7: no GT field; expected genotypes of every sample."},
    };
    // Every case must give status 1 and no output file. An empty message marks the --regions case,
    // whose middle part comes from htslib.
    for (const auto& c : cases) {
        const ToolRun r = Tool(c.args);
        EXPECT_EQ(r.status, 1) << c.message << r.err;
        if (!c.message.empty()) {
            EXPECT_EQ(r.err, "vcf2orvanta: " + c.message + "\n");
        } else {
            EXPECT_EQ(r.err.rfind("vcf2orvanta: " + vcf + ": no index for --regions (", 0), 0u) << r.err;
            EXPECT_NE(r.err.find("expected an indexed file (bcftools index), or --targets, which needs none."),
                      std::string::npos) << r.err;
        }
        EXPECT_TRUE(Outputs().empty()) << c.message;
    }
    // A file that is not VCF fails as unreadable; the reason in brackets is not fixed here.
    const ToolRun text = Convert("text.vcf");
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err.rfind("vcf2orvanta: " + (dir / "text.vcf") + ": cannot be read as VCF or BCF (", 0), 0u) << text.err;
    EXPECT_TRUE(Outputs().empty());
}

// Usage errors exit with 2 and a hint to --help, unlike the refusals above, which exit with 1.
// --help itself exits with 0 and prints to standard output.
TEST_F(Vcf2Orvanta, BadCommandLinesExitWithStatusTwo)
{
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"@small.vcf", "-m", "M", "-s", "A,B", "--g1", "0,1", "--g2", "0,1"}, "no population map; expected --popmap FILE.tsv."},
        {{"-p", "@map.tsv", "-s", "A,B", "--g1", "0,1", "--g2", "0,1", "@small.vcf"}, "no mixture; expected --mixture POP."},
        {{"-p", "@map.tsv", "-m", "M", "-s", "A,B", "--g1", "0,1", "@small.vcf"}, "--g1 and --g2 go together; expected both or neither."},
        {{"-p", "@map.tsv", "-m", "M", "-s", "A,B", "--g1", "0,1", "--g2", "0,1", "--min-maf", "0.7x", "@small.vcf"},
         "--min-maf: \"0.7x\"; expected a number from 0 to 1."},
        {{"-p", "@map.tsv", "-m", "M", "-s", "A,B", "--g1", "0,x", "--g2", "0,1", "@small.vcf"},
         "--g1: \"x\" is not a number; expected comma-separated numbers with \".\" as the decimal separator."},
        {{"-p", "@map.tsv", "-m", "M", "--bogus", "@small.vcf"}, "unknown option --bogus."},
    };
    for (const auto& c : cases) {
        const ToolRun r = Tool(c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        // The message and the hint line must be the whole of standard error.
        EXPECT_EQ(r.err, std::string("vcf2orvanta: ") + c.says + "\nTry 'vcf2orvanta --help'.\n");
        EXPECT_TRUE(Outputs().empty()) << c.says;
    }
    const ToolRun help = Tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: vcf2orvanta [options] FILE", 0), 0u);
}
