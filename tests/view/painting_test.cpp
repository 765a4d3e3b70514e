// Painting with real mouse events on the shown view: which sites a click or a drag paints, what
// the next frame shows there, and how a stroke meets a running simulation.

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include <climits>
#include <cmath>
#include <ostream>
#include <set>
#include <utility>

#include "tests/view/view_probe.h"

namespace quorlith::testing {
namespace {

using Site = std::pair<int, int>;

constexpr int kBrush = 2;

/// Every site type 0 with only type 0's history, so that painted sites stand out.
void clearLattice(ViewProbe& view) {
    const LatticeModel::UiLock hold(view);
    for (int i = 0; i < view.varImax; ++i) {
        for (int j = 0; j < view.varJmax; ++j) {
            view.varSiteValues[i][j] = 0;
            view.varMobileHistory[0][i][j] = 1.0;
            for (int t = 1; t < MaxPixelTypes; ++t) {
                view.varMobileHistory[t][i][j] = 0.0;
            }
        }
    }
}

std::set<Site> paintedSites(ViewProbe& view) {
    const LatticeModel::UiLock hold(view);
    std::set<Site> painted;
    for (int i = 0; i < view.varImax; ++i) {
        for (int j = 0; j < view.varJmax; ++j) {
            if (view.varSiteValues[i][j] == kBrush) {
                painted.insert({i, j});
            }
        }
    }
    return painted;
}

/// Three types (white, blue, and the red brush) on a lattice shown in a view of its own. Only
/// types 0 and 1 have a rule, so the run loop never repaints a brushed site.
std::unique_ptr<ViewProbe> paintableView(int width, int height, int iMax, int jMax) {
    auto view = shownView(width, height);
    if (!view) {
        return nullptr;
    }
    view->initializeLatticeModel(3, iMax, jMax);
    view->setPixelColor(0, 1.0, 1.0, 1.0);
    view->setPixelColor(1, 0.0, 0.0, 1.0);
    view->setPixelColor(kBrush, 1.0, 0.0, 0.0);
    for (int t = 0; t < 3; ++t) {
        view->setPixelAlpha(t, 1.0);
    }
    view->makeNewRule("flip", RuleReversibleFlip, 0, 1);
    view->setRuleParam(0, 1.0);
    view->setSimulationSpeed(INT_MAX);
    view->setPaintbrushColor(kBrush);
    clearLattice(*view);
    drawnPicture(*view);  // a first draw gives painting its geometry
    return view;
}

// A 200 x 140 view of a 10 x 4 lattice: cells of 20 points (a 2-point grid), 7 rows of cells, so
// rows 4 to 6 from the bottom repeat lattice rows 0 to 2. Qt's y runs down from the top.
constexpr int kWidth = 200;
constexpr int kHeight = 140;

struct ClickCase {
    const char* name;
    QPoint press;
    QPoint dragTo;          // equal to press for a click
    Site painted;           // at dragTo
    std::set<Site> passed;  // the sites between press and dragTo
};

void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.name;
}

class PaintPointTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(PaintPointTest, PaintsTheSiteDrawnUnderThePointer) {
    const ClickCase& c = GetParam();
    auto view = paintableView(kWidth, kHeight, 10, 4);
    ASSERT_NE(view, nullptr);
    const Site pressed{(c.press.x()) / 20, ((kHeight - 1 - c.press.y()) / 20) % 4};

    QTest::mousePress(view.get(), Qt::LeftButton, {}, c.press);
    if (c.dragTo != c.press) {
        QTest::mouseMove(view.get(), c.dragTo);
    }
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, c.dragTo);

