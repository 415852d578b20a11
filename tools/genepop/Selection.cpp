/*
 * Turns the user's choice of mixture and sources into sample indices, each source with its G1 and
 * G2 values. Labels and factors come from small CSV files that are read whole and split into
 * records that keep their line numbers. ResolveSample maps a textual reference (a position, a
 * sample name or a label) to exactly one sample index. It is used for the mixture, for each
 * command-line source and for each factor row. BuildSelection decides whether G1 and G2 come from
 * the command line or from the factors table, then checks that the mixture is not a source and
 * that no source appears twice.
 */
#include "genepop/Selection.h"

#include <fstream>
#include <set>
#include <sstream>

#include "genepop/Text.h"

namespace genepop {

namespace {

std::string ReadWholeFile(const std::string& path)
{
    // The file-type and size check comes first, so at most kMaxCsvBytes are read into memory.
    CheckInputFile(path, kMaxCsvBytes);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ImportError(path + ": cannot open the file for reading.");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The CSV records of a text with their line numbers; blank lines are skipped.
struct Record {
    int line = 0;
    std::vector<std::string> fields;
};

// std::getline splits on '\n' only. Line numbers also count blank lines, so they match what an
// editor shows. A byte-order mark is removed from the first line only.
std::vector<Record> CsvRecords(const std::string& text, const std::string& file)
{
    std::vector<Record> records;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (Trim(line).empty()) continue;
        Record r;
        r.line = lineNo;
        if (!SplitCsvLine(line, r.fields))
            throw ImportError(Where(file, lineNo) + "a quoted field is not closed; expected a closing \".");
        records.push_back(std::move(r));
    }
    return records;
}

// Only 1 to 6 decimal digits are accepted, so stoul cannot overflow. The number must lie in
// 1..count and index gets it 0-based: with 5 samples, "3" gives index 2, while "0" and "6" are not
// positions.
bool IsPosition(const std::string& ref, size_t count, size_t& index)
{
    if (ref.empty() || ref.size() > 6) return false;
    for (char c : ref) {
        if (c < '0' || c > '9') return false;
    }
    const size_t n = std::stoul(ref);
    if (n < 1 || n > count) return false;
    index = n - 1;
    return true;
}

}  // namespace

// std::getline drops an empty last item, so a trailing comma adds it back: "1,2," gives "1", "2",
// "". Empty text gives no items, and "1,,2" keeps the empty middle item.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ',')) items.push_back(Trim(item));
    if (!text.empty() && text.back() == ',') items.push_back("");
    return items;
}

// Values are appended to what values already holds. It stops at the first bad item, leaving the
// items parsed so far in values. An empty item, as in "1,,2", is refused because ParseNumber
// rejects blank text.
bool ParseNumberList(const std::string& option, const std::string& text, std::vector<double>& values, std::string& error)
{
    for (const std::string& item : SplitList(text)) {
        double v = 0.0;
        if (!ParseNumber(item, v)) {
            error = option + ": \"" + item + "\" is not a number; expected comma-separated numbers with \".\" as the decimal separator.";
            return false;
        }
        values.push_back(v);
    }
    return true;
}

// sample is 0-based and printed 1-based. labels may be empty when no labels file was given;
// otherwise it must have an entry at index sample.
std::string DescribeSample(const GenepopData& data, const std::vector<std::string>& labels, int sample)
{
    std::string text = "sample " + std::to_string(sample + 1) + " (";
    const std::string& name = data.samples[static_cast<size_t>(sample)].Name();
    text += name.empty() ? std::string("unnamed") : name;
    if (!labels.empty() && !labels[static_cast<size_t>(sample)].empty())
        text += ", label " + labels[static_cast<size_t>(sample)];
    return text + ")";
}

int ResolveSample(const GenepopData& data, const std::vector<std::string>& labels, const std::string& ref,
                  const std::string& where)
{
    // Position, name and label are all tried and the matches are gathered in a set. A reference
    // that hits the same sample several ways counts once. "2" is ambiguous when it is the position
    // of sample 2 and also the name of sample 5.
    const std::string r = Trim(ref);
    if (r.empty()) throw ImportError(where + "empty sample; expected a position, a sample name or a label.");
    std::set<size_t> found;
    size_t index = 0;
    if (IsPosition(r, data.samples.size(), index)) found.insert(index);
    for (size_t s = 0; s < data.samples.size(); ++s) {
        if (data.samples[s].Name() == r) found.insert(s);
        if (s < labels.size() && labels[s] == r) found.insert(s);
    }
    if (found.empty())
        throw ImportError(where + "no sample \"" + r + "\"; expected a position from 1 to " +
                          std::to_string(data.samples.size()) +
                          ", a sample name (the identifier of the sample's last individual) or a label.");
    if (found.size() > 1) {
        std::string list;
        // The set yields the candidates in sample order, each described with its position, name
        // and label.
        for (size_t s : found) list += (list.empty() ? "" : ", ") + DescribeSample(data, labels, static_cast<int>(s));
        throw ImportError(where + "\"" + r + "\" could mean " + list + "; expected a reference to one sample (use its position).");
    }
    return static_cast<int>(*found.begin());
}

