#pragma once
// A scratch folder for the batch benchmarks' files.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace quorlith::bench {

/// A fresh folder under the system's temporary folder, removed with everything in it at the end;
/// its path is empty when the folder could not be made.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorlith-bench-XXXXXX");
        path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace quorlith::bench
