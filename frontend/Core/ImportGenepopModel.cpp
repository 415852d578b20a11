/*
 * Turns one opened input, GENEPOP data or a VCF with its population map, into rows (one per sample
 * or population) that the user marks as source, mixture or ignored, with G1 and G2 typed for
 * sources. open and openVcf replace the rows and clear earlier outputs; loadLabels and loadFactors
 * fill in rows; convert checks roles and numbers, writes the engine's files and, through written,
 * records their paths and warnings. Loading and converting report failure as false with a message,
 * catching the converters' ImportError so the model keeps its earlier state.
 */
#include "Core/ImportGenepopModel.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "genepop/Convert.h"
#include "genepop/OutputFiles.h"
#include "genepop/Selection.h"
#include "genepop/Text.h"

namespace {

// Qt reads the std::string as UTF-8.
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The engine holds file names of at most 127 characters.
constexpr int kMaxEngineName = 127;

// Only the source and mixture paths are checked: e.g. a 130-character source path fails, and the
// message gives 130 and 127.
bool EngineNamesFit(const genepop::OutputPaths& paths, QString& error)
{
    for (const std::string& p : {paths.source, paths.mixture}) {
        if (p.size() > size_t(kMaxEngineName)) {
            error = Q(p) + QStringLiteral(": the name has %1 characters; the engine reads at most %2. Expected a shorter folder or prefix.")
                               .arg(p.size())
                               .arg(kMaxEngineName);
            return false;
        }
    }
    return true;
}

}  // namespace

bool ImportGenepopModel::open(const QString& path, QString& error)
{
    try {
        // Read into a local first so a throw leaves data_ and the rows of the earlier file
        // untouched.
        genepop::GenepopData data = genepop::ReadGenepop(path.toStdString());
        data_ = std::move(data);
    } catch (const genepop::ImportError& e) {
        error = Q(e.what());
        return false;
    }
    // Labels and roles belong to the old rows, so they go with them; new rows start Ignored.
    vcf_ = false;
    fileName_ = path;
    labels_.clear();
    rows_.clear();
    // One row per sample in file order, so row k is sample k, the index convert passes as
    // src.sample.
    for (const genepop::Sample& s : data_.samples) {
        Row row;
        row.name = Q(s.Name());
        row.individuals = int(s.individuals.size());
        rows_.push_back(row);
    }
    clearOutputs();
    return true;
}

bool ImportGenepopModel::openVcf(const QString& path, const QString& popmap, QString& error)
{
    std::vector<Row> rows;
    vcfimport::PopMap map;
    try {
        map = vcfimport::ReadPopMap(popmap.toStdString());
        const std::vector<std::string> columns = vcfimport::SampleNames(path.toStdString());
        // A map sample missing from the VCF still creates its population's row but adds no
        // individual, so a row can show 0.
        const std::set<std::string> inFile(columns.begin(), columns.end());
        std::map<std::string, size_t> rowOf;
        for (size_t k = 0; k < map.samples.size(); ++k) {
            // emplace keeps the first index of each population, so rows follow first appearance in
            // the map: e.g. lines for A, B, A give rows A and B, with A counting both its samples
            // that the file holds.
            const auto [it, added] = rowOf.emplace(map.populations[k], rows.size());
            if (added) {
                Row row;
                row.name = Q(map.populations[k]);
                rows.push_back(row);
            }
            if (inFile.count(map.samples[k])) ++rows[it->second].individuals;
        }
    } catch (const genepop::ImportError& e) {
        error = Q(e.what());
        return false;
    }
    vcf_ = true;
    popmap_ = std::move(map);
    popmapFile_ = popmap;
    fileName_ = path;
    // The GENEPOP data is emptied, since a VCF's rows do not index it.
    data_ = genepop::GenepopData();
    labels_.clear();
    rows_ = std::move(rows);
    clearOutputs();
    return true;
}

void ImportGenepopModel::clearOutputs()
{
    sourcePath_.clear();
    mixturePath_.clear();
    tablePath_.clear();
    warnings_.clear();
}

bool ImportGenepopModel::loadLabels(const QString& path, QString& error)
{
    try {
        // labels_ is replaced only when reading succeeds; the loop below copies labels onto rows
        // by index.
        labels_ = genepop::ReadLabels(path.toStdString(), data_);
    } catch (const genepop::ImportError& e) {
        error = Q(e.what());
        return false;
    }
    for (size_t k = 0; k < rows_.size(); ++k) rows_[k].label = Q(labels_[k]);
    return true;
}

