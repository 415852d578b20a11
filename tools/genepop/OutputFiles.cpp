/*
 * Derives the four output file names from a prefix and writes the converted texts, each first
 * complete under a temporary name. WriteOutputs builds the four texts from EngineData and hands
 * them to WriteAllOrNothing. WriteAllOrNothing refuses duplicate targets and the input path before
 * writing anything, then writes all temporaries and renames them.
 */
#include "genepop/OutputFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "genepop/Text.h"

namespace genepop {

namespace fs = std::filesystem;

OutputPaths PathsForPrefix(const std::string& prefix)
{
    return {prefix + "_source.txt", prefix + "_mixture.txt", prefix + "_alleles.csv", prefix + "_labels.txt"};
}

std::string DefaultPrefix(const std::string& input)
{
    fs::path p(input);
    // Only the last extension is removed: "a.b.gen" gives "a.b", and a name without an extension
    // stays as it is.
    p.replace_extension();
    return p.string();
}

void WriteOutputs(const EngineData& d, const OutputPaths& paths)
{
    WriteAllOrNothing({{paths.source, SourceFileText(d)},
                       {paths.mixture, MixtureFileText(d)},
                       {paths.table, RecodingTableText(d)},
                       {paths.labels, LabelsFileText(d)}},
                      d.genepopFile);
}

void WriteAllOrNothing(const std::vector<std::pair<std::string, std::string>>& files, const std::string& input)
{
    const size_t kFiles = files.size();
    std::vector<std::string> targets, texts;
    for (const auto& f : files) {
        targets.push_back(f.first);
        texts.push_back(f.second);
    }
    // All names are checked before anything is written, so a refused name leaves the disk
    // untouched.
    for (size_t i = 0; i < kFiles; ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (targets[i] == targets[j]) throw ImportError(targets[i] + ": named for two outputs; expected four different file names.");
        }
        if (targets[i] == input) throw ImportError(targets[i] + ": this is the input file; expected another output name.");
    }
    std::vector<std::string> temps(kFiles);
    auto removeTemps = [&temps] {
        std::error_code ignored;
        for (const std::string& t : temps) {
            if (!t.empty()) fs::remove(t, ignored);
        }
    };
    for (size_t i = 0; i < kFiles; ++i) {
        // The temporary is the target name plus ".part", in the target's own folder, so the rename
        // below stays in that folder.
        temps[i] = targets[i] + ".part";
        std::ofstream out(temps[i], std::ios::binary | std::ios::trunc);
        if (out) out << texts[i];
        if (out) out.close();
        if (!out) {
            // errno is read before removeTemps, whose calls may change it; EIO is reported when
            // the stream failed without setting errno.
            const int reason = errno;
            removeTemps();
            throw ImportError(targets[i] + ": cannot write the file (" + std::strerror(reason ? reason : EIO) +
                              "); expected a writable folder with room for it.");
        }
    }
    for (size_t i = 0; i < kFiles; ++i) {
        std::error_code ec;
        fs::rename(temps[i], targets[i], ec);
        if (ec) {
            removeTemps();
            throw ImportError(targets[i] + ": cannot create the file (" + ec.message() + ").");
        }
        // Cleared once renamed, so a later failure's removeTemps does not touch a path that now
        // holds a finished output.
        temps[i].clear();
    }
}

}  // namespace genepop