    std::set<Site> want = c.passed;
    want.insert({pressed, c.painted});
    EXPECT_EQ(paintedSites(*view), want);
    EXPECT_EQ(view->getMobileHistory(kBrush, c.painted.first, c.painted.second),
              view->getMobileHistoryMax(kBrush));
    EXPECT_EQ(view->getMobileHistory(0, c.painted.first, c.painted.second), 0.0);
    EXPECT_EQ(view->getPainting(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Points, PaintPointTest,
    ::testing::Values(
        ClickCase{"middle of a cell", {50, 50}, {50, 50}, {2, 0}, {}},
        ClickCase{"bottom-left pixel", {0, 139}, {0, 139}, {0, 0}, {}},
        ClickCase{"last pixel of a cell", {39, 60}, {39, 60}, {1, 3}, {}},
        ClickCase{"first pixel of the next cell", {40, 59}, {40, 59}, {2, 0}, {}},
        ClickCase{"a repeated row", {130, 30}, {130, 30}, {6, 1}, {}},
        ClickCase{"top-right pixel, in the repeated rows", {199, 0}, {199, 0}, {9, 2}, {}},
        ClickCase{"dragged beyond the right edge",
                  {50, 70},
                  {260, 70},
                  {9, 3},
                  {{3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}}},
        ClickCase{"dragged beyond the left edge", {50, 70}, {-40, 70}, {0, 3}, {{1, 3}}},
        // Up through the repeated rows: view rows 4 and 5 show lattice rows 0, 1.
        ClickCase{"dragged beyond the top edge", {70, 70}, {70, -40}, {3, 2}, {{3, 0}, {3, 1}}},
        ClickCase{
            "dragged beyond the bottom edge", {70, 70}, {70, 200}, {3, 0}, {{3, 1}, {3, 2}}}));

TEST(PaintStrokeTest, AFastDragPaintsEverySiteOnTheLineBetweenItsEvents) {
    // Cells of 10 points in a 240 x 40 view: three events, 20 columns apart and then a diagonal.
    auto view = paintableView(240, 40, 24, 4);
    ASSERT_NE(view, nullptr);
    const auto cellCentre = [](int i, int j) { return QPoint(10 * i + 5, 40 - 1 - (10 * j + 5)); };
    QTest::mousePress(view.get(), Qt::LeftButton, {}, cellCentre(0, 0));
    QTest::mouseMove(view.get(), cellCentre(20, 0));
    QTest::mouseMove(view.get(), cellCentre(23, 3));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, cellCentre(23, 3));

    std::set<Site> want{{21, 1}, {22, 2}, {23, 3}};
    for (int i = 0; i <= 20; ++i) {
        want.insert({i, 0});
    }
    EXPECT_EQ(paintedSites(*view), want);
}

TEST(PaintStrokeTest, ADragPaintsEverySiteItCrossesAndNoOther) {
    auto view = paintableView(kWidth, kHeight, 10, 4);
    ASSERT_NE(view, nullptr);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, {30, 130});
    for (int x : {35, 50, 70, 75, 90}) {
        QTest::mouseMove(view.get(), {x, 130});
    }
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, {90, 130});
    EXPECT_EQ(paintedSites(*view), (std::set<Site>{{1, 0}, {2, 0}, {3, 0}, {4, 0}}));

    // Moving without the button paints nothing; nor does another button.
    QTest::mouseMove(view.get(), {150, 130});
    QTest::mouseClick(view.get(), Qt::RightButton, {}, {170, 130});
    EXPECT_EQ(paintedSites(*view).size(), 4U);
}

/// A left click on device pixel (x, y) of the view, as the display reports it: at the pixel's
/// corner, in points (fractional on a display of several pixels a point).
void clickPixel(QWidget& view, int x, int y) {
    const double ratio = view.devicePixelRatioF();
    const QPointF at(x / ratio, y / ratio);
    const QPointF global = view.mapToGlobal(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    }
}

