#pragma once
// The CSV lines of a batch run: the fraction of sites that hold each pixel type.

#include <string>

namespace quorlith {
class LatticeModel;
}

namespace quorlith::batch {

/// "sweep" and the name of every pixel type in order, quoted where CSV needs it; no line feed.
std::string censusHeader(const LatticeModel& model);

/// The sweep number and, per pixel type, the fraction of sites holding it with six decimals;
/// no line feed, from the model's census of its sites.
std::string censusRow(long long sweep, const LatticeModel& model);

}  // namespace quorlith::batch
