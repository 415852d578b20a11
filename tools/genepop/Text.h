// Small text helpers shared by the GENEPOP reader, the CSV inputs and the writers.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace genepop {

// Every refusal of the converter: the message names the file, the line and what was expected.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Largest inputs taken: far above any real data set, small enough to keep in memory.
constexpr long long kMaxGenepopBytes = 1LL << 30;
constexpr long long kMaxCsvBytes = 16LL << 20;

// Refuses at once what is not a regular file (a FIFO or device would block or never end) or is
// larger than maxBytes, naming the path. A missing file is left to the caller's open.
void CheckInputFile(const std::string& path, long long maxBytes);

// "<file>, line <n>: " (or "<file>: " when line is 0).
std::string Where(const std::string& file, int line);

// Blanks, tabs and carriage returns removed at both ends.
std::string Trim(std::string_view text);

// The text shortened for an error message.
std::string Excerpt(std::string_view text, size_t max = 40);

// One CSV record: fields separated by commas, a field may be in double quotes ("" is a
// quote inside them); each field is trimmed. False for an unterminated quote.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields);

// A CSV field, quoted only when it has to be.
std::string CsvField(const std::string& text);

// A finite decimal number with "." as the separator and nothing after it.
bool ParseNumber(const std::string& text, double& value);

// The shortest text that reads back as exactly this double.
std::string NumberText(double value);

// A command-line option that takes a value ("-m X", "--mixture X", "--mixture=X").
struct ValuedOption {
    const char* shortName;  // may be null
    const char* longName;
    std::string* target;
    bool* given;  // may be null
};
// An option without a value.
struct FlagOption {
    const char* name;
    bool* target;
};
// The import tools' command lines: options anywhere, "--" ends them, one input file. Empty on
// success, else what is wrong ("unknown option --x.").
std::string ParseToolOptions(const std::vector<std::string>& args, const std::vector<ValuedOption>& valued,
                             const std::vector<FlagOption>& flags, std::string& input);

// Case-insensitive ASCII comparison.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace genepop
