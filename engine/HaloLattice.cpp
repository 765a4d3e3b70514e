/*
 * Copies the lattice into bytes with a halo and back; load() also records where each row and
 * column is repeated, so that later writes through set() can reach every copy.
 */
#include "engine/HaloLattice.h"

#include "engine/ByteRows.h"

namespace quorlith {

void HaloLattice::load(const int lattice[][MaxLatticeSide], int iMax, int jMax) {
    iMax_ = iMax;
    jMax_ = jMax;
    // Halo row 0 repeats row iMax - 1 and halo row iMax + 1 repeats row 0; so for columns.
    const auto copiesOf = [](int x, int size, Copies& copies, bool& edge) {
        copies = Copies{};
        copies.at[copies.count++] = x + 1;
        if (x == size - 1) {
            copies.at[copies.count++] = 0;
        }
        // Not an else: with size 1, x = 0 is both last and first and takes all three entries, 1, 0
        // and 2.
        if (x == 0) {
            copies.at[copies.count++] = size + 1;
        }
        edge = copies.count > 1;
    };
    for (int i = 0; i < iMax; ++i) {
        copiesOf(i, iMax, rowCopies_[i], edgeRow_[i]);
    }
    for (int j = 0; j < jMax; ++j) {
        copiesOf(j, jMax, columnCopies_[j], edgeColumn_[j]);
    }
    // Running from -1 to iMax also fills the halo rows, whose end cells are the corners that
    // diagonal neighbours read.
    for (int i = -1; i <= iMax; ++i) {
        const int* row = lattice[fn_pbc(i, iMax)];
        uint8_t* cells = cells_ + (i + 1) * kStride;
        cells[0] = static_cast<uint8_t>(row[jMax - 1]);
        narrowRow(row, cells + 1, jMax);
        cells[jMax + 1] = static_cast<uint8_t>(row[0]);
    }
}

void HaloLattice::store(int lattice[][MaxLatticeSide]) const {
    // The sides come from the last load(); before one they are 0 and nothing is written.
    for (int i = 0; i < iMax_; ++i) {
        widenRow(site(i, 0), lattice[i], jMax_);
    }
}

}  // namespace quorlith
