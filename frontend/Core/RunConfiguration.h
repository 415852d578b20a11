// The run configuration file the engine reads: composed from the set-up window's texts, every
// number converted before anything is written.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The one name both programs use for the file on a case-sensitive file system.
inline constexpr const char* kConfigurationFileName = "inival.dat";

// The settings as the window holds them: texts of the edits, states of the buttons.
struct RunSettings {
    QString sample_size, interval, Burn_in;
    QString epsilon_w, epsilon_x, epsilon_p;
    QString sigmap, alphax, gamma1, gamma2;
    QString seed0, seed1;
    bool RJMCMC = true;
    int modelIndex = 1;  // item index of the model list; the file carries index + 1
    QString outdir, out_file;
    bool F1 = true;
    QString source, mixture;
    bool CNP = false;
    bool Csources = false;
    bool improved = false;  // the improved sampler: the file then has a 21st and a 22nd line
};

// Text to number as the window converts it; on failure `error` names the text and the kind of
// number expected, e.g. "'1.2.3' is not a valid floating point value.".
bool toInteger(const QString& text, int* value, QString* error);
bool toReal(const QString& text, double* value, QString* error);

// The twenty lines of the file, and the sampler pair when the improved sampler is chosen.
// Empty with `error` set when a field does not convert; the error names the field
// ("Sample size: '' is not a valid integer value.").
QByteArray composeConfiguration(const RunSettings& settings, QString* error);

// Composes and writes the file in the current directory. A field that does not convert leaves
// any earlier file untouched. `error` receives the message to show.
bool writeConfiguration(const RunSettings& settings, QString* error);

// The output files' path before their suffixes: the output folder joined with the prefix, the
// separator added when the folder lacks it ("/data/colony" + "run" -> "/data/colony/run").
QString OutputPrefixPath(const QString& folder, const QString& prefix);

// The output files of a run (single or several chains) that exist under this prefix path:
// prefixUP.out, prefix.art, prefixNP.out, prefix_P_source_N.out and their _chainK forms.
QStringList ExistingOutputFiles(const QString& prefixPath);

// Where the sources' labels of the data sit: PREFIX_labels.txt beside a PREFIX_source.txt (as the
// imports write them), else labels.txt in the source data file's folder.
QString DataLabelsFile(const QString& sourceFile);
