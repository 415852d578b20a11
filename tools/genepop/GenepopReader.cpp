/*
 * Parses a GENEPOP text stream into GenepopData: a title line, then locus names, then samples,
 * each opened by a line "Pop" and holding individuals written as "name , genotypes". Parser reads
 * the input one bounded line at a time through Next, which also keeps the line number that every
 * error cites. Run calls ReadLoci and then ReadSamples. ReadLoci consumes the first "Pop" line and
 * opens the first sample, so ReadSamples always has a current sample to add to. Every malformed
 * input ends in an ImportError naming the file and the line.
 */
#include "genepop/GenepopReader.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "genepop/Text.h"

namespace genepop {

namespace {

// The line must already be trimmed; "POP" and "pop" match, "Pop 1" does not.
bool IsPopLine(const std::string& trimmed)
{
    return EqualsIgnoreCase(trimmed, "pop");
}

// An empty token would pass, but the only caller reads tokens with >>, which never yields an empty
// one.
bool AllDigits(const std::string& token)
{
    for (char c : token) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Far above any real line: 200,000 loci of 6 digits and their separators take about 1.4 MB.
constexpr size_t kMaxLineBytes = 16 << 20;

const char* kExpectedGenotype = "expected 2 alleles of 2 or 3 digits each, e.g. 0410 or 090090";

class Parser {
public:
    Parser(std::istream& in, const std::string& file) : in_(in) { data_.file = file; }

    GenepopData Run()
    {
        std::string line;
        if (!Next(line)) Fail(0, "the file is empty; expected a title line, the locus names and samples each opened by a line \"Pop\".");
        // A byte-order mark is not part of the title.
        if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        data_.title = Trim(line);
        ReadLoci();
        ReadSamples();
        return std::move(data_);
    }

private:
    // Returns false only when input ends before any character of a new line. A last line without a
    // final newline is still returned, and a trailing '\r' from CRLF files is dropped. lineNo_
    // becomes 1 for the first line.
    bool Next(std::string& line)
    {
        // Read by hand with a bound: one endless line must not take all memory.
        line.clear();
        int c = in_.get();
        if (c == std::char_traits<char>::eof()) return false;
        ++lineNo_;
        for (; c != std::char_traits<char>::eof() && c != '\n'; c = in_.get()) {
            // The check runs before appending, so a line of exactly kMaxLineBytes characters is
            // accepted and one more character fails.
            if (line.size() >= kMaxLineBytes)
                Fail(lineNo_, "the line is longer than " + std::to_string(kMaxLineBytes) +
                                  " characters; expected a GENEPOP text file.");
            line += static_cast<char>(c);
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }

    [[noreturn]] void Fail(int line, const std::string& text) const
    {
        throw ImportError(Where(data_.file, line) + text);
    }

    // Collects locus names until the first "Pop" line. A line may hold one name or several
    // separated by commas; blank lines and empty fields add nothing, so "A, B,,C" gives three
    // loci.
    void ReadLoci()
    {
        std::string line;
        while (Next(line)) {
            const std::string t = Trim(line);
            if (IsPopLine(t)) {
                if (data_.loci.empty())
                    Fail(lineNo_, "expected the locus names (one per line or separated by commas) between the title and the first line \"Pop\".");
                // Opening the first sample here means ReadSamples starts with data_.samples
                // non-empty, so data_.samples.back() is always valid there.
                data_.samples.emplace_back();
                data_.samples.back().popLine = lineNo_;
                return;
            }
            std::vector<std::string> names;
            SplitCsvLine(line, names);
            for (const std::string& name : names) {
                if (!name.empty()) data_.loci.push_back(name);
            }
        }
        // Reached when input ends with no "Pop" line, including a file with only a title and locus
        // names.
        Fail(lineNo_, "end of file: expected a line \"Pop\" after the locus names, opening the first sample.");
    }

    // Each line is either "Pop", the first line of an individual (it holds a comma, and the name
    // is the text before the first comma), or a continuation of the open individual (no comma).
    // `open` is non-null only while the current individual has fewer genotypes than loci. An
    // individual cut short by a new individual, a "Pop" line or the end of input is an error.
    void ReadSamples()
    {
        std::string line;
        Individual* open = nullptr;  // an individual still short of genotypes
        while (Next(line)) {
            const std::string t = Trim(line);
            if (t.empty()) continue;
            if (IsPopLine(t)) {
                // Throws if the previous individual is still incomplete or the sample being closed
                // holds no individual.
                CloseSample(open);
                open = nullptr;
                data_.samples.emplace_back();
                data_.samples.back().popLine = lineNo_;
                continue;
            }
            const size_t comma = line.find(',');
            if (comma == std::string::npos) {
                if (open == nullptr)
                    Fail(lineNo_, "expected an individual as \"name , genotypes\" (a comma after the name) or a line \"Pop\", found \"" + Excerpt(line) + "\".");
                AddGenotypes(*open, line);
            } else {
                // An incomplete individual followed by a new one throws here, so emplace_back
                // below never runs while `open` points into individuals and could be invalidated.
                if (open != nullptr) Short(*open);
                Sample& sample = data_.samples.back();
                sample.individuals.emplace_back();
                Individual& ind = sample.individuals.back();
                // For example, "ind1 , 0101 0202" gives the name "ind1" and the genotype text "
                // 0101 0202".
                ind.name = Trim(std::string_view(line).substr(0, comma));
                ind.line = lineNo_;
                AddGenotypes(ind, line.substr(comma + 1));
                open = &ind;
            }
            // Once the count reaches the number of loci the individual is complete; AddGenotypes
            // has already refused any extra token.
            if (open->genotypes.size() == data_.loci.size()) open = nullptr;
        }
        // The end of input closes the last sample with the same checks as a "Pop" line.
        CloseSample(open);
    }

    void CloseSample(const Individual* open)
    {
        if (open != nullptr) Short(*open);
        const Sample& sample = data_.samples.back();
        // The sample being closed is always the last one, so samples.size() is its 1-based number
        // in the message.
        if (sample.individuals.empty())
            Fail(sample.popLine, "sample " + std::to_string(data_.samples.size()) + " has no individuals; expected at least one line \"name , genotypes\" after the line \"Pop\".");
    }

    [[noreturn]] void Short(const Individual& ind) const
    {
        Fail(ind.line, "individual \"" + ind.name + "\" has " + std::to_string(ind.genotypes.size()) +
                           " genotypes; expected " + std::to_string(data_.loci.size()) +
                           ", one per locus (an individual may go on in the following lines, which hold no comma).");
    }

    // Splits text on whitespace and appends one Genotype per token. Loci are numbered from the
    // individual's current count, so a continuation line carries on where the previous line
    // stopped. Each token must be all digits and 4 or 6 characters long, and its two halves are
    // the alleles: "0410" gives a=4, b=10, and "090090" gives a=90, b=90.
    void AddGenotypes(Individual& ind, const std::string& text)
    {
        std::istringstream tokens(text);
        std::string token;
        while (tokens >> token) {
            const size_t locus = ind.genotypes.size() + 1;
            // The count is checked before the token itself, so one genotype too many is reported
            // as such even when that token is also malformed.
            if (locus > data_.loci.size())
                Fail(lineNo_, "individual \"" + ind.name + "\" has more than " + std::to_string(data_.loci.size()) +
                                  " genotypes; expected one per locus.");
            const std::string at = "genotype \"" + Excerpt(token) + "\" at locus " + std::to_string(locus) + " (" +
                                   data_.loci[locus - 1] + ")";
            if (!AllDigits(token)) Fail(lineNo_, at + ": " + kExpectedGenotype + ".");
            // Two or three digits get a message of their own. Other bad lengths, such as "04101"
            // with five digits, fall through to the general message below.
            if (token.size() == 2 || token.size() == 3)
                Fail(lineNo_, at + " holds a single allele; haploid data cannot be converted: " + kExpectedGenotype + ".");
            if (token.size() != 4 && token.size() != 6) Fail(lineNo_, at + ": " + kExpectedGenotype + ".");
            const int digits = static_cast<int>(token.size() / 2);
            // digits stays 0 until the first genotype of the file fixes the width;
            // firstGenotypeLine is kept only to cite it in the width error.
            if (data_.digits == 0) {
                data_.digits = digits;
                data_.firstGenotypeLine = lineNo_;
            } else if (digits != data_.digits) {
                Fail(lineNo_, at + " has " + std::to_string(digits) + "-digit alleles, but the file's first genotype (line " +
                                  std::to_string(data_.firstGenotypeLine) + ") has " + std::to_string(data_.digits) +
                                  "-digit alleles; expected one width throughout the file.");
            }
            Genotype g;
            g.a = std::stoi(token.substr(0, digits));
            g.b = std::stoi(token.substr(digits));
            ind.genotypes.push_back(g);
        }
    }

    std::istream& in_;
    GenepopData data_;
    int lineNo_ = 0;
};

}  // namespace

GenepopData ParseGenepop(std::istream& in, const std::string& fileName)
{
    return Parser(in, fileName).Run();
}

GenepopData ReadGenepop(const std::string& path)
{
    // The file-type and size check comes before opening, so a directory or FIFO is refused without
    // reading from it. Binary mode keeps '\r' bytes, which Next strips.
    CheckInputFile(path, kMaxGenepopBytes);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ImportError(path + ": cannot open the file for reading.");
    return ParseGenepop(in, path);
}

}  // namespace genepop
