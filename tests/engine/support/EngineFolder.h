// trellin as the front end and the user see it: a process run in a folder of the test's own,
// with its standard output, standard error and exit status; every run guarded by a timeout.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TextFiles.h"

struct EngineRun {
    int status;  // 124: the timeout ended it
    std::string out, err;
};

class EngineFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path()
             / ("orvanta-engine-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // trellin with `args`; standard input closed, or /dev/null.
    EngineRun Run(const std::string& args = "", bool closeStdin = false, int seconds = 300)
    {
        const std::string cmd = "cd '" + dir_.string() + "' && timeout " + std::to_string(seconds) + " '" TRELLIN_PATH
                              "' " + args + (closeStdin ? " <&-" : " </dev/null") + " >out.txt 2>err.txt";
        const int raw = std::system(cmd.c_str());
        const EngineRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, File("out.txt"), File("err.txt")};
        EXPECT_NE(r.status, 124) << "timed out: " << args;
        return r;
    }
    std::string File(const std::string& name) const { return textfiles::ReadFile(dir_ / name); }

    std::filesystem::path dir_;
};
