#pragma once
// The cells of a straight segment between two cells of a grid, for paint strokes: a pointer that
// moves fast reports positions several cells apart, and the stroke paints the cells between them.

#include <cstdlib>

namespace quorlith {

/// A cell of an unbounded integer grid: column i, row j.
struct GridCell {
    int i = 0;
    int j = 0;
    friend bool operator==(const GridCell&, const GridCell&) = default;
};

/// Calls visit(i, j) for each cell of the 8-connected digital line from `from` to `to`, both ends
/// included, in order from `from` (Bresenham's integer error term: each cell is the one nearest
/// the exact segment in its column or row). Allocates nothing. Any thread.
template <class Visit>
void forEachCellOnLine(GridCell from, GridCell to, Visit&& visit) {
    const int di = std::abs(to.i - from.i);
    const int dj = -std::abs(to.j - from.j);
    const int stepI = from.i < to.i ? 1 : -1;
    const int stepJ = from.j < to.j ? 1 : -1;
    int error = di + dj;
    GridCell cell = from;
    for (;;) {
        visit(cell.i, cell.j);
        if (cell == to) {
            return;
        }
        const int twice = 2 * error;
        if (twice >= dj) {
            error += dj;
            cell.i += stepI;
        }
        if (twice <= di) {
            error += di;
            cell.j += stepJ;
        }
    }
}

}  // namespace quorlith