bool ImportGenepopModel::loadFactors(const QString& path, QString& error)
{
    try {
        // A VCF's rows are populations of the map, named in a column "population".
        const genepop::FactorTable table = genepop::ReadFactors(path.toStdString(), vcf_ ? "population" : "sample");
        // GENEPOP rows resolve through ResolveSample with the labels, VCF rows by exact population
        // name; an unknown name throws with the file and line given by Where.
        auto rowOf = [&](const genepop::FactorRow& row) -> size_t {
            const std::string where = genepop::Where(table.file, row.line);
            if (!vcf_) return size_t(genepop::ResolveSample(data_, labels_, row.sample, where));
            size_t k = 0;
            while (k < rows_.size() && rows_[k].name != Q(row.sample)) ++k;
            if (k == rows_.size())
                throw genepop::ImportError(where + "population \"" + row.sample + "\" is not in the population map " +
                                           popmap_.file + "; expected one of its populations.");
            return k;
        };
        // Resolve every row before changing anything, so a bad row leaves the table as it was.
        std::vector<size_t> target;
        for (const genepop::FactorRow& row : table.rows) target.push_back(rowOf(row));
        // A row named twice is set twice, the later line's values winning; rows not named keep
        // their role and values.
        for (size_t k = 0; k < target.size(); ++k) {
            Row& row = rows_[target[k]];
            row.role = Role::Source;
            // Stored as text, the same form setG1 and setG2 keep, so convert parses them like
            // typed values.
            row.g1 = Q(genepop::NumberText(table.rows[k].g1));
            row.g2 = Q(genepop::NumberText(table.rows[k].g2));
        }
    } catch (const genepop::ImportError& e) {
        error = Q(e.what());
        return false;
    }
    return true;
}

void ImportGenepopModel::setRole(int row, Role role)
{
    // Any earlier mixture is demoted first, so at most one row is the mixture.
    if (role == Role::Mixture) {
        for (Row& r : rows_) {
            if (r.role == Role::Mixture) r.role = Role::Ignored;
        }
    }
    rows_.at(size_t(row)).role = role;
}

QString ImportGenepopModel::defaultFolder() const
{
    return QFileInfo(fileName_).absolutePath();
}

QString ImportGenepopModel::defaultPrefix() const
{
    QString name = QFileInfo(fileName_).fileName();
    // Known endings come off one after another in this order: e.g. data.vcf.gz loses .gz then
    // .vcf, giving data.
    for (const char* ext : {".gz", ".bgz", ".vcf", ".bcf"})
        if (vcf_ && name.endsWith(QLatin1String(ext))) name.chop(int(std::strlen(ext)));
    // completeBaseName drops only the last suffix: e.g. pops.gen.txt gives pops.gen.
    return vcf_ ? name : QFileInfo(fileName_).completeBaseName();
}

QString ImportGenepopModel::summary() const
{
    int sources = 0, ignored = 0, mixture = -1;
    for (size_t k = 0; k < rows_.size(); ++k) {
        if (rows_[k].role == Role::Source) ++sources;
        else if (rows_[k].role == Role::Mixture) mixture = int(k);
        else ++ignored;
    }
    // e.g. one source gives "1 source, ", two give "2 sources, ".
    QString text = QStringLiteral("%1 source%2, ").arg(sources).arg(sources == 1 ? "" : "s");
    if (mixture < 0)
        text += QStringLiteral("no mixture");
    else
        text += vcf_ ? QStringLiteral("mixture: population %1 (%2 individuals)").arg(rows_[size_t(mixture)].name).arg(rows_[size_t(mixture)].individuals)
                     : QStringLiteral("mixture: sample %1 (%2 individuals)").arg(mixture + 1).arg(rows_[size_t(mixture)].individuals);
    return text + QStringLiteral(", %1 ignored").arg(ignored);
}

