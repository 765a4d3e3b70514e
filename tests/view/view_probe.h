#pragma once
// The view with its fields open to the tests, shown on screen, and helpers to wait and read back.

#include <QImage>

#include <chrono>
#include <functional>
#include <memory>

#include "view/GraphicalLatticeModelGL.h"

namespace quorlith::testing {

class ViewProbe : public GraphicalLatticeModelGL {
public:
    using GraphicalLatticeModelGL::GraphicalLatticeModelGL;
    using LatticeModel::varImax;
    using LatticeModel::varJmax;
    using LatticeModel::varMobileHistory;
    using LatticeModel::varMobileHistoryMax;
    using LatticeModel::varSiteValues;
};

/// Bounds a wait for something that must happen; measures no speed.
constexpr std::chrono::milliseconds kPatience{20000};

/// Processes events until `condition` holds; false after kPatience.
bool waitUntil(const std::function<bool()>& condition);

/// A view shown as its own window of exactly width x height points.
std::unique_ptr<ViewProbe> shownView(int width, int height);

/// Draws the view now and returns what it drew (in pixels: one a point under Xvfb), top row first.
QImage drawnPicture(ViewProbe& view);

}  // namespace quorlith::testing
