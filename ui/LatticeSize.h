#pragma once
// The lattice size the setup controls make: square cells, the lattice as wide as the view, and a
// resolution slider that counts sites across a view of the reference width.

namespace quorlith {

/// View width, in points, across which the resolution slider's value gives the number of sites.
constexpr double ReferenceViewWidth = 502.0;
/// Largest side of a lattice made from the controls (the model's arrays hold MaxLatticeSide, 256).
constexpr int LargestLatticeSide = 254;

struct LatticeSize {
    int iMax = 0;  ///< sites along the view's width
    int jMax = 0;  ///< sites along the view's height
};

/// The lattice for a view of width x height points at `resolution` (at least 1): cell side
/// ReferenceViewWidth / resolution, sides truncated, and a side that reaches LargestLatticeSide set
/// to it with the other scaled to keep the view's proportions. A side may come out 0 for a view
/// smaller than one cell.
LatticeSize latticeSizeForView(double width, double height, int resolution);

}  // namespace quorlith
