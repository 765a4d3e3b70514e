// Prints what StdCompat's conversions make of a table of values and texts, one line each, so
// that a test can compare a build on a complete standard library (the library's own functions)
// with one on a library that lacks them (StdCompat's). Exit status 0.

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "engine/StdCompat.h"

namespace {

using quorlith::stdcompat::bit_cast;
using quorlith::stdcompat::from_chars;
using quorlith::stdcompat::to_chars;

// Codes other than success, value_too_large and result_out_of_range all print as "invalid", so a
// further code would need its own branch to be told apart.
const char* errcName(std::errc ec) {
    if (ec == std::errc()) {
        return "ok";
    }
    if (ec == std::errc::value_too_large) {
        return "too_large";
    }
    return ec == std::errc::result_out_of_range ? "out_of_range" : "invalid";
}

// Prints how many characters were consumed as well as the result, because a conversion may succeed
// on a prefix: "12abc" gives 12 with 2 read.
void readBack(const char* label, const std::string& text, std::chars_format format) {
    // The starting value marks an untouched result: when from_chars fails without writing, the
    // line shows the bits of -7, c01c000000000000.
    double value = -7.0;
    const auto [ptr, ec] = from_chars(text.data(), text.data() + text.size(), value, format);
    std::printf("%s '%s': %s, %td read, bits %016" PRIx64 "\n", label, text.c_str(), errcName(ec),
                ptr - text.data(), bit_cast<uint64_t>(value));
}

}  // namespace

int main() {
    // Several values sit near a rounding step at 10 decimals: 2.5e-11 is under half a unit of the
    // last place, while 9.99999999995 may carry into the integer digits, depending on its exact
    // binary value.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             0.1,
                             -0.0002,
                             2.5e-11,
                             0.5e-10,
                             1.5e-10,
                             123.456,
                             1e22,
                             1.7976931348623157e308,
                             DBL_MIN,
                             4.9e-324,
                             1.0 / 3,
                             -2.0 / 3,
                             0.00000000005,
                             9.99999999995};
    for (const double v : values) {
        // The largest double has 309 integer digits; with a sign, the point and 10 decimals that
        // makes 321 characters, so 400 hold every value of the table.
        char fixed[400];
        const auto f = to_chars(fixed, fixed + sizeof fixed, v, std::chars_format::fixed, 10);
        // to_chars writes no terminating NUL, so the length comes from the returned pointer.
        std::printf("fixed %016" PRIx64 ": %.*s\n", bit_cast<uint64_t>(v),
                    static_cast<int>(f.ptr - fixed), fixed);
        char hex[64];
        const auto h = to_chars(hex, hex + sizeof hex, v, std::chars_format::hex);
        const std::string hexText(hex, h.ptr);
        // Subnormals have more than one hexadecimal spelling: only their value must come back.
        if (std::fpclassify(v) != FP_SUBNORMAL) {
            std::printf("hex %016" PRIx64 ": %s\n", bit_cast<uint64_t>(v), hexText.c_str());
        }
        double back = 0.0;
        from_chars(hexText.data(), hexText.data() + hexText.size(), back, std::chars_format::hex);
        // Comparing bits rather than values keeps -0.0 distinct from 0.0, which == would treat as
        // equal.
        std::printf("hex round trip %016" PRIx64 ": %s\n", bit_cast<uint64_t>(v),
                    bit_cast<uint64_t>(back) == bit_cast<uint64_t>(v) ? "same" : "DIFFERENT");
    }
    // "12345.00" needs 8 characters, so 4 bytes force the value_too_large path.
    char tooSmall[4];
    std::printf(
        "fixed into 4 bytes: %s\n",
        errcName(to_chars(tooSmall, tooSmall + 4, 12345.0, std::chars_format::fixed, 2).ec));
    // The last text is exactly 1 + 2^-53, halfway between 1 and the next double; rounding to even
    // gives 1.
    const char* texts[] = {"0",
                           "-0",
                           "1.5",
                           "+1",
                           " 1",
                           ".5",
                           "5.",
                           ".",
                           "-",
                           "1e5",
                           "1e",
                           "1e+",
                           "2.5E-3",
                           "1e400",
                           "-1e400",
                           "1e-400",
                           "4e-320",
                           "inf",
                           "-Infinity",
                           "nan",
                           "0x10",
                           "12abc",
                           "00012.50",
                           "0.30000000000000004441",
                           "1.00000000000000011102230246251565404236316680908203125"};
    for (const char* text : texts) {
        readBack("general", text, std::chars_format::general);
    }
    // from_chars takes no 0x prefix, so "0x1p0" stops after the "0". "1.8p+1" is 1.5 * 2 = 3, and
    // the last two lie beyond the range of double at either end.
    const char* hexTexts[] = {"1p0", "1.8p+1", "-a.bp-3", "0x1p0", "1", "fp", "1p-1080", "1p2000"};
    for (const char* text : hexTexts) {
        readBack("hex", text, std::chars_format::hex);
    }
    return 0;
}
