/*
 * Table checks for the run monitor's pure helpers: reading the leading integer of an engine output
 * chunk as a gauge value, writing a millisecond span as hours, minutes and seconds, joining an
 * outcome with its time, and picking out the engine's own message, or else a status line, from its
 * output. No test starts a process; each case is a literal input and its expected text or number.
 */
#include "Core/RunMonitor.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

TEST(ProgressValue, TheLeadingIntegerOfAChunk)
{
    // A chunk with no leading integer, or an empty one, gives 0. Digits stop at the first other
    // character, so 42abc gives 42, and a leading sign is read.
    const struct {
        const char* chunk;
        long value;
    } cases[] = {
        {"0 ", 0},
        {"12 13 ", 12},  // two percentages: the first one
        {"100\n", 100},
        {"  \n 57 58", 57},  // leading blanks and line ends are skipped
        {"7", 7},
        {"99 100\n", 99},
        {"couldn't open source data file for reading.\n", 0},
        {"", 0},
        {"42abc", 42},
        {"+5 ", 5},
        {"-3 ", -3},  // the gauge holds it at 0
    };
    // The chunk is printed in quotes on failure so that blanks and line ends show.
    for (const auto& c : cases)
        EXPECT_EQ(progressValue(c.chunk), c.value) << '"' << c.chunk << '"';
}

// Milliseconds from start to end, negative when end comes first.
qint64 span(const QDateTime& start, const QDateTime& end)
{
    return start.msecsTo(end);
}

TEST(ElapsedText, HoursMinutesAndSecondsOfTheSpan)
{
    const QDate day(2024, 3, 9);
    // From 23:50 to 00:20 the next day is 1 800 000 ms, so 0h30m0s. Leftover milliseconds are cut,
    // not rounded, so 999 ms gives 0s. Hours go past 24: two days and 1h15m30s give 49h15m30s.
    const struct {
        QDateTime start, end;
        const char* text;
    } cases[] = {
        {QDateTime(day, QTime(23, 50, 0)), QDateTime(day.addDays(1), QTime(0, 20, 0)), "0h30m0s"},
        {QDateTime(day, QTime(10, 0, 0)), QDateTime(day, QTime(10, 12, 5)), "0h12m5s"},
        {QDateTime(day, QTime(10, 0, 0)), QDateTime(day, QTime(10, 0, 0, 999)), "0h0m0s"},
        {QDateTime(day, QTime(10, 0, 0)), QDateTime(day, QTime(11, 0, 59, 999)), "1h0m59s"},
        {QDateTime(day, QTime(8, 30, 0)), QDateTime(day.addDays(2), QTime(9, 45, 30)), "49h15m30s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elapsedText(span(c.start, c.end)).toStdString(), c.text) << c.text;
    // A negative span is shown as zero.
    EXPECT_EQ(elapsedText(-5000), "0h0m0s");
}

TEST(OutcomeText, TwoLinesOutcomeThenTime)
{
    // 725 000 ms is 12 minutes and 5 seconds.
    EXPECT_EQ(outcomeText(RunOutcome::Done, 725000), "Done !\n0h12m5s");
    EXPECT_EQ(outcomeText(RunOutcome::Aborted, 725000), "Aborted !\n0h12m5s");
    EXPECT_EQ(outcomeText(RunOutcome::Failed, 3000), "Failed !\n0h0m3s");
}

TEST(EngineMessage, WhatTheEnginePrintedApartFromItsProgress)
{
    // Whole numbers at the start of the output are dropped with their blanks, and the trailing
    // line end goes. A word like 3rd ends the run of numbers, and numbers after the first word
    // stay. Output made only of numbers gives an empty message.
    const struct {
        const char* output;
        const char* message;
    } cases[] = {
        {"couldn't open source data file for reading.\n", "couldn't open source data file for reading."},
        {"0 1 2 3 model not allowed.\n", "model not allowed."},
        {"0 12 13 \ncouldn't open out/run 2UP.out for writing.\n", "couldn't open out/run 2UP.out for writing."},
        // Numbers inside or after the message stay.
        {"0 5 seed 0 is not allowed: got 0 and 7.\n", "seed 0 is not allowed: got 0 and 7."},
        {"0 3rd value bad\n", "3rd value bad"},
        {"0 1 2 100\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engineMessage(c.output).toStdString(), c.message) << c.output;
}

TEST(FailureText, TheEnginesWordsOrElseItsExitStatus)
{
    // The engine's message wins when there is one; otherwise the exit status is named. An exit
    // status of 139, which is 128 plus 11, is told as signal 11.
    EXPECT_EQ(failureText("0 model not allowed.\n", 1), "model not allowed.");
    EXPECT_EQ(failureText("0 1 2 ", 1), "The engine stopped with exit status 1.");
    EXPECT_EQ(failureText("", 139), "The engine was ended by signal 11.");
}

}  // namespace
