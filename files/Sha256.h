#pragma once
// SHA-256 (FIPS 180-4), to tell whether a file is the one a record or a checkpoint names.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorlith {

class Sha256 {
public:
    Sha256();
    /// Adds bytes to the message.
    void update(std::string_view bytes);
    /// The digest of everything added, as 64 lower-case hex digits. Once.
    std::string hexDigest();

private:
    void compress(const uint8_t block[64]);

    std::array<uint32_t, 8> state_;
    uint8_t block_[64] = {};
    size_t used_ = 0;  // bytes waiting in block_
    uint64_t length_ = 0;
};

/// The hex digest of `bytes`.
std::string sha256Hex(std::string_view bytes);

}  // namespace quorlith