bool ImportGenepopModel::convert(const QString& folder, const QString& prefix, QString& error)
{
    if (!isOpen()) {
        error = QStringLiteral("No GENEPOP file is open; expected a file opened with \"Open...\".");
        return false;
    }
    if (folder.trimmed().isEmpty() || prefix.trimmed().isEmpty()) {
        error = QStringLiteral("No output folder or file prefix; expected both.");
        return false;
    }
    // A VCF takes its own path from here, with the prefix trimmed the same way.
    if (vcf_) return convertVcf(QDir(folder).absoluteFilePath(prefix.trimmed()).toStdString(), error);
    genepop::Selection selection;
    for (size_t k = 0; k < rows_.size(); ++k) {
        const Row& row = rows_[k];
        if (row.role == Role::Mixture) {
            selection.mixture = int(k);
        } else if (row.role == Role::Source) {
            genepop::SourceChoice src;
            src.sample = int(k);
            // Each text is paired with its field, so G1 and G2 share one check and f + 1 names the
            // failing one.
            const QString* texts[2] = {&row.g1, &row.g2};
            double* values[2] = {&src.g1, &src.g2};
            for (int f = 0; f < 2; ++f) {
                if (!genepop::ParseNumber(texts[f]->toStdString(), *values[f])) {
                    error = Q(genepop::DescribeSample(data_, labels_, int(k))) +
                            QStringLiteral(": G%1 \"%2\" is not a number; expected a number with \".\" as the decimal separator.")
                                .arg(f + 1)
                                .arg(*texts[f]);
                    return false;
                }
            }
            selection.sources.push_back(src);
        }
    }
    // Checked after every G value has parsed, so a bad number is reported before a missing
    // mixture.
    if (selection.mixture < 0) {
        error = QStringLiteral("No mixture; expected one sample marked as the mixture.");
        return false;
    }
    const QString base = QDir(folder).absoluteFilePath(prefix.trimmed());
    const genepop::OutputPaths paths = genepop::PathsForPrefix(base.toStdString());
    // Names are checked before converting, so an over-long name leaves nothing written.
    if (!EngineNamesFit(paths, error)) return false;
    try {
        const genepop::EngineData converted = genepop::Convert(data_, selection, labels_);
        genepop::WriteOutputs(converted, paths);
        // Paths and warnings are recorded only after WriteOutputs returns.
        written(paths, converted.warnings);
    } catch (const genepop::ImportError& e) {
        error = Q(e.what());
        return false;
    }
    return true;
}

void ImportGenepopModel::written(const genepop::OutputPaths& paths, const std::vector<std::string>& warnings)
{
    // Replaces the warnings of an earlier conversion rather than adding to them.
    warnings_.clear();
    for (const std::string& w : warnings) warnings_ << Q(w);
    sourcePath_ = Q(paths.source);
    mixturePath_ = Q(paths.mixture);
    tablePath_ = Q(paths.table);
}

bool ImportGenepopModel::convertVcf(const std::string& base, QString& error)
{
    vcfimport::Request request;
    request.input = fileName_.toStdString();
    request.popmap = popmap_;
    // Sources are pushed together with their G1 and G2, so request.g1[i] and request.g2[i] belong
    // to request.sources[i].
    for (const Row& row : rows_) {
        if (row.role == Role::Mixture) request.mixture = row.name.toStdString();
        if (row.role != Role::Source) continue;
        request.sources.push_back(row.name.toStdString());
        const QString* texts[2] = {&row.g1, &row.g2};
        std::vector<double>* values[2] = {&request.g1, &request.g2};
        for (int f = 0; f < 2; ++f) {
            double v = 0.0;
            if (!genepop::ParseNumber(texts[f]->toStdString(), v)) {
                error = QStringLiteral("population \"%1\": G%2 \"%3\" is not a number; expected a number with \".\" as the decimal separator.")
                            .arg(row.name)
                            .arg(f + 1)
                            .arg(*texts[f]);
                return false;
            }
            values[f]->push_back(v);
        }
    }
    // As in convert, a missing mixture is reported only after every G value has parsed.
    if (request.mixture.empty()) {
        error = QStringLiteral("No mixture; expected one population marked as the mixture.");
        return false;
    }
    const genepop::OutputPaths paths = genepop::PathsForPrefix(base);
    if (!EngineNamesFit(paths, error)) return false;
    try {
        const vcfimport::Result r = vcfimport::Convert(request);
        // Four texts, the labels file among them, go to WriteAllOrNothing in one call, with the
        // input path as its last argument.
        genepop::WriteAllOrNothing({{paths.source, genepop::SourceFileText(r.data)},
                                    {paths.mixture, genepop::MixtureFileText(r.data)},
                                    {paths.table, vcfimport::AllelesTableText(r)},
                                    {paths.labels, genepop::LabelsFileText(r.data)}},
                                   request.input);
        written(paths, r.warnings);
    } catch (const genepop::ImportError& e) {
        error = Q(e.what());
        return false;
    }
    return true;
}