TEST(PaintStrokeTest, EveryPixelAcrossFractionalCellsPaintsTheCellDrawnThere) {
    // 157 / 23 points a cell, with their 1-point overlap: the pixel clicked shows the brush next.
    auto view = paintableView(157, 40, 23, 4);
    ASSERT_NE(view, nullptr);
    const int row = static_cast<int>(20 * view->devicePixelRatioF());
    const int pixels = static_cast<int>(std::lround(157 * view->devicePixelRatioF()));
    for (int x = 0; x < pixels; ++x) {
        clearLattice(*view);
        clickPixel(*view, x, row);
        ASSERT_EQ(paintedSites(*view).size(), 1U) << "pixel " << x;
        const QColor shown = drawnPicture(*view).pixelColor(x, row);
        ASSERT_EQ(shown, QColor(255, 0, 0)) << "pixel " << x;
    }
}

// ---- Strokes while the simulation runs ----

class RunningStrokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_ = paintableView(kWidth, kHeight, 10, 4);
        ASSERT_NE(view_, nullptr);
    }
    void run() {
        view_->runLatticeModel();
        ASSERT_TRUE(processEventsUntil([&] { return view_->activeRunLoops() == 1; }));
    }
    /// Waits for the run loop to make a few more sweeps.
    bool sweepsGoOn() {
        const int64_t before = view_->getSweepCount();
        return processEventsUntil([&] { return view_->getSweepCount() >= before + 3; });
    }
    std::unique_ptr<ViewProbe> view_;
};

TEST_F(RunningStrokeTest, WithPauseWhilePaintTheStrokePausesAndTheRunResumesAfterIt) {
    view_->setPauseWhilePaint(1);
    run();
    QTest::mousePress(view_.get(), Qt::LeftButton, {}, {30, 130});
    EXPECT_EQ(view_->getState(), ModelStatePaintPause);
    ASSERT_TRUE(processEventsUntil([&] { return view_->activeRunLoops() == 0; }));
    const int64_t paused = view_->getSweepCount();
    QTest::mouseMove(view_.get(), {50, 130});
    QTest::qWait(50);
    EXPECT_EQ(view_->getSweepCount(), paused);
    QTest::mouseRelease(view_.get(), Qt::LeftButton, {}, {50, 130});

    EXPECT_EQ(view_->getState(), ModelStateRunning);
    EXPECT_TRUE(sweepsGoOn());
    EXPECT_EQ(paintedSites(*view_), (std::set<Site>{{1, 0}, {2, 0}}));
    EXPECT_LE(view_->peakConcurrentRunLoops(), 1);
    view_->stopLatticeModel();
}

TEST_F(RunningStrokeTest, WithoutPauseWhilePaintTheSimulationGoesOnDuringTheStroke) {
    run();
    QTest::mousePress(view_.get(), Qt::LeftButton, {}, {30, 130});
    EXPECT_EQ(view_->getState(), ModelStateRunning);
    EXPECT_TRUE(sweepsGoOn());
    QTest::mouseMove(view_.get(), {50, 130});
    EXPECT_TRUE(sweepsGoOn());
    QTest::mouseRelease(view_.get(), Qt::LeftButton, {}, {50, 130});
    EXPECT_EQ(view_->getState(), ModelStateRunning);
    EXPECT_EQ(view_->activeRunLoops(), 1);
    EXPECT_EQ(paintedSites(*view_), (std::set<Site>{{1, 0}, {2, 0}}));
    view_->stopLatticeModel();
}

TEST_F(RunningStrokeTest, WithPauseWhilePaintAStoppedModelStaysStopped) {
    view_->setPauseWhilePaint(1);
    const int64_t before = view_->getSweepCount();
    QTest::mouseClick(view_.get(), Qt::LeftButton, {}, {30, 130});
    EXPECT_EQ(view_->getState(), ModelStateReady);
    QTest::qWait(50);
    EXPECT_EQ(view_->activeRunLoops(), 0);
    EXPECT_EQ(view_->getSweepCount(), before);
    EXPECT_EQ(paintedSites(*view_), (std::set<Site>{{1, 0}}));
}

}  // namespace
}  // namespace quorlith::testing
