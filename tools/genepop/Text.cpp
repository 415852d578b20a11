/*
 * Shared helpers: checks on input files, the "file, line" prefix of every error, trimming and
 * shortening text, splitting and writing CSV fields, parsing and printing numbers without the
 * locale, case-insensitive comparison, and the command-line option parser. None of them keeps
 * state between calls.
 */
#include "genepop/Text.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <cmath>

namespace genepop {

void CheckInputFile(const std::string& path, long long maxBytes)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) throw ImportError(path + ": it is a directory; expected a regular file.");
    if (!S_ISREG(st.st_mode))
        throw ImportError(path + ": it is " + (S_ISFIFO(st.st_mode) ? "a FIFO" : S_ISCHR(st.st_mode) ? "a character device" : "not a regular file") +
                          "; expected a regular file.");
    // Only regular files reach this size check, since every other kind has already been refused
    // above.
    if (st.st_size > maxBytes)
        throw ImportError(path + ": " + std::to_string(st.st_size) + " bytes, more than any valid input (at most " +
                          std::to_string(maxBytes) + ").");
}

std::string Where(const std::string& file, int line)
{
    if (line <= 0) return file + ": ";
    return file + ", line " + std::to_string(line) + ": ";
}

std::string Trim(std::string_view text)
{
    const char* blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // Once first is found, last is found too, so the kept length is at least 1.
    const size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::string Excerpt(std::string_view text, size_t max)
{
    std::string t = Trim(text);
    // The text is trimmed first and then cut to max characters plus "...", so by default a long
    // token shows its first 40.
    if (t.size() > max) t = t.substr(0, max) + "...";
    return t;
}

// Walks the line once with two flags. quoted is true inside a quoted part, and wasQuoted records
// that the current field had one, so its text is kept as written instead of trimmed. Inside
// quotes, "" stands for one quote; a quote in the middle of an unquoted field is kept as an
// ordinary character. An empty line yields one empty field.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields)
{
    fields.clear();
    std::string field;
    bool quoted = false;
    bool wasQuoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"') {
            // A quote opens a quoted part only at the start of a field (blanks aside).
            if (Trim(field).empty()) {
                field.clear();
                quoted = true;
                wasQuoted = true;
            } else {
                field += c;
            }
        } else if (c == ',') {
            fields.push_back(wasQuoted ? field : Trim(field));
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    if (quoted) return false;
    fields.push_back(wasQuoted ? field : Trim(field));
    return true;
}

std::string CsvField(const std::string& text)
{
    // A field is left bare only when it has no comma, quote or line break and no blanks at either
    // end, which SplitCsvLine would trim. Otherwise every quote is doubled inside surrounding
    // quotes, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos && Trim(text) == text) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

bool ParseNumber(const std::string& text, double& value)
{
    const std::string t = Trim(text);
    if (t.empty()) return false;
    // Only plain decimal notation: no hex, no "inf"/"nan", no locale separators.
    for (char c : t) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
              c == 'E'))
            return false;
    }
    // from_chars, unlike strtod, ignores the process locale (a Qt program sets it).
    const char* first = t.c_str();
    const char* last = first + t.size();
    // from_chars does not take a leading '+', so the '+' is skipped here. "+-5" is refused
    // outright, because once the '+' is gone from_chars would read -5. A lone "+" leaves an empty
    // range, which from_chars rejects.
    if (*first == '+' && ++first != last && *first == '-') return false;
    double v = 0.0;
    const auto result = std::from_chars(first, last, v, std::chars_format::general);
    // ptr must reach the end, so "1.5.2" fails, and a value outside the double range fails through
    // its error code.
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(v)) return false;
    value = v;
    return true;
}

std::string NumberText(double value)
{
    char buffer[64];
    // With no format given, to_chars writes the shortest form that reads back exactly, and 64
    // bytes hold any double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// input is expected to be empty on entry, since a second positional argument is refused. A plain
// word, "-", or anything after "--" is the input. Flags are matched first by exact name, then
// valued options as "--long=value", "--long value" or "-s value"; the "=" form works for long
// names only. A repeated option overwrites the earlier value.
std::string ParseToolOptions(const std::vector<std::string>& args, const std::vector<ValuedOption>& valued,
                             const std::vector<FlagOption>& flags, std::string& input)
{
    bool onlyFiles = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyFiles || a.empty() || a[0] != '-' || a == "-") {
            if (!input.empty()) return "more than one input file (\"" + input + "\" and \"" + a + "\").";
            input = a;
            continue;
        }
        if (a == "--") {
            onlyFiles = true;
            continue;
        }
        bool known = false;
        for (const FlagOption& f : flags) {
            if (a != f.name) continue;
            *f.target = true;
            known = true;
        }
        for (const ValuedOption& v : valued) {
            if (known) break;
            const std::string longEq = std::string(v.longName) + "=";
            std::string value;
            if (a.rfind(longEq, 0) == 0) {
                value = a.substr(longEq.size());
            } else if (a == v.longName || (v.shortName && a == v.shortName)) {
                if (i + 1 >= args.size()) return "option " + a + " needs a value.";
                value = args[++i];
            } else {
                continue;
            }
            *v.target = value;
            if (v.given) *v.given = true;
            known = true;
        }
        if (!known) return "unknown option " + a + ".";
    }
    return {};
}

}  // namespace genepop