std::vector<std::string> ParseLabels(const std::string& text, const std::string& file, const GenepopData& data)
{
    const std::vector<Record> records = CsvRecords(text, file);
    if (records.empty()) throw ImportError(Where(file, 0) + "the file is empty; expected a header line, then one row per sample.");
    size_t column = 0;
    const std::vector<std::string>& header = records.front().fields;
    for (size_t c = 0; c < header.size(); ++c) {
        // There is no break, so when several header fields read "label" the last one is used; with
        // none, column stays 0.
        if (EqualsIgnoreCase(header[c], "label")) column = c;
    }
    const size_t rows = records.size() - 1;
    // The row count is compared before any row is read, so a missing or extra row is reported with
    // both counts rather than at a line.
    if (rows != data.samples.size())
        throw ImportError(Where(file, 0) + std::to_string(rows) + " rows after the header; expected one row per sample of " +
                          data.file + " (" + std::to_string(data.samples.size()) + "), in file order.");
    std::vector<std::string> labels;
    for (size_t k = 1; k < records.size(); ++k) {
        const Record& r = records[k];
        if (column >= r.fields.size())
            throw ImportError(Where(file, r.line) + "the row has " + std::to_string(r.fields.size()) +
                              " fields; expected the label in field " + std::to_string(column + 1) + ".");
        // Labels keep the row order, so labels[k] belongs to sample k, which DescribeSample and
        // ResolveSample rely on.
        labels.push_back(r.fields[column]);
    }
    return labels;
}

std::vector<std::string> ReadLabels(const std::string& path, const GenepopData& data)
{
    return ParseLabels(ReadWholeFile(path), path, data);
}

