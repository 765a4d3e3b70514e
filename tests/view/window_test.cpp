// The view in a window: its place on every resize, the full-screen keys, and full screen itself:
// a second view of the model in a window of its own, which paints and follows the model.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <climits>
#include <string>

#include "tests/view/view_probe.h"

namespace quorlith::testing {
namespace {

/// Where the view stands in a window of W x H points: 11 from the left, 545 from the right,
/// 29 from the top and 205 from the bottom (Xvfb has no title bar).
QRect viewPlace(int w, int h) {
    return {11, 29, w - 556, h - 234};
}

class ViewInWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        view_ = new ViewProbe(window_.get());
        window_->resize(1100, 800);
        ASSERT_TRUE(showUntilDrawn(*window_, *view_));
        view_->initializeLatticeModel(2, 50, 40);
        view_->setSimulationSpeed(INT_MAX);
    }
    void TearDown() override {
        if (view_ != nullptr) {
            view_->shutdownRunLoop();
        }
    }
    std::unique_ptr<QWidget> window_;
    QPointer<ViewProbe> view_;
};

TEST_F(ViewInWindowTest, KeepsItsPlaceInTheWindowOnEveryResize) {
    EXPECT_EQ(view_->geometry(), viewPlace(1100, 800));
    window_->resize(1300, 900);
    EXPECT_TRUE(processEventsUntil([&] { return view_->geometry() == viewPlace(1300, 900); }))
        << "view at " << view_->geometry().x() << "," << view_->geometry().y() << " "
        << view_->geometry().width() << "x" << view_->geometry().height();
    drawnPicture(*view_);
    EXPECT_EQ(view_->getWidth(), 744.0);
    EXPECT_EQ(view_->getHeight(), 666.0);
}

TEST_F(ViewInWindowTest, KeysDoNothingOutsideFullScreen) {
    QTest::keyClick(view_.data(), Qt::Key_Space);
    EXPECT_EQ(view_->getState(), ModelStateReady);
    view_->runLatticeModel();
    QTest::keyClick(view_.data(), Qt::Key_Escape);
    EXPECT_EQ(view_->getState(), ModelStateRunning);
    EXPECT_FALSE(view_->isWindow());
    view_->stopLatticeModel();
}

class FullScreenViewTest : public ViewInWindowTest {
protected:
    /// Enters full screen and waits for the full-screen view on the primary screen, covering it.
    LatticeViewGL* enterFullScreen() {
        view_->enterFullScreenMode();
        EXPECT_TRUE(processEventsUntil([&] {
            const LatticeViewGL* shown = view_->fullScreenView();
            return view_->isShownFullScreen() && shown->screen() == primaryScreen() &&
                   shown->geometry() == primaryScreen()->geometry();
        }));
        EXPECT_EQ(view_->getFullScreen(), 1);
        return view_->fullScreenView();
    }
    static QScreen* primaryScreen() { return QGuiApplication::primaryScreen(); }
    /// The view never leaves its window, whatever full screen does.
    void expectTheViewInItsWindow() {
        EXPECT_FALSE(view_->isWindow());
        EXPECT_EQ(view_->parentWidget(), window_.get());
        EXPECT_TRUE(view_->isVisible());
        EXPECT_EQ(view_->geometry(), viewPlace(1100, 800));
    }
};

TEST_F(FullScreenViewTest, SpaceStartsAndStopsInFullScreenAndEscapeStopsAndComesBack) {
    QSignalSpy left(view_.data(), &GraphicalLatticeModelGL::fullScreenLeft);
    LatticeViewGL* fullScreen = enterFullScreen();
    ASSERT_NE(fullScreen, nullptr);
    expectTheViewInItsWindow();

    QTest::keyClick(fullScreen, Qt::Key_Space);
    EXPECT_EQ(view_->getState(), ModelStateRunning);
    EXPECT_TRUE(processEventsUntil([&] { return view_->activeRunLoops() == 1; }));
    // Both views follow the running simulation.
    const int64_t framesHere = view_->framesDrawn();
    const int64_t framesThere = fullScreen->framesDrawn();
    EXPECT_TRUE(processEventsUntil([&] {
        return view_->framesDrawn() >= framesHere + 3 &&
               fullScreen->framesDrawn() >= framesThere + 3;
    }));
    QTest::keyClick(fullScreen, Qt::Key_Space);
    EXPECT_EQ(view_->getState(), ModelStateReady);
    QTest::keyClick(fullScreen, Qt::Key_Space);
    EXPECT_EQ(view_->getState(), ModelStateRunning);
    QTest::keyClick(fullScreen, Qt::Key_A);  // any other key: nothing
    EXPECT_EQ(view_->getState(), ModelStateRunning);

    const QPointer<LatticeViewGL> gone(fullScreen);
    QTest::keyClick(fullScreen, Qt::Key_Escape);
    EXPECT_EQ(view_->getState(), ModelStateReady);
    EXPECT_EQ(view_->getFullScreen(), 0);
    EXPECT_EQ(left.count(), 1);
    EXPECT_FALSE(view_->isShownFullScreen());
    EXPECT_TRUE(processEventsUntil([&] { return gone.isNull(); }));
    expectTheViewInItsWindow();
    EXPECT_LE(view_->peakConcurrentRunLoops(), 1);

    // Back in the window the keys do nothing again, and the view draws as before.
    QTest::keyClick(view_.data(), Qt::Key_Space);
    EXPECT_EQ(view_->getState(), ModelStateReady);
    view_->setPixelColor(0, 1.0, 1.0, 0.0);
    view_->setPixelColor(1, 1.0, 1.0, 0.0);
    view_->setPixelAlpha(0, 1.0);
    view_->setPixelAlpha(1, 1.0);
    const QImage drawn = drawnPicture(*view_);
    EXPECT_EQ(drawn.pixelColor(6, drawn.height() - 1 - 6), QColor(255, 255, 0));  // in a cell
}

