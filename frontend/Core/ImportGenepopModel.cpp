#include "Core/ImportGenepopModel.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "genepop/Convert.h"
#include "genepop/OutputFiles.h"
#include "genepop/Selection.h"
#include "genepop/Text.h"

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The engine holds file names of at most 127 characters.
constexpr int kMaxEngineName = 127;

}  // namespace

bool ImportGenepopModel::open(const QString& path, QString& error)
{
    try {
        genepop::GenepopData data = genepop::ReadGenepop(path.toStdString());
        data_ = std::move(data);
    } catch (const genepop::ImportError& e) {
        error = Q(e.what());
        return false;
    }
    fileName_ = path;
    labels_.clear();
    rows_.clear();
    for (const genepop::Sample& s : data_.samples) {
        Row row;
        row.name = Q(s.Name());
        row.individuals = int(s.individuals.size());
        rows_.push_back(row);
    }
    sourcePath_.clear();
    mixturePath_.clear();
    tablePath_.clear();
    warnings_.clear();
    return true;
}

bool ImportGenepopModel::loadLabels(const QString& path, QString& error)
{
    try {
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
        const genepop::FactorTable table = genepop::ReadFactors(path.toStdString());
        // Resolve every row before changing anything, so a bad row leaves the table as it was.
        std::vector<int> target;
        for (const genepop::FactorRow& row : table.rows)
            target.push_back(genepop::ResolveSample(data_, labels_, row.sample, genepop::Where(table.file, row.line)));
        for (size_t k = 0; k < target.size(); ++k) {
            Row& row = rows_[size_t(target[k])];
            row.role = Role::Source;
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
    return QFileInfo(fileName_).completeBaseName();
}

QString ImportGenepopModel::summary() const
{
    int sources = 0, ignored = 0, mixture = -1;
    for (size_t k = 0; k < rows_.size(); ++k) {
        if (rows_[k].role == Role::Source) ++sources;
        else if (rows_[k].role == Role::Mixture) mixture = int(k);
        else ++ignored;
    }
    QString text = QStringLiteral("%1 source%2, ").arg(sources).arg(sources == 1 ? "" : "s");
    if (mixture < 0)
        text += QStringLiteral("no mixture");
    else
        text += QStringLiteral("mixture: sample %1 (%2 individuals)").arg(mixture + 1).arg(rows_[size_t(mixture)].individuals);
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
    genepop::Selection selection;
    for (size_t k = 0; k < rows_.size(); ++k) {
        const Row& row = rows_[k];
        if (row.role == Role::Mixture) {
            selection.mixture = int(k);
        } else if (row.role == Role::Source) {
            genepop::SourceChoice src;
            src.sample = int(k);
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
    if (selection.mixture < 0) {
        error = QStringLiteral("No mixture; expected one sample marked as the mixture.");
        return false;
    }
    const QString base = QDir(folder).absoluteFilePath(prefix.trimmed());
    const genepop::OutputPaths paths = genepop::PathsForPrefix(base.toStdString());
    for (const std::string& p : {paths.source, paths.mixture}) {
        if (p.size() > size_t(kMaxEngineName)) {
            error = Q(p) + QStringLiteral(": the name has %1 characters; the engine reads at most %2. Expected a shorter folder or prefix.")
                               .arg(p.size())
                               .arg(kMaxEngineName);
            return false;
        }
    }
    try {
        const genepop::EngineData converted = genepop::Convert(data_, selection, labels_);
        genepop::WriteOutputs(converted, paths);
        warnings_.clear();
        for (const std::string& w : converted.warnings) warnings_ << Q(w);
    } catch (const genepop::ImportError& e) {
        error = Q(e.what());
        return false;
    }
    sourcePath_ = Q(paths.source);
    mixturePath_ = Q(paths.mixture);
    tablePath_ = Q(paths.table);
    return true;
}

