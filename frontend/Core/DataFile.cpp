/*
 * Reads the engine's whitespace-separated numeric output files: row and column counts, the allele
 * layout of a frequency file, one column's kept values, and the column names and source labels
 * shown for a file. DetectKind decides from the first line alone whether a file is a trace, an
 * allele-frequency file or a file of the NP kind. That kind then picks the names ColumnNames
 * gives. Files that can't be opened give -1 or empty results rather than errors.
 */
#include "Core/DataFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

// A row is counted when its line starts with a number. Counting stops at end of input or at the
// first line that does not. The result is -1 only when the file can't be opened.
long long CountRows(const QString& path)
{
    NumberReader in;
    if (!in.open(path))
        return -1;
    long long rows = 0;
    double v = 0.0;
    while (in.good()) {
        if (!in.readDouble(v))
            break;
        ++rows;
        in.skipRestOfLine();
    }
    return rows;
}

// Counts only the numbers on the first line, and stops early at the first word that is not a
// number.
int CountColumns(const QString& path)
{
    NumberReader in;
    if (!in.open(path))
        return -1;
    int columns = 0;
    double v = 0.0;
    while (!in.atLineEnd() && in.good()) {
        if (!in.readDouble(v))
            break;
        ++columns;
    }
    return columns;
}

QStringList ColumnNames(FileKind kind, int columns, const QStringList& labels)
{
    QStringList names;
    switch (kind) {
    case FileKind::UP:
        names << QStringLiteral("Iteration") << QStringLiteral("Log likelihood") << QStringLiteral("w")
              << QStringLiteral("Model") << QStringLiteral("Loglinear 1") << QStringLiteral("Loglinear 2")
              << QStringLiteral("Loglinear 3") << QStringLiteral("Loglinear 4");
        // The source columns follow the eight fixed ones. Labels are used only when their count
        // equals the number of source columns; otherwise the names are plain x1, x2, ...
        for (int s = 1; s <= columns - 8; ++s)
            names << (labels.size() == columns - 8 ? QStringLiteral("x%1 (%2)").arg(s).arg(labels[s - 1])
                                                   : QStringLiteral("x%1").arg(s));
        break;
    case FileKind::NP: {
        if (columns < 1)
            break;
        // The variance, then one AlphaX per source, then three homozygosities per source
        // (fewer with few loci); the split is the one the file allows at most.
        const int alphas = (columns - 1) / 4;
        names << QStringLiteral("x dir. var");
        for (int i = 1; i <= alphas; ++i)
            names << QStringLiteral("Alphax%1").arg(i);
        for (int i = 1; i <= columns - 1 - alphas; ++i)
            names << QStringLiteral("Scalar%1").arg(i);
        break;
    }
    // An allele-frequency file gets no names, so the list stays empty.
    case FileKind::AlleleFreq:
        break;
    case FileKind::None:
        for (int i = 1; i <= columns; ++i)
            names << QString::number(i);
        break;
    }
    return names;
}

// The first line is the iteration, then for each locus an allele count followed by that many
// frequencies. The scan stops at line end, at a count outside 0..1000000, or when the frequencies
// can't be read. The counts gathered so far are kept.
std::vector<int> LocusScan(const QString& path)
{
    std::vector<int> counts;
    NumberReader in;
    if (!in.open(path))
        return counts;
    double iteration = 0.0;
    if (!in.readDouble(iteration))
        return counts;
    while (!in.atLineEnd() && in.good()) {
        long long alleles = 0;
        if (!in.readInteger(alleles) || alleles < 0 || alleles > 1000000)
            break;
        counts.push_back(static_cast<int>(alleles));
        double frequency = 0.0;
        if (!in.readDoubles(static_cast<int>(alleles), frequency))
            break;
    }
    return counts;
}

