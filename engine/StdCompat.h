#pragma once
// The few C++20 library facilities the system uses that an older standard library may lack
// (the WebAssembly toolchain's libc++ 13 has neither <source_location>, std::bit_cast nor
// std::to_chars / std::from_chars for doubles). Where the library has them, these names are the
// library's own, so a build on a complete library is unchanged.

#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif
#if defined(__cpp_lib_bit_cast)
#include <bit>
#else
#include <type_traits>
#endif
#include <charconv>
#if !defined(__cpp_lib_to_chars)
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#endif

namespace quorlith::stdcompat {

#if defined(__cpp_lib_source_location)
using std::source_location;
#else
/// The caller's function, file and line, as std::source_location::current() gives them.
/// constexpr rather than consteval: clang 14 rejects a consteval current() in a default argument.
class source_location {
public:
    static constexpr source_location current(const char* function = __builtin_FUNCTION(),
                                             const char* file = __builtin_FILE(),
                                             unsigned line = __builtin_LINE()) noexcept {
        source_location where;
        where.function_ = function;
        where.file_ = file;
        where.line_ = line;
        return where;
    }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }

private:
    const char* function_ = "";
    const char* file_ = "";
    unsigned line_ = 0;
};
#endif

#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
#endif

using std::from_chars;
using std::to_chars;
#if !defined(__cpp_lib_to_chars)
// Doubles through the C library, whose printf and strtod here (musl) always use a full stop and
// round exactly, as std::to_chars and std::from_chars do. Only the forms std::from_chars takes
// (no leading white space or '+', no "0x" of the caller's) reach strtod.

/// value in fixed notation with `precision` decimals, as printf's "%.*f".
inline std::to_chars_result to_chars(char* first, char* last, double value,
                                     std::chars_format format, int precision) {
    if (format != std::chars_format::fixed || precision < 0) {
        return {last, std::errc::invalid_argument};
    }
    // snprintf writes a terminating NUL that to_chars does not: format into a buffer one larger.
    char buffer[400];
    const int length = std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
    if (length < 0 || length >= static_cast<int>(sizeof buffer) || length > last - first) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, buffer, static_cast<size_t>(length));
    return {first + length, std::errc()};
}

/// value in hexadecimal, exact, as printf's "%a" without its "0x".
inline std::to_chars_result to_chars(char* first, char* last, double value,
                                     std::chars_format format) {
    if (format != std::chars_format::hex) {
        return {last, std::errc::invalid_argument};
    }
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, "%a", value);
    if (length < 0 || length >= static_cast<int>(sizeof buffer)) {
        return {last, std::errc::value_too_large};
    }
    std::string_view text(buffer, static_cast<size_t>(length));
    const bool negative = text.starts_with('-');
    std::string_view magnitude = text.substr(negative ? 1 : 0);
    if (magnitude.starts_with("0x")) {
        magnitude.remove_prefix(2);
    }
    const size_t size = (negative ? 1 : 0) + magnitude.size();
    if (size > static_cast<size_t>(last - first)) {
        return {last, std::errc::value_too_large};
    }
    if (negative) {
        *first = '-';
    }
    std::memcpy(first + (negative ? 1 : 0), magnitude.data(), magnitude.size());
    return {first + size, std::errc()};
}

/// A real as std::from_chars reads one: [-]digits[.digits][(e|E)[+-]digits] (general) or
/// [-]hexdigits[.hexdigits][(p|P)[+-]digits] (hex, without "0x"), or inf, infinity, nan in any
/// case.
inline std::from_chars_result from_chars(const char* first, const char* last, double& value,
                                         std::chars_format format = std::chars_format::general) {
    const bool hex = format == std::chars_format::hex;
    if (!hex && format != std::chars_format::general) {
        return {first, std::errc::invalid_argument};
    }
    const auto isDigit = [hex](char c) {
        return (c >= '0' && c <= '9') || (hex && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'));
    };
    const char* p = first;
    const bool negative = p < last && *p == '-';
    if (negative) {
        ++p;
    }
    const char* const body = p;
    const auto startsWithWord = [&](const char* word) {
        const size_t length = std::strlen(word);
        if (static_cast<size_t>(last - p) < length) {
            return false;
        }
        for (size_t k = 0; k < length; ++k) {
            if ((p[k] | 0x20) != word[k]) {
                return false;
            }
        }
        return true;
    };
    const bool word = startsWithWord("inf") || startsWithWord("nan");
    if (word) {
        p += startsWithWord("infinity") ? 8 : 3;
    } else {
        while (p < last && isDigit(*p)) {
            ++p;
        }
        const char* const integerEnd = p;
        if (p < last && *p == '.') {
            ++p;
            while (p < last && isDigit(*p)) {
                ++p;
            }
        }
        if (p - body == 0 || (p - body == 1 && integerEnd == body)) {
            return {first, std::errc::invalid_argument};
        }
        const char exponent = hex ? 'p' : 'e';
        if (p < last && (*p | 0x20) == exponent) {
            const char* q = p + 1;
            if (q < last && (*q == '-' || *q == '+')) {
                ++q;
            }
            if (q < last && *q >= '0' && *q <= '9') {
                while (q < last && *q >= '0' && *q <= '9') {
                    ++q;
                }
                p = q;
            }
        }
    }
    // The literal, NUL-terminated for strtod (with the "0x" it wants for hexadecimal): long
    // mantissas are legal, so no fixed buffer.
    std::string literal(negative ? "-" : "");
    if (hex && !word) {
        literal += "0x";
    }
    literal.append(body, static_cast<size_t>(p - body));
    errno = 0;
    const double parsed = std::strtod(literal.c_str(), nullptr);
    // As std::from_chars: a result beyond the doubles or lost to zero is out of range and leaves
    // `value` alone; a subnormal result is a value.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0.0)) {
        return {p, std::errc::result_out_of_range};
    }
    value = parsed;
    return {p, std::errc()};
}
#endif

}  // namespace quorlith::stdcompat
