/*
 * Reads a regular file into memory in 64 KiB pieces, testing the bound against the reported size
 * first and the bytes received after each piece.
 */
#include "files/WholeFileRead.h"

#include <fstream>
#include <system_error>

namespace quorlith {

WholeFile readWholeFile(const std::filesystem::path& path, std::uintmax_t mostBytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    if (const std::uintmax_t size = std::filesystem::file_size(path, error);
        !error && size > mostBytes) {
        return {std::nullopt, size};
    }
    std::string text;
    char buffer[1 << 16];
    // The last, short read fails yet still delivers bytes, so gcount must be tested too or the
    // tail would be lost.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > mostBytes) {  // it grew while being read
            return {std::nullopt, text.size()};
        }
    }
    if (in.bad()) {
        return {};
    }
    return {std::move(text), std::nullopt};
}

}  // namespace quorlith
