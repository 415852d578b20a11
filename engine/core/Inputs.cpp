#include "core/Inputs.h"

#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <initializer_list>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FatalStop.h"

namespace {

// Far above any valid file (the largest data set the readers accept is some tens of MiB);
// anything larger is refused before a byte is read.
constexpr long long MaxConfigurationBytes = 1LL << 20;
constexpr long long MaxDataBytes = 1LL << 30;

// Bounds within which the numerics hold (see the README's input section).
constexpr double MinPriorSetting = 1e-6;
constexpr double MaxPriorSetting = 1e6;
constexpr double MaxGammaSetting = 1e4;
constexpr double MaxFactor = 1000;
constexpr int32_t MaxAlleleCount = 1000000000;

// Refuses data whose state would not fit in this machine's memory, before it is allocated.
void CheckMemory(const char* label, std::size_t bytes)
{
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return;
    const double have = (double)pages * (double)pageSize;
    if ((double)bytes <= have) return;
    FatalStopf("%s: the data need about %.0f MiB of memory, this machine has %.0f MiB.\n", label,
               (double)bytes / 1048576.0, have / 1048576.0);
}

long long FileBytes(FILE* file)
{
    struct stat st {};
    return ::fstat(::fileno(file), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

// Counts in a header are believed only as far as the file could hold them: a short file that
// claims a huge data set is refused before anything of that size is allocated.
void CheckClaim(const char* label, FILE* file, long long values, long long bytesEach, const char* what)
{
    const long long bytes = FileBytes(file);
    if (values * bytesEach <= bytes) return;
    FatalStopf("%s: %s need at least %lld bytes, the file has %lld; expected all of them in the file.\n", label,
               what, values * bytesEach, bytes);
}

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Opens an input for reading, refusing at once what is not a regular file of a sane size: a
// FIFO or device would block or never end. A file that does not open gets the caller's message.
FILE* OpenInput(const char* path, const char* label, const char* missing, long long maxBytes)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) FatalStop(missing);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        FatalStopf("%s %s is %s, expected a regular file.\n", label, path, KindOf(st.st_mode));
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        FatalStopf("%s %s is %lld bytes long, more than any valid input (at most %lld).\n", label, path,
                   static_cast<long long>(st.st_size), maxBytes);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = ::fdopen(fd, "r");
    if (!file) {
        ::close(fd);
        FatalStop(missing);
    }
    return file;
}

// What a value is, for the messages: formatted only when a message needs it (the readers
// describe every one of millions of values).
class Place {
public:
    Place(const char* text) : format_(text) {}
    Place(const char* format, int a, int b = 0, int c = 0) : format_(format), a_(a), b_(b), c_(c) {}
    // The formats hold only %d, one per argument given.
    std::string Text() const
    {
        char text[160];
        std::snprintf(text, sizeof text, format_, a_, b_, c_);
        return text;
    }

private:
    const char* format_;
    int a_ = 0, b_ = 0, c_ = 0;
};

// Reads one file with the engine's scan rules: header lines are skipped by position with
// bounded line reads, values are whitespace-separated tokens that may spread over lines,
// and every value is checked. A carriage return before a line feed is white space to the
// value scans and is stripped from the text lines, so files from other systems read the same.
class Scanner {
public:
    Scanner(FILE* file, const char* label) : file_(file), label_(label) {}
    ~Scanner() { std::fclose(file_); }
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // A line read of at most size - 1 characters, the line end included, discarded. A
    // "\r\n" pair counts as the one line-end character, so a file written on another system
    // splits into the same lines.
    void SkipLine(int size = 500)
    {
        for (int n = 0; n < size - 1; ++n) {
            const int c = getc_unlocked(file_);
            if (c == EOF || c == '\n') return;
            if (c == '\r') {
                const int d = getc_unlocked(file_);
                if (d == '\n') return;
                if (d != EOF) std::ungetc(d, file_);
            }
        }
    }

