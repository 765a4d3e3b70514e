// What the view draws, read back from its framebuffer and compared with the picture drawn the
// literal way (one rectangle per type and cell), and a few of its features checked directly.

#include <gtest/gtest.h>

#include <QColor>

#include <QCoreApplication>

#include <climits>
#include <cmath>
#include <ostream>
#include <random>

#include "tests/picture/rectangle_reference.h"
#include "tests/view/view_probe.h"

namespace quorlith::testing {
namespace {

/// Allowed difference per colour channel, out of 255: the view rounds once, the literal drawing
/// not at all, and a GL colour is rounded to single precision on its way.
constexpr int kTolerance = 2;

ReferenceInput referenceInput(const ViewProbe& view, const double (*color)[3],
                              const double* opacity) {
    ReferenceInput in;
    in.state = view.getState();
    in.iMax = view.getIMax();
    in.jMax = view.getJMax();
    in.numTypes = view.getNumPixelTypes();
    in.color = color;
    in.opacity = opacity;
    in.history = view.varMobileHistory;
    in.historyMax = view.varMobileHistoryMax;
    return in;
}

::testing::AssertionResult matchesReference(const QImage& drawn, const ReferencePicture& want) {
    return matchesReference(
        want, drawn.width(), drawn.height(),
        [&](int x, int yFromBottom) {
            const QColor got = drawn.pixelColor(x, drawn.height() - 1 - yFromBottom);
            return std::array<int, 3>{got.red(), got.green(), got.blue()};
        },
        kTolerance);
}

struct PictureCase {
    const char* name;
    int types, iMax, jMax;
    int width, height;
    bool translucent;  // random histories and opacities, else each site its own type, opaque
};

void PrintTo(const PictureCase& c, std::ostream* out) {
    *out << c.name << " (" << c.iMax << "x" << c.jMax << " in " << c.width << "x" << c.height
         << ")";
}

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, DrawsTheRectanglesOfEveryTypeAndCell) {
    const PictureCase& c = GetParam();
    auto view = shownView(c.width, c.height);
    ASSERT_NE(view, nullptr);
    view->initializeLatticeModel(c.types, c.iMax, c.jMax);

    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double color[MaxPixelTypes][3] = {};
    double opacity[MaxPixelTypes] = {};
    for (int t = 0; t < c.types; ++t) {
        for (double& channel : color[t]) {
            channel = unit(random);
        }
        opacity[t] = c.translucent ? 0.3 + 0.7 * unit(random) : 1.0;
        view->setPixelColor(t, color[t][0], color[t][1], color[t][2]);
        view->setPixelAlpha(t, opacity[t]);
        if (c.translucent) {
            view->varMobileHistoryMax[t] = 1.0 + 2.0 * unit(random);
            for (int i = 0; i < c.iMax; ++i) {
                for (int j = 0; j < c.jMax; ++j) {
                    const double u = unit(random);
                    view->varMobileHistory[t][i][j] =
                        u < 0.3 ? 0.0 : u * view->varMobileHistoryMax[t];
                }
            }
        }
    }
    const QImage drawn = drawnPicture(*view);
    // On a display with 2 or 3 pixels a point, the same rectangles at that scale.
    const ReferencePicture want = drawRectangles(referenceInput(*view, color, opacity), c.width,
                                                 c.height, view->devicePixelRatio());
    EXPECT_TRUE(matchesReference(drawn, want));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureTest,
    ::testing::Values(PictureCase{"grid above 8 points", 3, 20, 12, 170, 110, true},
                      PictureCase{"overlap at exactly 8 points", 3, 20, 12, 160, 100, true},
                      PictureCase{"opaque at exactly 8 points", 2, 20, 12, 160, 100, false},
                      PictureCase{"repeated upward", 2, 16, 5, 96, 100, true},
                      PictureCase{"grid repeated upward", 2, 8, 3, 100, 120, true},
                      PictureCase{"fractional cells", 3, 23, 9, 157, 90, true},
                      PictureCase{"fractional grid cells", 2, 11, 7, 107, 80, true},
                      PictureCase{"ten types", 10, 12, 10, 90, 80, true},
                      PictureCase{"one type", 1, 30, 20, 120, 80, true},
                      PictureCase{"lower than the lattice", 2, 10, 40, 100, 50, true},
                      PictureCase{"cells narrower than a point", 3, 254, 60, 200, 80, true}));

TEST(PictureStateTest, NoLatticeDrawsBlackWhateverTheArraysHold) {
    auto view = shownView(120, 80);
    ASSERT_NE(view, nullptr);
    view->varImax = 12;
    view->varJmax = 8;
    view->varMobileHistoryMax[0] = 1.0;
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 8; ++j) {
            view->varMobileHistory[0][i][j] = 1.0;
        }
    }
    view->setPixelColor(0, 1.0, 1.0, 1.0);
    view->setPixelAlpha(0, 1.0);
    ASSERT_EQ(view->getState(), ModelStateNone);
    const QImage drawn = drawnPicture(*view);
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            ASSERT_EQ(drawn.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
        }
    }
}

