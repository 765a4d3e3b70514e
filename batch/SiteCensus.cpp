/*
 * Turns the lattice into CSV text: a header naming the pixel types and, for a given sweep, a row
 * with each type's share of the sites. Both walk the types in index order, which keeps values
 * under their names. Each holds the model's lock until it returns, and the caller adds the line
 * end.
 */
#include "SiteCensus.h"

#include <charconv>

#include "model/LatticeModel.h"

namespace quorlith::batch {
namespace {

// RFC 4180: a field holding a comma, a quote or a line break is quoted, its quotes doubled.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

}  // namespace

std::string censusHeader(const LatticeModel& model) {
    const LatticeModel::UiLock hold(model);
    std::string line = "sweep";
    for (int t = 0; t < model.getNumPixelTypes(); ++t) {
        line += ',';
        line += csvField(model.getPixelName(t));
    }
    return line;
}

std::string censusRow(long long sweep, const LatticeModel& model) {
    const LatticeModel::UiLock hold(model);
    long long counts[MaxPixelTypes] = {};
    const int iMax = model.getIMax();
    const int jMax = model.getJMax();
    for (int i = 0; i < iMax; ++i) {
        for (int j = 0; j < jMax; ++j) {
            // The site value is used as an index unchecked, so it must lie in 0 to MaxPixelTypes -
            // 1.
            ++counts[model.getSiteValue(i, j)];
        }
    }
    std::string line = std::to_string(sweep);
    const double sites = static_cast<double>(iMax) * jMax;
    for (int t = 0; t < model.getNumPixelTypes(); ++t) {
        char buffer[32];
        // to_chars ignores the locale, so no decimal comma can split the field; a share of at most
        // 1 takes 8 characters, as in "0.250000".
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, counts[t] / sites,
                                       std::chars_format::fixed, 6)
                             .ptr;
        line += ',';
        line.append(buffer, end);
    }
    return line;
}

}  // namespace quorlith::batch