/// The ways out of full screen: each stops a running simulation and closes the full-screen view.
struct WayOut {
    const char* name;
    void (*leave)(GraphicalLatticeModelGL& view, LatticeViewGL& fullScreen);
};

class FullScreenWayOutTest : public FullScreenViewTest,
                             public ::testing::WithParamInterface<WayOut> {};

TEST_P(FullScreenWayOutTest, StopsAndClosesTheFullScreenViewEveryTime) {
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QSignalSpy left(view_.data(), &GraphicalLatticeModelGL::fullScreenLeft);
        LatticeViewGL* fullScreen = enterFullScreen();
        ASSERT_NE(fullScreen, nullptr);
        view_->runLatticeModel();
        const QPointer<LatticeViewGL> gone(fullScreen);
        GetParam().leave(*view_, *fullScreen);
        EXPECT_EQ(view_->getState(), ModelStateReady);
        EXPECT_EQ(view_->getFullScreen(), 0);
        EXPECT_EQ(left.count(), 1);
        EXPECT_TRUE(processEventsUntil([&] { return gone.isNull(); }));
        expectTheViewInItsWindow();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FullScreenWayOutTest,
    ::testing::Values(WayOut{"escapeInTheFullScreenView",
                             [](GraphicalLatticeModelGL&, LatticeViewGL& fullScreen) {
                                 QTest::keyClick(&fullScreen, Qt::Key_Escape);
                             }},
                      WayOut{"escapeInTheWindowsView",
                             [](GraphicalLatticeModelGL& view, LatticeViewGL&) {
                                 QTest::keyClick(&view, Qt::Key_Escape);
                             }},
                      WayOut{"closingTheFullScreenWindow",
                             [](GraphicalLatticeModelGL&, LatticeViewGL& fullScreen) {
                                 fullScreen.close();
                             }}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

TEST_F(FullScreenViewTest, PaintsTheSiteUnderThePointerInFullScreen) {
    LatticeViewGL* fullScreen = enterFullScreen();
    ASSERT_NE(fullScreen, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return fullScreen->framesDrawn() > 0; }));
    // Cells of 1920 / 50 = 38.4 points on the screen, 544 / 50 = 10.88 in the window.
    const double spacing = static_cast<double>(fullScreen->width()) / view_->varImax;
    const int i = 10;
    const int j = 30;
    for (int jj = 0; jj < view_->varJmax; ++jj) {
        for (int ii = 0; ii < view_->varImax; ++ii) {
            view_->setSiteValue(ii, jj, 0);
        }
    }
    view_->setPaintbrushColor(1);
    const QPoint pointer(static_cast<int>((i + 0.5) * spacing),
                         fullScreen->height() - static_cast<int>((j + 0.5) * spacing));
    QTest::mouseClick(fullScreen, Qt::LeftButton, {}, pointer);

    EXPECT_EQ(view_->getSiteValue(i, j), 1);
    int painted = 0;
    for (int jj = 0; jj < view_->varJmax; ++jj) {
        for (int ii = 0; ii < view_->varImax; ++ii) {
            painted += view_->getSiteValue(ii, jj);
        }
    }
    EXPECT_EQ(painted, 1);
    // The window's geometry stays the model's, for the panel and for strokes in the window.
    EXPECT_EQ(view_->getWidth(), 544.0);
    EXPECT_EQ(view_->getHeight(), 566.0);
    QTest::keyClick(fullScreen, Qt::Key_Escape);
}

}  // namespace
}  // namespace quorlith::testing
