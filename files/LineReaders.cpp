#include "files/LineReaders.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "engine/StdCompat.h"

// The number's extent is found by hand and then handed to std::from_chars, which never consults
// the locale: strtod and the stream operators would take a comma for the decimal point under many
// user locales, and strtod would also accept "nan", "inf" and hexadecimal text.

namespace quorlith {
namespace {

bool isLineSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

/// Skips leading white space and an optional sign, leaving p after them; true for a minus.
bool skipSpaceAndSign(std::string_view line, std::size_t& p) {
    p = 0;
    while (p < line.size() && isLineSpace(line[p])) {
        ++p;
    }
    const bool negative = p < line.size() && line[p] == '-';
    if (p < line.size() && (line[p] == '-' || line[p] == '+')) {
        ++p;
    }
    return negative;
}

std::size_t skipDigits(std::string_view line, std::size_t p) {
    while (p < line.size() && isDigit(line[p])) {
        ++p;
    }
    return p;
}

// Decimal order of a well-formed real token without sign: the power of ten of its leading
// non-zero digit. Only its sign matters (an overflow lies far above 0, an underflow far below), so
// the exponent saturates.
long decimalOrder(std::string_view token) {
    const std::string_view mantissa = token.substr(0, token.find_first_of("eE"));
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t lead = mantissa.find_first_not_of("0.");
    if (lead == std::string_view::npos) {
        return 0;
    }
    long order =
        lead < point ? static_cast<long>(point - lead) - 1 : -static_cast<long>(lead - point);
    if (mantissa.size() < token.size()) {
        std::size_t p = mantissa.size() + 1;
        const bool negative = token[p] == '-';
        if (token[p] == '-' || token[p] == '+') {
            ++p;
        }
        long exponent = 0;
        for (; p < token.size() && exponent < 1000000; ++p) {
            exponent = exponent * 10 + (token[p] - '0');
        }
        order += negative ? -exponent : exponent;
    }
    return order;
}

bool textFrom(std::string_view line, std::size_t end) {
    return std::any_of(line.begin() + static_cast<std::ptrdiff_t>(end), line.end(),
                       [](char c) { return !isLineSpace(c); });
}

}  // namespace

std::optional<int> fileReadINTFromLine(std::string_view line) {
    bool ignored = false;
    return fileReadINTFromLine(line, ignored);
}

std::optional<double> fileReadDBLFromLine(std::string_view line) {
    bool ignored = false;
    return fileReadDBLFromLine(line, ignored);
}

std::string_view leadingIntegerText(std::string_view line) {
    std::size_t p = 0;
    skipSpaceAndSign(line, p);
    const std::size_t digitsEnd = skipDigits(line, p);
    if (digitsEnd == p) {
        return {};
    }
    const std::size_t start = std::min(line.find_first_not_of(" \t\r\v\f"), p);
    return line.substr(start, digitsEnd - start);
}

std::optional<int> fileReadINTFromLine(std::string_view line, bool& textAfter) {
    const std::string_view token = leadingIntegerText(line);
    if (token.empty()) {
        return std::nullopt;
    }
    const bool hasSign = token.front() == '-' || token.front() == '+';
    // Read the magnitude as a long long (saturating) so that INT_MIN, whose magnitude does not fit
    // an int, reads too.
    long long magnitude = 0;
    for (std::size_t k = hasSign ? 1 : 0;
         k < token.size() && magnitude <= std::numeric_limits<int>::max() + 1LL; ++k) {
        magnitude = magnitude * 10 + (token[k] - '0');
    }
    const long long value = token.front() == '-' ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    textAfter = textFrom(line, static_cast<std::size_t>(token.data() - line.data()) + token.size());
    return static_cast<int>(value);
}

std::optional<double> fileReadDBLFromLine(std::string_view line, bool& textAfter) {
    std::size_t p = 0;
    const bool negative = skipSpaceAndSign(line, p);
    const std::size_t start = p;
    const std::size_t integerEnd = skipDigits(line, p);
    std::size_t end = integerEnd;
    if (end < line.size() && line[end] == '.') {
        end = skipDigits(line, end + 1);
    }
    if (end - start == 0 || (end - start == 1 && line[start] == '.')) {
        return std::nullopt;
    }
    if (end < line.size() && (line[end] == 'e' || line[end] == 'E')) {
        std::size_t q = end + 1;
        if (q < line.size() && (line[q] == '-' || line[q] == '+')) {
            ++q;
        }
        const std::size_t exponentEnd = skipDigits(line, q);
        if (exponentEnd > q) {
            end = exponentEnd;
        }
    }
    const std::string_view token = line.substr(start, end - start);
    double magnitude = 0.0;
    const auto [ptr, ec] =
        stdcompat::from_chars(token.data(), token.data() + token.size(), magnitude);
    if (ec == std::errc::result_out_of_range) {
        if (decimalOrder(token) > 0) {
            return std::nullopt;
        }
        magnitude = 0.0;
    } else if (ec != std::errc() || ptr != token.data() + token.size()) {
        return std::nullopt;
    }
    textAfter = textFrom(line, end);
    return negative ? -magnitude : magnitude;
}

}  // namespace quorlith