/// White opaque cells: every pixel is white or black, and the black ones are the grid. The
/// picture's pixels a point go to `ratio`.
QImage whiteLattice(int iMax, int jMax, int width, int height, double* ratio = nullptr) {
    auto view = shownView(width, height);
    if (!view) {
        return {};
    }
    view->initializeLatticeModel(1, iMax, jMax);
    view->setPixelColor(0, 1.0, 1.0, 1.0);
    view->setPixelAlpha(0, 1.0);
    if (ratio != nullptr) {
        *ratio = view->devicePixelRatioF();
    }
    return drawnPicture(*view);
}

TEST(PictureGridTest, CellsOfExactly8PointsTouch) {
    const QImage drawn = whiteLattice(20, 5, 160, 100);
    ASSERT_FALSE(drawn.isNull());
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            ASSERT_EQ(drawn.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
        }
    }
}

TEST(PictureGridTest, CellsAbove8PointsStandInABlackGridTwoPointsWide) {
    // 10 points a cell: points 0-2 of every cell are black, 2-10 white, along both axes.
    double ratio = 1.0;
    const QImage drawn = whiteLattice(16, 5, 160, 100, &ratio);
    ASSERT_FALSE(drawn.isNull());
    for (int y = 0; y < drawn.height(); ++y) {
        const int fromBottom = drawn.height() - 1 - y;
        for (int x = 0; x < drawn.width(); ++x) {
            const bool gap = std::fmod(pointAtPixel(x, ratio), 10.0) < 2.0 ||
                             std::fmod(pointAtPixel(fromBottom, ratio), 10.0) < 2.0;
            ASSERT_EQ(drawn.pixel(x, y), gap ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                << x << "," << fromBottom << " from bottom";
        }
    }
}

TEST(PictureRepeatTest, RowKFromTheBottomShowsLatticeRowKModJmax) {
    // One type, whose history marks each lattice row j with its own grey.
    auto view = shownView(80, 100);
    ASSERT_NE(view, nullptr);
    const int jMax = 3;
    view->initializeLatticeModel(1, 8, jMax);  // 10-point cells: the lattice shown 3 1/3 times
    view->setPixelColor(0, 1.0, 1.0, 1.0);
    view->setPixelAlpha(0, 1.0);
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < jMax; ++j) {
            view->varMobileHistory[0][i][j] = 0.25 * (j + 1);
        }
    }
    const QImage drawn = drawnPicture(*view);
    for (int k = 0; k < 10; ++k) {
        const int grey = colorAtPoint(drawn, view->devicePixelRatioF(), 5.5, 10 * k + 5.5).red();
        EXPECT_NEAR(grey, 255 * 0.25 * (k % jMax + 1), 1.0) << "row " << k;
    }
}

TEST(RedrawTest, TheRunLoopRedrawsTheViewAndAViewGoneWhileRunningGetsNoRedraw) {
    auto view = shownView(100, 100);
    ASSERT_NE(view, nullptr);
    view->initializeLatticeModel(2, 50, 50);
    view->makeNewRule("flip", RuleReversibleFlip, 0, 1);
    view->setRuleParam(0, 1.0);
    view->setSimulationSpeed(INT_MAX);
    drawnPicture(*view);
    const int64_t frames = view->framesDrawn();
    view->runLatticeModel();
    EXPECT_TRUE(processEventsUntil([&] { return view->framesDrawn() >= frames + 5; }));
    // Redraw requests are still queued when the view goes; they must find nothing.
    view.reset();
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace quorlith::testing
