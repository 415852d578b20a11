// A fresh directory under the system temporary directory, removed with its contents.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// Owns its directory; copying is deleted so that two objects never remove the same directory.
class TempDir {
public:
    TempDir()
    {
        static std::atomic<int> counter{0};
        // The process id and a per-process counter keep names apart, both across test processes
        // and across TempDirs in one process.
        path_ = std::filesystem::temp_directory_path() /
                ("orvanta_tool_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        // Clears whatever an earlier process with the same id left at this path.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        // The error_code overload keeps the destructor from throwing.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

    void Write(const std::string& name, const std::string& text) const
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before any later read.
        std::ofstream(path_ / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const { return ReadPath((path_ / name).string()); }
    // A file that cannot be opened reads as an empty string.
    static std::string ReadPath(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    size_t FileCount() const
    {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path_)) ++n;
        return n;
    }

private:
    std::filesystem::path path_;
};
