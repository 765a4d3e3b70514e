// Paint strokes and the full-screen keys: where a pointer lands on the lattice, what a stroke
// writes, and how a stroke's pause and the keys drive the run loop.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "tests/core/model_probe.h"
#include "tests/support/heap_model.h"
#include "tests/support/sample_systems.h"
#include "tests/support/wait_until.h"

namespace quorlith::testing {
namespace {

// A 10 x 4 lattice of three types drawn 100 wide and 100 high: cells of 10, the lattice shown
// two and a half times upward.
std::unique_ptr<ModelProbe> drawnLattice() {
    auto m = heapModel<ModelProbe>();
    m->initializeLatticeModel(3, 10, 4);
    m->setDrawGeometry(100.0, 100.0);
    m->setPaintbrushColor(2);
    return m;
}

struct PointCase {
    const char* name;
    double x, y;
    int i, j;
};

void PrintTo(const PointCase& c, std::ostream* out) {
    *out << c.name << " (" << c.x << ", " << c.y << ")";
}

class StrokePointTest : public ::testing::TestWithParam<PointCase> {};

TEST_P(StrokePointTest, AClickPaintsTheSiteDrawnUnderThePointer) {
    const PointCase& c = GetParam();
    auto m = drawnLattice();
    m->setSiteValue(c.i, c.j, 0);
    m->varMobileHistory[0][c.i][c.j] = 0.5;
    m->varMobileHistory[1][c.i][c.j] = 0.25;
    m->varMobileHistoryMax[2] = 3.5;
    const int before = m->redraws();

    m->beginPaintStroke(c.x, c.y);

    EXPECT_EQ(m->getSiteValue(c.i, c.j), 2);
    EXPECT_EQ(m->varMobileHistory[2][c.i][c.j], 3.5);
    EXPECT_EQ(m->varMobileHistory[0][c.i][c.j], 0.0);
    EXPECT_EQ(m->varMobileHistory[1][c.i][c.j], 0.0);
    EXPECT_EQ(m->redraws(), before + 1);
    EXPECT_EQ(m->getPainting(), 1);
    m->endPaintStroke();
    EXPECT_EQ(m->getPainting(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Points, StrokePointTest,
    ::testing::Values(PointCase{"Inside", 35.0, 25.0, 3, 2},
                      PointCase{"OnACellCorner", 30.0, 30.0, 3, 3},
                      PointCase{"BeyondTheRightEdge", 140.0, 5.0, 9, 0},
                      PointCase{"OnTheRightEdge", 100.0, 5.0, 9, 0},
                      PointCase{"LeftOfTheView", -35.0, 5.0, 0, 0},
                      PointCase{"JustBelowTheView", 5.0, -0.5, 0, 0},
                      PointCase{"FarBelowTheView", 5.0, -1e300, 0, 0},
                      // Cell row 5 from the bottom shows j = 5 - 4; row 9, the topmost, j = 1.
                      PointCase{"InTheRepeatedRows", 15.0, 55.0, 1, 1},
                      PointCase{"BeyondTheTopEdge", 15.0, 400.0, 1, 1}),
    [](const ::testing::TestParamInfo<PointCase>& info) { return info.param.name; });

TEST(PaintStrokeTest, ADragPaintsEachSiteItEntersOnceAndARevisitedSiteAgain) {
    auto m = drawnLattice();
    m->setSiteValue(2, 0, 0);
    const int before = m->redraws();
    const int64_t paintedBefore = m->getPaintedSiteCount();
    m->beginPaintStroke(1.0, 1.0);
    m->continuePaintStroke(9.0, 9.0);   // same site
    m->continuePaintStroke(11.0, 1.0);  // site (1, 0)
    m->setSiteValue(0, 0, 1);           // the model changes the first site meanwhile
    m->continuePaintStroke(2.0, 2.0);   // back to (0, 0): painted again
    m->endPaintStroke();
    m->continuePaintStroke(21.0, 1.0);  // after the stroke: nothing
    EXPECT_EQ(m->redraws(), before + 3);
    EXPECT_EQ(m->getPaintedSiteCount(), paintedBefore + 3) << "each site painted counts";
    EXPECT_EQ(m->getSiteValue(0, 0), 2);
    EXPECT_EQ(m->getSiteValue(1, 0), 2);
    EXPECT_EQ(m->getSiteValue(2, 0), 0);
}

struct FastStrokeCase {
    const char* name;
    std::vector<std::pair<double, double>> points;  // the press, then the drags
    std::set<std::pair<int, int>> painted;
};

void PrintTo(const FastStrokeCase& c, std::ostream* out) {
    *out << c.name;
}

class FastStrokeTest : public ::testing::TestWithParam<FastStrokeCase> {};

// Pointer events several cells apart paint every site on the line between them, wrapped as the
// drawing repeats the lattice, with one redraw per event.
TEST_P(FastStrokeTest, PaintsTheSitesBetweenSuccessivePoints) {
    const FastStrokeCase& c = GetParam();
    auto m = drawnLattice();
    for (int i = 0; i < m->getIMax(); ++i) {
        for (int j = 0; j < m->getJMax(); ++j) {
            m->setSiteValue(i, j, 0);
        }
    }
    const int before = m->redraws();
    m->beginPaintStroke(c.points.front().first, c.points.front().second);
    for (size_t k = 1; k < c.points.size(); ++k) {
        m->continuePaintStroke(c.points[k].first, c.points[k].second);
    }
    m->endPaintStroke();

    std::set<std::pair<int, int>> painted;
    for (int i = 0; i < m->getIMax(); ++i) {
        for (int j = 0; j < m->getJMax(); ++j) {
            if (m->getSiteValue(i, j) == 2) {
                painted.insert({i, j});
            }
        }
    }
    EXPECT_EQ(painted, c.painted);
    EXPECT_EQ(m->redraws(), before + static_cast<int>(c.points.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Segments, FastStrokeTest,
    ::testing::Values(
        FastStrokeCase{
            "AcrossARow",
            {{5.0, 5.0}, {45.0, 5.0}, {95.0, 5.0}},
            {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}},
        FastStrokeCase{"Diagonal", {{5.0, 5.0}, {35.0, 35.0}}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        // Rows 3 to 6 from the bottom show lattice rows 3, 0, 1, 2.
        FastStrokeCase{"UpIntoTheRepeatedRows",
                       {{25.0, 35.0}, {25.0, 65.0}},
                       {{2, 3}, {2, 0}, {2, 1}, {2, 2}}},
        // Clamped at the right edge to column 9; from left of the view, from column 0.
        FastStrokeCase{
            "BeyondTheEdges",
            {{-50.0, 15.0}, {35.0, 15.0}, {500.0, 15.0}},
            {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}}),
    [](const ::testing::TestParamInfo<FastStrokeCase>& info) { return info.param.name; });

TEST(PaintStrokeTest, NothingHappensWithoutALatticeOrBeforeTheFirstDraw) {
    auto empty = heapModel<ModelProbe>();
    empty->setDrawGeometry(100.0, 100.0);
    empty->beginPaintStroke(5.0, 5.0);
    EXPECT_EQ(empty->getPainting(), 0);
    EXPECT_EQ(empty->redraws(), 0);

    auto undrawn = heapModel<ModelProbe>();
    undrawn->initializeLatticeModel(2, 4, 4);
    undrawn->setPaintbrushColor(1);
    const int before = undrawn->redraws();
    undrawn->beginPaintStroke(5.0, 5.0);  // no geometry yet: no site can be named
    EXPECT_EQ(undrawn->redraws(), before);
}

TEST(PaintStrokeTest, PauseWhilePaintLeavesAReadyModelReadyWithNoLoop) {
    auto m = drawnLattice();
    m->setPauseWhilePaint(1);
    m->beginPaintStroke(5.0, 5.0);
    EXPECT_EQ(m->getState(), ModelStatePaintPause);
    m->endPaintStroke();
    EXPECT_EQ(m->getState(), ModelStateReady);
    EXPECT_EQ(m->peakConcurrentRunLoops(), 0);
}

// An Ising system drawn with cells of 10, running at full speed with pause-while-paint on.
std::unique_ptr<ModelProbe> runningWithPauseWhilePaint() {
    auto m = heapModel<ModelProbe>(samples::buildIsing, 32);
    m->setDrawGeometry(320.0, 320.0);
    m->setSimulationSpeed(INT_MAX);
    m->setPauseWhilePaint(1);
    m->runLatticeModel();
    return m;
}

// With the pause on, the loop ends at mouse-down and a new one runs from mouse-up; with it off,
// the loop runs on through the stroke.
TEST(PaintStrokeTest, PauseWhilePaintEndsTheLoopForTheStrokeAndRestartsIt) {
    auto m = runningWithPauseWhilePaint();
    ASSERT_TRUE(waitUntil([&] { return m->redraws() > 3; }));

    m->beginPaintStroke(5.0, 5.0);
    EXPECT_EQ(m->getState(), ModelStatePaintPause);
    ASSERT_TRUE(waitUntil([&] { return m->activeRunLoops() == 0; }));
    const int paused = m->redraws();
    m->continuePaintStroke(15.0, 5.0);
    EXPECT_EQ(m->redraws(), paused + 1);  // the paint's own redraw, no sweep
    EXPECT_EQ(m->getState(), ModelStatePaintPause);

    m->endPaintStroke();
    EXPECT_EQ(m->getState(), ModelStateRunning);
    ASSERT_TRUE(waitUntil([&] { return m->redraws() > paused + 5; }));
    EXPECT_EQ(m->peakConcurrentRunLoops(), 1);

    m->setPauseWhilePaint(0);
    m->beginPaintStroke(25.0, 5.0);
    EXPECT_EQ(m->getState(), ModelStateRunning);
    const int during = m->redraws();
    ASSERT_TRUE(waitUntil([&] { return m->redraws() > during + 5; }));
    m->endPaintStroke();
    EXPECT_EQ(m->getState(), ModelStateRunning);
    m->stopLatticeModel();
}

TEST(PaintStrokeTest, ASecondPressDuringAStrokeStillResumesTheRunAtItsEnd) {
    // Two mouse buttons: press, press, release, release. The first release ends the stroke.
    auto m = runningWithPauseWhilePaint();
    m->beginPaintStroke(5.0, 5.0);
    m->beginPaintStroke(15.0, 5.0);
    EXPECT_EQ(m->getState(), ModelStatePaintPause);
    m->endPaintStroke();
    EXPECT_EQ(m->getState(), ModelStateRunning) << "the state from before the stroke";
    m->endPaintStroke();
    EXPECT_EQ(m->getState(), ModelStateRunning);
    const int resumed = m->redraws();
    EXPECT_TRUE(waitUntil([&] { return m->redraws() > resumed + 3; }));
    EXPECT_EQ(m->peakConcurrentRunLoops(), 1);
}

TEST(FullScreenKeysTest, KeysActOnlyInFullScreen) {
    auto m = heapModel<ModelProbe>(samples::buildIsing, 16);
    m->setSimulationSpeed(INT_MAX);

    m->spaceKeyPressed();
    EXPECT_EQ(m->getState(), ModelStateReady);
    EXPECT_FALSE(m->escapeKeyPressed());
    EXPECT_EQ(m->peakConcurrentRunLoops(), 0);

    m->setFullScreen(1);
    m->spaceKeyPressed();
    EXPECT_EQ(m->getState(), ModelStateRunning);
    ASSERT_TRUE(waitUntil([&] { return m->activeRunLoops() == 1; }));
    m->spaceKeyPressed();
    EXPECT_EQ(m->getState(), ModelStateReady);
    ASSERT_TRUE(waitUntil([&] { return m->activeRunLoops() == 0; }));

    m->spaceKeyPressed();
    EXPECT_EQ(m->getState(), ModelStateRunning);
    EXPECT_TRUE(m->escapeKeyPressed());
    EXPECT_EQ(m->getState(), ModelStateReady);
    EXPECT_EQ(m->getFullScreen(), 0);
    ASSERT_TRUE(waitUntil([&] { return m->activeRunLoops() == 0; }));

    m->spaceKeyPressed();  // out of full screen again: ignored
    EXPECT_EQ(m->getState(), ModelStateReady);
    EXPECT_EQ(m->peakConcurrentRunLoops(), 1);
}

}  // namespace
}  // namespace quorlith::testing
