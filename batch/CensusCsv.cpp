/*
 * Builds the header and the rows of the CSV as text without a line end, with columns in the same
 * order: sweep, pixel types, energy, unlike pairs.
 */
#include "batch/CensusCsv.h"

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
    // Held until the line is complete, so that the number of types and their names are read under
    // one lock.
    const LatticeModel::UiLock hold(model);
    std::string line = "sweep";
    for (int t = 0; t < model.getNumPixelTypes(); ++t) {
        line += ',';
        line += csvField(model.getPixelName(t));
    }
    return line + ",energy,unlike";
}

std::string censusRow(long long sweep, const LatticeModel& model) {
    const Observables observed = model.takeObservables();
    std::string line = std::to_string(sweep);
    const auto append = [&line](double value) {
        // The longest finite double has 309 digits before the point; with sign, point and six
        // decimals that makes 317 characters. to_chars ignores the locale, so the decimal sign
        // cannot become a comma.
        char buffer[340];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6).ptr;
        line += ',';
        line.append(buffer, end);
    };
    for (int t = 0; t < observed.census.numTypes; ++t) {
        append(observed.census.fraction(t));
    }
    append(observed.energy);
    append(observed.unlike);
    return line;
}

}  // namespace quorlith::batch
