#pragma once
// Where the lattice view stands in its window: the one definition, which the view reads to place
// itself and the window reads to size itself and its panels around it.

namespace quorlith {

/// The view's frame in its window, in points from the window's edges. The top margin counts from
/// the top of the window's frame, title bar included: inside the window the view stands the top
/// margin minus the title bar's height from the top (29 under Xvfb, which has none).
constexpr int ViewLeftMargin = 11;
constexpr int ViewRightMargin = 545;
constexpr int ViewBottomMargin = 205;
constexpr int ViewTopMargin = 29;

}  // namespace quorlith
