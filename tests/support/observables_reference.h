#pragma once
// The energy and the unlike-pair density computed the slow, obvious way, site by site with the
// engine's own site energy and every neighbour seen from both ends, to check the measurements.

#include "model/LatticeModel.h"

namespace quorlith::testing {

struct ReferenceObservables {
    double energy = 0.0;  ///< mean of fSiteNNEnergyLM + field over the sites
    double unlike = 0.0;  ///< unlike (site, neighbour) entries over 8 x sites
};

/// Reads the model through its getters only.
ReferenceObservables referenceObservables(const LatticeModel& model);

}  // namespace quorlith::testing