    int32_t Int(const Place& what)
    {
        ReadToken(what);
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(token_, &end, 10);
        if (end == token_ || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
            Unexpected(what);
        return static_cast<int32_t>(v);
    }

    double Double(const Place& what)
    {
        ReadToken(what);
        char* end = nullptr;
        const double v = std::strtod(token_, &end);
        if (end == token_ || *end != '\0' || !std::isfinite(v)) Unexpected(what);
        return v;
    }

    // A single-precision value converted the way a "%g" scan into a float does.
    float Float(const Place& what)
    {
        ReadToken(what);
        char* end = nullptr;
        const float v = std::strtof(token_, &end);
        if (end == token_ || *end != '\0' || !std::isfinite(v)) Unexpected(what);
        return v;
    }

    // The rest of the line, blanks included; the line end stays for the next line read.
    void Text(char* out, const Place& what)
    {
        int c = getc_unlocked(file_);
        if (c == EOF) FatalStopf("%s: expected %s, but the file ends there.\n", label_, what.Text().c_str());
        char line[NameSize];  // one more than a name holds: room for a trailing '\r'
        int n = 0;
        bool tooLong = false;
        while (c != EOF && c != '\n') {
            if (n < NameSize) line[n++] = static_cast<char>(c);
            else tooLong = true;
            c = getc_unlocked(file_);
        }
        if (c == '\n') std::ungetc(c, file_);
        if (!tooLong && n > 0 && line[n - 1] == '\r') --n;
        if (tooLong || n > NameSize - 1)
            FatalStopf("%s: %s is longer than %d characters.\n", label_, what.Text().c_str(), NameSize - 1);
        std::memcpy(out, line, static_cast<size_t>(n));
        out[n] = '\0';
    }

    const char* label() const { return label_; }

    // True when nothing but white space is left; otherwise the next character stays unread.
    bool OnlySpaceLeft()
    {
        int c;
        do c = getc_unlocked(file_);
        while (c != EOF && std::isspace(c));
        if (c == EOF) return true;
        std::ungetc(c, file_);
        return false;
    }

private:
    void ReadToken(const Place& what)
    {
        int c;
        do c = getc_unlocked(file_);
        while (c != EOF && std::isspace(c));
        if (c == EOF)
            FatalStopf("%s: expected %s, but the file ends there.\n", label_, what.Text().c_str());
        int n = 0;
        truncated_ = false;
        while (c != EOF && !std::isspace(c)) {
            if (n == static_cast<int>(sizeof token_) - 1) {
                truncated_ = true;  // too long for any value: refused at once, not read on
                break;
            }
            token_[n++] = static_cast<char>(c);
            c = getc_unlocked(file_);
        }
        token_[n] = '\0';
        if (c != EOF) std::ungetc(c, file_);
        if (truncated_) Unexpected(what);
    }

    [[noreturn]] void Unexpected(const Place& what)
    {
        // The token may come from a binary file: show it printable.
        char shown[sizeof token_];
        int n = 0;
        for (; token_[n]; ++n) {
            const auto c = static_cast<unsigned char>(token_[n]);
            shown[n] = (c < 0x20 || c >= 0x7f) ? '?' : static_cast<char>(c);
        }
        shown[n] = '\0';
        FatalStopf("%s: expected %s, found \"%s%s\".\n", label_, what.Text().c_str(), shown, truncated_ ? "..." : "");
    }

    FILE* file_;
    const char* label_;
    char token_[64] = {};
    bool truncated_ = false;
};


void CheckFactor(const char* label, const char* name, int s, double v)
{
    if (std::fabs(v) > MaxFactor)
        FatalStopf("%s: %s of source %d is %g, expected -%g to %g: rescale the factors (centre "
                   "and scale them).\n", label, name, s + 1, v, MaxFactor, MaxFactor);
}

void CheckConfiguration(const RunConfiguration& c)
{
    const char* f = "inival.dat";
    if (c.interval < 1)
        FatalStopf("%s: the thinning interval is %d, expected at least 1.\n", f, c.interval);
    if (c.sample_size < 0)
        FatalStopf("%s: the sample size is %d, expected 0 or more.\n", f, c.sample_size);
    if (c.Burn_in < 0)
        FatalStopf("%s: the burn-in period is %d, expected 0 or more.\n", f, c.Burn_in);
    const long long total = static_cast<long long>(c.Burn_in)
                          + static_cast<long long>(c.sample_size) * c.interval;
    if (total > INT32_MAX)
        FatalStopf("%s: burn-in plus sample size times thinning interval is %lld iterations, "
                   "expected at most %d.\n", f, total, INT32_MAX);
    const struct { float v; const char* name; } widths[] = {
        {c.epsilon_w, "the proposal width for w"},
        {c.epsilon_x, "the proposal width for x"},
        {c.epsilon_p, "the proposal width for p"},
    };
    for (const auto& e : widths)
        if (e.v < 0) FatalStopf("%s: %s is %g, expected 0 or more.\n", f, e.name, double(e.v));
    if (c.alphax < 0)
        FatalStopf("%s: the AlphaX proposal variance is %g, expected 0 or more.\n", f, c.alphax);
    const struct { double v; const char* name; } positive[] = {
        {c.sigmap, "the variance for the loglinear parameters"},
        {c.aTau, "the gamma parameter aTau"},
        {c.bTau, "the gamma parameter bTau"},
    };
    for (const auto& e : positive)
        if (!(e.v > 0)) FatalStopf("%s: %s is %g, expected more than 0.\n", f, e.name, e.v);
    // Beyond these the single-precision coefficient draw and the exponentials of log AlphaX
    // leave the range of the numbers they are computed in.
    const struct { double v, low, high; const char* name; } bounded[] = {
        {c.sigmap, MinPriorSetting, MaxPriorSetting, "the variance for the loglinear parameters"},
        {c.alphax, 0.0, MaxPriorSetting, "the AlphaX proposal variance"},
        {c.aTau, MinPriorSetting, MaxGammaSetting, "the gamma parameter aTau"},
        {c.bTau, MinPriorSetting, MaxGammaSetting, "the gamma parameter bTau"},
    };
    for (const auto& e : bounded)
        if (e.v < e.low || e.v > e.high)
            FatalStopf("%s: %s is %g, expected %g to %g.\n", f, e.name, e.v, e.low, e.high);
    // Every derived name (prefix + "_P_source_15.out" or "NP.out") must fit its buffer.
    const int limit = c.Csources ? 111 : 121;
    const int length = static_cast<int>(std::strlen(c.OutputPrefix));
    if (length > limit)
        FatalStopf("%s: the output prefix is %d characters long, expected at most %d.\n", f,
                   length, limit);
}

}  // namespace

void ReadRunConfiguration(SamplerState& S, const char* path)
{
    FILE* file = OpenInput(path, "the run configuration", "couldn't open inival.dat for reading.\n", MaxConfigurationBytes);
    RunConfiguration& c = S.cfg;
    Scanner in(file, "inival.dat");

    in.SkipLine();
    c.sample_size = in.Int("the sample size on line 2");
    c.interval = in.Int("the thinning interval on line 2");
    c.Burn_in = in.Int("the burn-in period on line 2");
    in.SkipLine();
    in.SkipLine();
    c.epsilon_w = in.Float("the proposal width for w on line 4");
    c.epsilon_x = in.Float("the proposal width for x on line 4");
    c.epsilon_p = in.Float("the proposal width for p on line 4");
    in.SkipLine();
    in.SkipLine();
    c.sigmap = in.Double("the variance for the loglinear parameters on line 6");
    c.alphax = in.Double("the AlphaX proposal variance on line 6");
    c.aTau = in.Double("the gamma parameter aTau on line 6");
    c.bTau = in.Double("the gamma parameter bTau on line 6");
    in.SkipLine();
    in.SkipLine();
    c.seed0 = in.Int("seed 0 on line 8");
    c.seed1 = in.Int("seed 1 on line 8");
    in.SkipLine();
    in.SkipLine();
    c.RJMCMC = in.Int("the algorithm (1 for RJMCMC, 0 for MCMC) on line 10");
    c.model = in.Int("the initial model on line 10");
    in.SkipLine();
    in.SkipLine();
    in.Text(c.OutputPrefix, "the output prefix on line 12");
    in.SkipLine();
    in.SkipLine();
    c.Generation = in.Int("the generation (1 for F1, 0 for F0) on line 14");
    in.SkipLine();
    in.SkipLine();
    in.Text(c.SourceFileName, "the source file name on line 16");
    in.SkipLine();
    in.SkipLine();
    in.Text(c.MixtureFileName, "the mixture file name on line 18");
    in.SkipLine();
    in.SkipLine();
    c.CNP = in.Int("the NP file flag on line 20");
    c.Csources = in.Int("the source allele frequency files flag on line 20");
    // An optional header and value pair chooses the sampler; without it, the classic one.
    in.SkipLine();
    c.Sampler = ClassicSampler;
    if (!in.OnlySpaceLeft()) {
        in.SkipLine();
        c.Sampler = in.Int("the sampler (0 classic, 1 improved) on line 22");
        if (c.Sampler != ClassicSampler && c.Sampler != ImprovedSampler)
            FatalStopf("inival.dat: the sampler on line 22 is %d, expected 0 (classic) or 1 (improved).\n",
                       c.Sampler);
    }

    // The file carries a ModelNumber; the engine holds its ModelCode.
    if (c.model == 8) c.model = 14;
    else if (c.model == 9) c.model = 15;
    CheckConfiguration(c);
}

void ReadSourceData(SamplerState& S)
{
    FILE* file = OpenInput(S.cfg.SourceFileName, "source data file",
                           "couldn't open source data file for reading.\n", MaxDataBytes);
    char label[NameSize + 32];
    std::snprintf(label, sizeof label, "source data file %s", S.cfg.SourceFileName);
    Scanner in(file, label);

    in.SkipLine();
    const int32_t sources = in.Int("the number of sources on line 2");
    const int32_t loci = in.Int("the number of loci on line 2");
    if (sources > MaxSources)
        FatalStopf("%s: %d sources, at most %d are allowed.\n", label, sources, MaxSources);
    if (sources < 2)
        FatalStopf("%s: %d sources, at least 2 are needed.\n", label, sources);
    if (loci > MaxLoci)
        FatalStopf("%s: %d loci, at most %d are allowed.\n", label, loci, MaxLoci);
    if (loci < 0)
        FatalStopf("%s: %d loci, expected 0 or more.\n", label, loci);
    S.NumSources = sources;
    S.NumLoci = loci;
    // A locus of a source takes at least five values: "1 0 1 5 0 ".
    char claim[96];
    std::snprintf(claim, sizeof claim, "%d sources of %d loci", sources, loci);
    CheckClaim(label, file, (long long)sources * loci, 10, claim);
    in.SkipLine();
    in.SkipLine();
    std::vector<double> g1((std::size_t)sources);
    for (int s = 0; s < sources; ++s) {
        g1[(std::size_t)s] = in.Double(Place("G1 of source %d", s + 1));
        CheckFactor(label, "G1", s, g1[(std::size_t)s]);
    }
    in.SkipLine();
    in.SkipLine();
    // Read first, laid out after: a locus is as wide as its widest source.
    const std::size_t records = (std::size_t)sources * (std::size_t)loci;
    std::vector<int32_t> numAlleles(records), locusValue(records), counts;
    std::vector<int32_t> width((std::size_t)loci, 1);
    for (int s = 0; s < sources; ++s) {
        for (int l = 0; l < loci; ++l) {
            const std::size_t r = (std::size_t)s * (std::size_t)loci + (std::size_t)l;
            (void)in.Int(Place("the label of locus %d of source %d", l + 1, s + 1));
            locusValue[r] = in.Int(Place("the value after the label of locus %d of source %d", l + 1, s + 1));
            const int32_t k = in.Int(Place("the number of alleles of locus %d of source %d", l + 1, s + 1));
            if (k > MaxAlleles || k < 1)
                FatalStopf("%s: locus %d of source %d has %d alleles, expected 1 to %d.\n", label,
                           l + 1, s + 1, k, MaxAlleles);
            numAlleles[r] = k;
            if (k > width[(std::size_t)l]) width[(std::size_t)l] = k;
            for (int a = 0; a < k; ++a) {
                const int32_t c = in.Int(Place("the count of allele %d of locus %d of source %d", a + 1, l + 1, s + 1));
                if (c < 0)
                    FatalStopf("%s: the count of allele %d of locus %d of source %d is %d, "
                               "expected 0 or more.\n", label, a + 1, l + 1, s + 1, c);
                if (c > MaxAlleleCount)
                    FatalStopf("%s: the count of allele %d of locus %d of source %d is %d, "
                               "expected at most %d.\n", label, a + 1, l + 1, s + 1, c, MaxAlleleCount);
                counts.push_back(c);
            }
            (void)in.Int(Place("the value after the counts of locus %d of source %d", l + 1, s + 1));
        }
        in.SkipLine(20);
    }
    std::size_t values = 0;
    for (const int32_t w : width) values += (std::size_t)w * (std::size_t)sources;
    CheckMemory(label, SourceTable::BytesFor(sources, loci, values) + values * sizeof(double));

    S.Sources.Layout(sources, loci, width);
    std::size_t next = 0;
    for (int s = 0; s < sources; ++s) {
        S.Sources[s].G1 = g1[(std::size_t)s];
        for (int l = 0; l < loci; ++l) {
            const std::size_t r = (std::size_t)s * (std::size_t)loci + (std::size_t)l;
            LocusData& L = S.Sources[s].loci[l];
            L.LocusValue = locusValue[r];
            L.NumAlleles = numAlleles[r];
            for (int a = 0; a < L.NumAlleles; ++a) L.Count[a] = counts[next++];
        }
    }
}

void ReadMixtureData(SamplerState& S)
{
    FILE* file = OpenInput(S.cfg.MixtureFileName, "mixture data file",
                           "couldn't open mixture data file for reading.\n", MaxDataBytes);
    char label[NameSize + 32];
    std::snprintf(label, sizeof label, "mixture data file %s", S.cfg.MixtureFileName);
    Scanner in(file, label);

    in.SkipLine();
    in.SkipLine();
    for (int s = 0; s < S.NumSources; ++s) {
        S.Sources[s].G2 = in.Double(Place("G2 of source %d", s + 1));
        CheckFactor(label, "G2", s, S.Sources[s].G2);
    }
    S.NumMixture = in.Int("the number of mixture individuals");
    if (S.NumMixture > MaxMixture)
        FatalStopf("%s: %d mixture individuals, at most %d are allowed.\n", label, S.NumMixture,
                   MaxMixture);
    if (S.NumMixture < 0)
        FatalStopf("%s: %d mixture individuals, expected 0 or more.\n", label, S.NumMixture);
    // An individual takes at least its label and a genotype per locus: "1 0 0 ".
    char claim[96];
    std::snprintf(claim, sizeof claim, "%d mixture individuals of %d loci", S.NumMixture, S.NumLoci);
    CheckClaim(label, file, (long long)S.NumMixture * (S.NumLoci + 1), 2, claim);
    const bool pairs = S.cfg.Generation != 0;
    CheckMemory(label, S.Sources.Bytes() + S.Sources.Values() * sizeof(double) +
                           MixtureTable::BytesFor(S.NumMixture, S.NumLoci) +
                           WorkspaceBytes(S.NumSources, S.NumLoci, S.NumMixture, pairs));
    S.Mixture.Layout(S.NumMixture, S.NumLoci);
    in.SkipLine();
    in.SkipLine();
    // A code a source never listed still has a frequency (0): the locus widens to it.
    std::vector<int32_t> width((std::size_t)S.NumLoci);
    for (int l = 0; l < S.NumLoci; ++l) width[(std::size_t)l] = S.Sources.Width(l);
    bool wider = false;
    for (int i = 0; i < S.NumMixture; ++i) {
        (void)in.Int(Place("the label of individual %d", i + 1));
        MixtureIndividual& M = S.Mixture[i];
        for (int l = 0; l < S.NumLoci; ++l) {
            const int32_t g = in.Int(Place("the genotype of individual %d at locus %d", i + 1, l + 1));
            if (g < 0 || g > 9999)
                FatalStopf("%s: the genotype of individual %d at locus %d is %d, expected 0 to 9999.\n",
                           label, i + 1, l + 1, g);
            M.Allele1[l] = (AlleleCode)(g / 100);
            M.Allele2[l] = (AlleleCode)(g % 100);
            for (const int32_t c : {g / 100, g % 100})
                if (c != MissingAllele && c >= width[(std::size_t)l]) {
                    width[(std::size_t)l] = c + 1;
                    wider = true;
                }
        }
    }
    if (wider) S.Sources.Layout(S.NumSources, S.NumLoci, width);
    SizeWorkspace(S, pairs);
}

void CheckGammaShape(const SamplerState& S)
{
    // The start value of the precision and every DrawTau use a gamma draw of this shape,
    // and the generator needs a shape above 1.
    const double shape = S.NumSources * 0.5 + S.cfg.aTau;
    if (!(shape > 1))
        FatalStopf("inival.dat: with %d sources and the gamma parameter aTau %g the shape of the "
                   "precision draw is %g, expected more than 1.\n", S.NumSources, S.cfg.aTau, shape);
}

void ReadInputs(SamplerState& S)
{
    ReadRunConfiguration(S);
    ReadSourceData(S);
    CheckGammaShape(S);
    ReadMixtureData(S);
}
