#include "Core/RunConfiguration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// printf formats; QString::asprintf always writes "." as the decimal separator, whatever
// locale the application runs in.
QByteArray fixed(double v)
{
    return QString::asprintf("%f", v).toLatin1();
}

QByteArray integer(int v)
{
    return QString::asprintf("%d", v).toLatin1();
}

}  // namespace

bool toInteger(const QString& text, int* value, QString* error)
{
    bool ok = false;
    // Blanks around the number are accepted; a sign is, too (the key filter keeps it out).
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok) {
        if (error)
            *error = QStringLiteral("'%1' is not a valid integer value.").arg(text);
        return false;
    }
    *value = v;
    return true;
}

bool toReal(const QString& text, double* value, QString* error)
{
    bool ok = false;
    const QString t = text.trimmed();
    // QString::toDouble uses the C locale: "." is the separator and no group separators pass.
    const double v = t.toDouble(&ok);
    // Infinity and not-a-number texts are no numbers to the user; a digit is required.
    const bool hasDigit = std::any_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
    if (!ok || !std::isfinite(v) || !hasDigit) {
        if (error)
            *error = QStringLiteral("'%1' is not a valid floating point value.").arg(text);
        return false;
    }
    *value = v;
    return true;
}

QByteArray composeConfiguration(const RunSettings& s, QString* error)
{
    int sampleSize, interval, burnIn, seed0, seed1;
    double epsW, epsX, epsP, sigmap, alphax, gamma1, gamma2;
    // Each error names its field, as the window captions it.
    auto named = [error](const char* field, bool ok) {
        if (!ok && error)
            *error = QString::fromLatin1(field) + QStringLiteral(": ") + *error;
        return ok;
    };
    // In the order of the file, so the first bad field is the one reported.
    if (!named("Sample size", toInteger(s.sample_size, &sampleSize, error))
        || !named("Thinning interval", toInteger(s.interval, &interval, error))
        || !named("Burn-in period", toInteger(s.Burn_in, &burnIn, error))
        || !named("Epsilon w", toReal(s.epsilon_w, &epsW, error))
        || !named("Epsilon x", toReal(s.epsilon_x, &epsX, error))
        || !named("Epsilon p", toReal(s.epsilon_p, &epsP, error))
        || !named("Variance for loglinear model for mu", toReal(s.sigmap, &sigmap, error))
        || !named("AlphaX variance proposal", toReal(s.alphax, &alphax, error))
        || !named("Gamma parameter aTau", toReal(s.gamma1, &gamma1, error))
        || !named("Gamma parameter bTau", toReal(s.gamma2, &gamma2, error))
        || !named("Seed 0", toInteger(s.seed0, &seed0, error))
        || !named("Seed 1", toInteger(s.seed1, &seed1, error)))
        return QByteArray();

    QByteArray t;
    t += "parameters of the chain: sample size, thinning interval, and burn in period\n";
    t += integer(sampleSize) + ' ' + integer(interval) + ' ' + integer(burnIn) + '\n';
    t += "epsilon values for w, x, and p\n";
    t += fixed(epsW) + ' ' + fixed(epsX) + ' ' + fixed(epsP) + '\n';
    t += "variance for loglinear parameters, alphaX proposal, and gamma parameters\n";
    t += fixed(sigmap) + ' ' + fixed(alphax) + ' ' + fixed(gamma1) + ' ' + fixed(gamma2) + '\n';
    t += "seed for the random number generator\n";
    t += integer(seed0) + ' ' + integer(seed1) + '\n';
    t += "option (1=RJMCMC, 0=MCMC) - initial model\n";
    t += integer(s.RJMCMC ? 1 : 0) + ' ' + integer(s.modelIndex + 1) + '\n';
    t += "Output files name\n";
    t += OutputPrefixPath(s.outdir, s.out_file).toLocal8Bit() + '\n';
    t += "Generation\n";
    t += s.F1 ? "1\n" : "0\n";
    t += "Source file name\n";
    t += s.source.toLocal8Bit() + '\n';
    t += "Mixture file name\n";
    t += s.mixture.toLocal8Bit() + '\n';
    t += "Optional output files (boolean) : NP sources alleles frequencies\n";
    t += integer(s.CNP ? 1 : 0) + ' ' + integer(s.Csources ? 1 : 0);
    // Only a choice of the improved sampler adds lines: the classic file stays as it was.
    if (s.improved) t += "\nsampler (0=classic, 1=improved)\n1";
    return t;
}

bool writeConfiguration(const RunSettings& settings, QString* error)
{
    const QByteArray text = composeConfiguration(settings, error);
    if (text.isEmpty())
        return false;
    QFile file(QString::fromLatin1(kConfigurationFileName));
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(text) == text.size() && file.flush();
    file.close();
    if (!ok) {
        if (error)
            *error = QStringLiteral("Couldn't open INIVAL.dat for writing.");
        return false;
    }
    return true;
}

QString OutputPrefixPath(const QString& folder, const QString& prefix)
{
    // A folder typed without its final "/" is still the folder, not the start of a name.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + prefix;
    return folder + QLatin1Char('/') + prefix;
}

QStringList ExistingOutputFiles(const QString& prefixPath)
{
    const QFileInfo prefix(prefixPath);
    const QDir folder = prefix.absoluteDir();
    // prefix, then an optional chain number, then one of the engine's suffixes.
    const QRegularExpression name(QStringLiteral("^%1(_chain[0-9]+)?(UP\\.out|\\.art|NP\\.out|_P_source_[0-9]+\\.out)$")
                                      .arg(QRegularExpression::escape(prefix.fileName())));
    QStringList found;
    for (const QString& file : folder.entryList(QDir::Files))
        if (name.match(file).hasMatch())
            found << folder.filePath(file);
    return found;
}

QString DataLabelsFile(const QString& sourceFile)
{
    const QFileInfo source(sourceFile);
    const QString suffix = QStringLiteral("_source.txt");
    if (source.fileName().endsWith(suffix))
        return source.dir().filePath(source.fileName().chopped(suffix.size()) + QStringLiteral("_labels.txt"));
    return source.dir().filePath(QStringLiteral("labels.txt"));
}
