#pragma once
// The sweep's byte copy of the lattice inside a one-site halo. Assumes sides 1..MaxLatticeSide
// and types 0..255; the halo loops need at least 2 x 2 sites (direct flips) or 3 x 3 (the general
// attempt) so that no neighbour position is the site itself. Every write goes through set(),
// which keeps each copy of a site equal to it, so that store() gives the lattice the plain
// functions would have written.

#include <cstdint>

#include "engine/f_LMlattice.h"

namespace quorlith {

/// The lattice as bytes inside a one-site halo that repeats the sites across each periodic edge,
/// so that a site's eight neighbours sit at fixed offsets from it, in three rows of a table a
/// quarter the size of the int lattice, without wrap arithmetic. A sweep that
/// uses it loads it from the lattice, keeps every copy of a site in step as it writes, and stores
/// the sites back when it ends.
class HaloLattice {
public:
    static constexpr int kStride = MaxLatticeSide + 2;

    /// Offsets of neighbours 1..8 (entries 0..7) from a site.
    static constexpr int kNeighbourOffset[8] = {
        kStride, 1, -kStride, -1, kStride + 1, -kStride + 1, kStride - 1, -kStride - 1};

    /// Takes the in-use iMax x jMax block (types 0..255) and makes its halo.
    void load(const int lattice[][MaxLatticeSide], int iMax, int jMax);
    /// Writes the sites back into the lattice.
    void store(int lattice[][MaxLatticeSide]) const;

    uint8_t* site(int i, int j) { return cells_ + (i + 1) * kStride + (j + 1); }
    const uint8_t* site(int i, int j) const { return cells_ + (i + 1) * kStride + (j + 1); }

    /// Site (i, j), at `at` = site(i, j), and its copies in the halo take `type`.
    void set(uint8_t* at, int i, int j, int type) {
        *at = static_cast<uint8_t>(type);
        if (edgeRow_[i] | edgeColumn_[j]) [[unlikely]] {
            setCopies(i, j, type);
        }
    }
    void set(int i, int j, int type) { set(site(i, j), i, j, type); }

private:
    /// The halo rows (columns) that repeat row i (column j), the row itself first.
    struct Copies {
        int count = 0;
        int at[3] = {};
    };
    /// Inline, so that the sweep loops that write the halo make no call for it.
    void setCopies(int i, int j, int type) noexcept {
        for (int a = 0; a < rowCopies_[i].count; ++a) {
            for (int b = 0; b < columnCopies_[j].count; ++b) {
                cells_[rowCopies_[i].at[a] * kStride + columnCopies_[j].at[b]] =
                    static_cast<uint8_t>(type);
            }
        }
    }

    int iMax_ = 0, jMax_ = 0;
    bool edgeRow_[MaxLatticeSide] = {}, edgeColumn_[MaxLatticeSide] = {};
    Copies rowCopies_[MaxLatticeSide], columnCopies_[MaxLatticeSide];
    uint8_t cells_[kStride * kStride] = {};
};

}  // namespace quorlith
