#pragma once
// A whole system as the values of a system file, checked against the model's limits and not yet
// applied to a model.

#include <string>
#include <vector>

namespace quorlith {

/// One pixel-type block, in file order.
struct PixelTypeRecord {
    std::string name;
    int immobile = 0;
    int masqueradeAs = -1;
    double red = 0.0, green = 0.0, blue = 0.0;  ///< colour components, 0..1 by convention
    double persistence = 0.0;
    double alpha = 1.0;
    double field = 0.0;
};

/// One rule block, in file order.
struct RuleRecord {
    std::string name;
    int disabled = 0;
    int ignoreEnergy = 0;
    int type = 0;
    int endA = -1;  ///< -1: any pixel type
    int endB = -1;
    double parameter = 0.0;
    int facNum = 0;
    int facPixel = 0;
};

/// The system of one file: sizes, sites (i outer, j inner), pixel types and rules.
struct SystemRecord {
    int iMax = 0;
    int jMax = 0;
    int numTypes = 0;
    std::vector<int> sites;  ///< site (i, j) at i * jMax + j
    std::vector<PixelTypeRecord> pixelTypes;
    std::vector<RuleRecord> rules;
};

}  // namespace quorlith