// The first header field matching key, "G1" or "G2" (ignoring case) gives that column; other
// columns are ignored. Each later record becomes a FactorRow that keeps its line for messages.
// Sample references stay as text here and are resolved only in BuildSelection.
FactorTable ParseFactors(const std::string& text, const std::string& file, const std::string& key)
{
    const std::vector<Record> records = CsvRecords(text, file);
    if (records.empty()) throw ImportError(Where(file, 0) + "the file is empty; expected a header line " + key + ",G1,G2.");
    const Record& header = records.front();
    int columns[3] = {-1, -1, -1};
    const char* names[3] = {key.c_str(), "G1", "G2"};
    for (size_t c = 0; c < header.fields.size(); ++c) {
        for (int k = 0; k < 3; ++k) {
            if (EqualsIgnoreCase(header.fields[c], names[k]) && columns[k] < 0) columns[k] = static_cast<int>(c);
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (columns[k] < 0)
            throw ImportError(Where(file, header.line) + "no column \"" + names[k] +
                              "\" in the header; expected the columns " + key + ", G1 and G2.");
    }
    FactorTable table;
    table.file = file;
    for (size_t k = 1; k < records.size(); ++k) {
        const Record& r = records[k];
        FactorRow row;
        row.line = r.line;
        // All three columns are checked before any value is used, so a short row fails with the
        // name of the first missing column.
        for (int c = 0; c < 3; ++c) {
            if (static_cast<size_t>(columns[c]) >= r.fields.size())
                throw ImportError(Where(file, r.line) + "the row has " + std::to_string(r.fields.size()) +
                                  " fields; expected a value in column \"" + names[c] + "\".");
        }
        row.sample = r.fields[static_cast<size_t>(columns[0])];
        for (int c = 1; c < 3; ++c) {
            const std::string& v = r.fields[static_cast<size_t>(columns[c])];
            double& target = c == 1 ? row.g1 : row.g2;
            if (!ParseNumber(v, target))
                throw ImportError(Where(file, r.line) + "\"" + Excerpt(v) + "\" in column " + names[c] +
                                  "; expected a number with \".\" as the decimal separator.");
        }
        table.rows.push_back(row);
    }
    if (table.rows.empty()) throw ImportError(Where(file, 0) + "no rows after the header; expected one row per source.");
    return table;
}

FactorTable ReadFactors(const std::string& path, const std::string& key)
{
    return ParseFactors(ReadWholeFile(path), path, key);
}

Selection BuildSelection(const GenepopData& data, const std::vector<std::string>& labels,
                         const SelectionRequest& request)
{
    Selection sel;
    if (Trim(request.mixture).empty()) throw ImportError("command line: no mixture; expected the mixture sample (--mixture).");
    sel.mixture = ResolveSample(data, labels, request.mixture, "command line, mixture: ");

    // G1 and G2 must come from exactly one place: values on the command line or the factors table.
    const bool fromCommandLine = !request.g1.empty() || !request.g2.empty();
    if (fromCommandLine && request.haveFactors)
        throw ImportError("command line: G1 and G2 given both as values and in " + request.factors.file +
                          "; expected one of the two.");
    if (!fromCommandLine && !request.haveFactors)
        throw ImportError("command line: no G1 and G2; expected values for each source (--g1, --g2) or a factors CSV (--factors).");

    // Without --sources the factor rows themselves are the sources, in row order. fromCommandLine
    // cannot be true here: with factors it was refused above, and without factors the next check
    // throws.
    if (request.sources.empty()) {
        if (!request.haveFactors)
            throw ImportError("command line: no sources; expected the source samples (--sources) or a factors CSV (--factors).");
        for (const FactorRow& row : request.factors.rows) {
            const int s = ResolveSample(data, labels, row.sample, Where(request.factors.file, row.line));
            // A row for the mixture is an error only in this branch. When sources are given, such
            // a row never matches a source and is left unused.
            if (s == sel.mixture)
                throw ImportError(Where(request.factors.file, row.line) + DescribeSample(data, labels, s) +
                                  " is the mixture; expected only sources in the factors CSV when no sources are given.");
            sel.sources.push_back({s, row.g1, row.g2});
        }
    } else {
        for (size_t k = 0; k < request.sources.size(); ++k) {
            const int s = ResolveSample(data, labels, request.sources[k],
                                        "command line, source " + std::to_string(k + 1) + ": ");
            sel.sources.push_back({s, 0.0, 0.0});
        }
        if (fromCommandLine) {
            const size_t n = request.sources.size();
            // Values pair with sources by position: the k-th G1 and G2 go to the k-th source.
            if (request.g1.size() != n || request.g2.size() != n)
                throw ImportError("command line: " + std::to_string(request.g1.size()) + " values of G1 and " +
                                  std::to_string(request.g2.size()) + " of G2 for " + std::to_string(n) +
                                  " sources; expected one of each per source, in source order.");
            for (size_t k = 0; k < n; ++k) {
                sel.sources[k].g1 = request.g1[k];
                sel.sources[k].g2 = request.g2[k];
            }
        } else {
            // The factors CSV may hold more samples than are chosen as sources.
            for (SourceChoice& src : sel.sources) {
                // Every row is resolved for every source, so a row naming no sample of the file
                // fails here even if no source needs it. Two rows resolving to the same source are
                // refused.
                const FactorRow* match = nullptr;
                for (const FactorRow& row : request.factors.rows) {
                    if (ResolveSample(data, labels, row.sample, Where(request.factors.file, row.line)) != src.sample) continue;
                    if (match != nullptr)
                        throw ImportError(Where(request.factors.file, row.line) + DescribeSample(data, labels, src.sample) +
                                          " has a row already at line " + std::to_string(match->line) +
                                          "; expected one row per sample.");
                    match = &row;
                }
                if (match == nullptr)
                    throw ImportError(Where(request.factors.file, 0) + "no row for source " +
                                      DescribeSample(data, labels, src.sample) + "; expected G1 and G2 for every source.");
                src.g1 = match->g1;
                src.g2 = match->g2;
            }
        }
    }

    // Checked last so that both ways of building the sources obey the same rules. Duplicates can
    // come from the command line, or from factor rows naming one sample twice, for instance once
    // by position and once by label.
    std::set<int> seen;
    for (const SourceChoice& src : sel.sources) {
        if (src.sample == sel.mixture)
            throw ImportError("selection: " + DescribeSample(data, labels, src.sample) +
                              " is the mixture; expected the mixture not to be a source as well.");
        if (!seen.insert(src.sample).second)
            throw ImportError("selection: " + DescribeSample(data, labels, src.sample) +
                              " is chosen twice as a source; expected each source once.");
    }
    return sel;
}

}  // namespace genepop
