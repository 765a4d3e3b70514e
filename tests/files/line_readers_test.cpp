// The line readers: what counts as a number at the start of a line, and what does not.

#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "files/LineReaders.h"

namespace quorlith {
namespace {

// Tables pair an input line with the result expected from the integer reader, the real reader and
// the function that returns the integer's text. Leading white space is skipped and whatever
// follows the number is ignored, so a line fails only when no number starts it or the number does
// not fit. The readers then return an empty optional, not a zero that could pass for a value.
TEST(FileReadINTFromLine, ReadsALeadingIntegerOnly) {
    const struct {
        const char* line;
        std::optional<int> value;
    } cases[] = {
        {"3", 3},
        {"-12", -12},
        {"+7", 7},
        {" \t\r\v\f42", 42},
        {"3 rules", 3},
        {"3.9", 3},
        {"0007", 7},
        {"2147483647", std::numeric_limits<int>::max()},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"- 3", std::nullopt},
        {"+", std::nullopt},
        {"x3", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileReadINTFromLine(c.line), c.value) << '"' << c.line << '"';
    }
}

// The sign stays and the white space goes. A number too long for int, which the integer reader
// refuses, still comes back digit for digit here.
TEST(LeadingIntegerText, IsTheIntegerReadAlsoWhenItDoesNotFit) {
    const struct {
        const char* line;
        const char* text;
    } cases[] = {
        {" \t-12 apples", "-12"},
        {"+7", "+7"},
        {"99999999999999999999999999", "99999999999999999999999999"},
        {"3.9", "3"},
        {"", ""},
        {"- 3", ""},
        {"x3", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(leadingIntegerText(c.line), c.text) << '"' << c.line << '"';
    }
}

TEST(FileReadDBLFromLine, ReadsALeadingFiniteReal) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    // An exponent without digits is left unread, so "2e+" gives 2, and "0x10" stops at the x and
    // gives 0. Too large a value is refused, while too small a one becomes zero.
    const struct {
        const char* line;
        std::optional<double> value;
    } cases[] = {
        {"0.5000000000", 0.5},
        {"-1.5000000000", -1.5},
        {"+.25", 0.25},
        {"5.", 5.0},
        {"\t 2.5 is the value", 2.5},
        {"1e3", 1000.0},
        {"1.5E-2x", 0.015},
        {"2e", 2.0},
        {"2e+", 2.0},
        {"7e-y", 7.0},
        {"1,5", 1.0},
        {"0x10", 0.0},
        {"4.9406564584124654e-324", tiny},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"1e-999", 0.0},
        {"0.000001e-99999999999999999999", 0.0},
        {"1e999", std::nullopt},
        {"-1e999", std::nullopt},
        {"1e99999999999999999999", std::nullopt},
        {"1.8e308", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-.", std::nullopt},
        {".e5", std::nullopt},
        {"e5", std::nullopt},
        {",5", std::nullopt},
    };
    for (const auto& c : cases) {
        // Exact equality is meant: the nearest double must come out, down to the smallest
        // denormal.
        EXPECT_EQ(fileReadDBLFromLine(c.line), c.value) << '"' << c.line << '"';
    }
}

TEST(FileReadDBLFromLine, KeepsTheSignOfZero) {
    for (const char* line : {"-0.0000000000", "-1e-999", "-0"}) {
        const auto value = fileReadDBLFromLine(line);
        ASSERT_TRUE(value.has_value()) << line;
        EXPECT_EQ(*value, 0.0);
        // -0.0 == 0.0 holds, so the comparison above cannot see a lost sign; signbit can.
        EXPECT_TRUE(std::signbit(*value)) << line;
    }
}

}  // namespace
}  // namespace quorlith
