#pragma once
// The CSV lines of a batch run: the fraction of sites that hold each pixel type, the mean energy
// per site and the fraction of unlike neighbour pairs.

#include <string>

namespace quorlith {
class LatticeModel;
}

namespace quorlith::batch {

/// "sweep", the name of every pixel type in order, quoted where CSV needs it, then "energy" and
/// "unlike"; no line feed.
std::string censusHeader(const LatticeModel& model);

/// The sweep number, per pixel type the fraction of sites holding it, the mean energy per site
/// and the unlike-pair fraction, each with six decimals; no line feed. One pass over the lattice
/// (LatticeModel::takeObservables).
std::string censusRow(long long sweep, const LatticeModel& model);

}  // namespace quorlith::batch
