/*
 * Turns engine output and a finished run into label texts: a chunk's leading integer feeds the
 * gauge, the outcome and elapsed time make the two-line label, and a failure's text is the output
 * without its leading progress numbers or, when nothing remains, a sentence built from the exit
 * status.
 */
#include "Core/RunMonitor.h"

#include <cstdlib>

long progressValue(const char* chunk)
{
    return std::strtol(chunk, nullptr, 10);
}

QString elapsedText(qint64 milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    // Each unit takes away the larger units already counted: 725000 ms gives h 0, m 12 and s 725 -
    // 720 = 5.
    const qint64 h = milliseconds / 3600000;
    const qint64 m = milliseconds / 60000 - 60 * h;
    const qint64 s = milliseconds / 1000 - 3600 * h - 60 * m;
    return QStringLiteral("%1h%2m%3s").arg(h).arg(m).arg(s);
}

QString outcomeText(RunOutcome outcome, qint64 milliseconds)
{
    const char* head = outcome == RunOutcome::Done      ? "Done !\n"
                       : outcome == RunOutcome::Aborted ? "Aborted !\n"
                                                        : "Failed !\n";
    return QString::fromLatin1(head) + elapsedText(milliseconds);
}

QString engineMessage(const QByteArray& output)
{
    // Progress comes first ("0 1 2 ... "), so only a leading run of whole numbers is dropped:
    // numbers inside a message stay.
    qsizetype i = 0;
    // Each pass drops one blank-separated token made only of digits, so "0 1 2 Error 3" stops at
    // "Error" and keeps "Error 3", while "12abc" is kept whole because its digits do not end the
    // token.
    for (;;) {
        qsizetype j = i;
        while (j < output.size() && (output[j] == ' ' || output[j] == '\t' || output[j] == '\n'
                                     || output[j] == '\r'))
            ++j;
        qsizetype k = j;
        while (k < output.size() && output[k] >= '0' && output[k] <= '9')
            ++k;
        const bool tokenEnds = k == output.size() || output[k] == ' ' || output[k] == '\n'
            || output[k] == '\r' || output[k] == '\t';
        if (k == j || !tokenEnds) {
            i = j;
            break;
        }
        i = k;
    }
    return QString::fromLocal8Bit(output.mid(i)).trimmed();
}

QString failureText(const QByteArray& output, int exitCode)
{
    const QString message = engineMessage(output);
    if (!message.isEmpty())
        return message;
    // Above 128 the status is read as 128 plus a signal number: 137 reports signal 9.
    if (exitCode > 128)
        return QStringLiteral("The engine was ended by signal %1.").arg(exitCode - 128);
    return QStringLiteral("The engine stopped with exit status %1.").arg(exitCode);
}
