// The logic of "Import GENEPOP..." without widgets: the samples of a GENEPOP file (or the
// populations of a VCF/BCF file's population map), the role the user gives each, and the
// conversion into the engine's data files.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "genepop/GenepopReader.h"
#include "genepop/OutputFiles.h"
#include "vcf/VcfImport.h"

class ImportGenepopModel {
public:
    enum class Role { Ignored = 0, Source = 1, Mixture = 2 };

    struct Row {
        QString name;   // the GENEPOP name: the identifier of the sample's last individual
        QString label;  // from a labels CSV, else empty
        int individuals = 0;
        Role role = Role::Ignored;
        QString g1, g2;  // as typed; used for sources only
    };

    // Each returns false with the converter's message (file, line, what was expected).
    bool open(const QString& path, QString& error);
    // A VCF or BCF file with its sample<TAB>population map: one row per population of the
    // map, in its order, with the number of its samples in the file.
    bool openVcf(const QString& path, const QString& popmap, QString& error);
    bool isVcf() const { return vcf_; }
    bool loadLabels(const QString& path, QString& error);
    // Rows named in a sample,G1,G2 CSV (population,G1,G2 for a VCF) become sources with these values.
    bool loadFactors(const QString& path, QString& error);

    bool isOpen() const { return !rows_.empty(); }
    const std::vector<Row>& rows() const { return rows_; }
    // One mixture only: marking a second one makes the earlier one ignored.
    void setRole(int row, Role role);
    void setG1(int row, const QString& text) { rows_.at(size_t(row)).g1 = text; }
    void setG2(int row, const QString& text) { rows_.at(size_t(row)).g2 = text; }

    QString fileName() const { return fileName_; }
    // The folder and base name the outputs get unless the user changes them.
    QString defaultFolder() const;
    QString defaultPrefix() const;
    // "2 sources, mixture: sample 1 (50 individuals), 12 ignored".
    QString summary() const;

    // Writes folder/prefix_source.txt, _mixture.txt and _alleles.csv; all or nothing.
    bool convert(const QString& folder, const QString& prefix, QString& error);
    QString sourcePath() const { return sourcePath_; }
    QString mixturePath() const { return mixturePath_; }
    QString tablePath() const { return tablePath_; }
    QStringList warnings() const { return warnings_; }

private:
    bool convertVcf(const std::string& base, QString& error);
    // The files are written: their paths and the converter's warnings.
    void written(const genepop::OutputPaths& paths, const std::vector<std::string>& warnings);
    void clearOutputs();

    bool vcf_ = false;
    QString popmapFile_;
    QString fileName_;
    genepop::GenepopData data_;
    vcfimport::PopMap popmap_;
    std::vector<std::string> labels_;
    std::vector<Row> rows_;
    QString sourcePath_, mixturePath_, tablePath_;
    QStringList warnings_;
};