int ColumnOfLocusAllele(const std::vector<int>& alleleCounts, int locus, int allele)
{
    // Counting the iteration as column 1, each earlier locus takes its allele count plus one
    // column for the count itself. Example: counts {3, 2}, locus 1, allele 0 gives 2 + 4 = 6, and
    // the result is 7.
    int column = 2;
    for (int l = 0; l < locus && l < static_cast<int>(alleleCounts.size()); ++l)
        column += alleleCounts[static_cast<size_t>(l)] + 1;
    return column + allele + 1;
}

std::vector<double> ReadKeptValues(const QString& path, int k, const DataRange& range)
{
    std::vector<double> values;
    ForEachKeptValue(path, k, range, [&](double v) { values.push_back(v); });
    return values;
}

FileKind DetectKind(const QString& path)
{
    // Only a regular file: a FIFO or device would block or never end.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return FileKind::None;
    const QList<QByteArray> words = file.readLine(1 << 20).simplified().split(' ');
    std::vector<double> v;
    for (const QByteArray& w : words) {
        bool ok = false;
        const double d = w.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return FileKind::None;
        v.push_back(d);
    }
    const auto whole = [](double d) { return d == std::floor(d); };
    const auto share = [](double d) { return d >= 0.0 && d <= 1.0; };
    const size_t n = v.size();
    // A trace's fourth column is a model number; nothing else the engine writes has one there.
    if (n >= 10 && whole(v[0]) && v[0] >= 0 && whole(v[3]) && v[3] >= 1 && v[3] <= 9)
        return FileKind::UP;
    // Checks for an allele-frequency line: an integer, then runs of a whole count k >= 1 each
    // followed by k values in [0, 1], consuming the line exactly. Example: "5 2 0.3 0.7 1 1" steps
    // c from 1 to 4 to 6, which equals n.
    if (n >= 3 && whole(v[0])) {
        size_t c = 1;
        bool loci = true;
        while (loci && c < n) {
            const double k = v[c];
            loci = whole(k) && k >= 1 && c + 1 + static_cast<size_t>(k) <= n;
            if (!loci)
                break;
            for (size_t a = c + 1; a <= c + static_cast<size_t>(k); ++a)
                loci = loci && share(v[a]);
            c += 1 + static_cast<size_t>(k);
        }
        if (loci && c == n)
            return FileKind::AlleleFreq;
    }
    // The NP kind needs at least three values, all non-negative, with the n-1 after the first
    // divisible by 2, 3 or 4.
    bool nonNegative = n >= 3;
    for (double d : v)
        nonNegative = nonNegative && d >= 0.0;
    if (nonNegative && ((n - 1) % 2 == 0 || (n - 1) % 3 == 0 || (n - 1) % 4 == 0))
        return FileKind::NP;
    return FileKind::None;
}

QStringList SourceLabels(const QString& tracePath, int sources, const QString& labelsFile)
{
    const QFileInfo trace(tracePath);
    QString prefix = trace.fileName();
    // Strips a trailing "UP.out" together with an optional "_chainN" before it, so every chain of
    // one run shares the prefix_labels.txt candidate.
    prefix.remove(QRegularExpression(QStringLiteral("(_chain[0-9]+)?UP\\.out$")));
    QStringList candidates;
    if (!labelsFile.isEmpty())
        candidates << labelsFile;
    candidates << trace.dir().filePath(prefix + QStringLiteral("_labels.txt"))
               << trace.dir().filePath(QStringLiteral("labels.txt"));
    // Candidates are tried in order: the given file, then prefix_labels.txt, then labels.txt
    // beside the trace. Non-regular files and files over 1 MiB are skipped. The first file whose
    // non-empty lines number exactly `sources` wins.
    for (const QString& path : candidates) {
        QFile file(path);
        if (!QFileInfo(path).isFile() || QFileInfo(path).size() > (1 << 20) || !file.open(QIODevice::ReadOnly))
            continue;
        QStringList labels;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString label = QString::fromUtf8(line).trimmed();
            if (!label.isEmpty())
                labels << label;
        }
        if (labels.size() == sources)
            return labels;
    }
    return {};
}
