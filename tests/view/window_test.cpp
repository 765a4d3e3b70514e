// The view in a window: its place on every resize, the full-screen keys, and full screen itself.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <climits>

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

TEST_F(ViewInWindowTest, SpaceStartsAndStopsInFullScreenAndEscapeStopsAndComesBack) {
    QSignalSpy left(view_.data(), &GraphicalLatticeModelGL::fullScreenLeft);
    view_->enterFullScreenMode();
    ASSERT_TRUE(
        processEventsUntil([&] { return view_->isShownFullScreen() && view_->isVisible(); }));
    EXPECT_EQ(view_->getFullScreen(), 1);
    EXPECT_EQ(view_->screen(), QGuiApplication::primaryScreen());
    ASSERT_TRUE(processEventsUntil(
        [&] { return view_->geometry() == QGuiApplication::primaryScreen()->geometry(); }));

    QTest::keyClick(view_.data(), Qt::Key_Space);
    EXPECT_EQ(view_->getState(), ModelStateRunning);
    EXPECT_TRUE(processEventsUntil([&] { return view_->activeRunLoops() == 1; }));
    QTest::keyClick(view_.data(), Qt::Key_Space);
    EXPECT_EQ(view_->getState(), ModelStateReady);
    QTest::keyClick(view_.data(), Qt::Key_Space);
    EXPECT_EQ(view_->getState(), ModelStateRunning);
    QTest::keyClick(view_.data(), Qt::Key_A);  // any other key: nothing
    EXPECT_EQ(view_->getState(), ModelStateRunning);

    QTest::keyClick(view_.data(), Qt::Key_Escape);
    EXPECT_EQ(view_->getState(), ModelStateReady);
    EXPECT_EQ(view_->getFullScreen(), 0);
    EXPECT_EQ(left.count(), 1);
    EXPECT_FALSE(view_->isWindow());
    EXPECT_EQ(view_->parentWidget(), window_.get());
    EXPECT_TRUE(view_->isVisible());
    EXPECT_EQ(view_->geometry(), viewPlace(1100, 800));
    EXPECT_LE(view_->peakConcurrentRunLoops(), 1);

    // Back in the window the keys do nothing again, and the view draws in its new context.
    QTest::keyClick(view_.data(), Qt::Key_Space);
    EXPECT_EQ(view_->getState(), ModelStateReady);
    view_->setPixelColor(0, 1.0, 1.0, 0.0);
    view_->setPixelColor(1, 1.0, 1.0, 0.0);
    view_->setPixelAlpha(0, 1.0);
    view_->setPixelAlpha(1, 1.0);
    const QImage drawn = drawnPicture(*view_);
    EXPECT_EQ(drawn.pixelColor(6, drawn.height() - 1 - 6), QColor(255, 255, 0));  // in a cell
}

TEST_F(ViewInWindowTest, EscapeInFullScreenComesBackWhenStopped) {
    view_->enterFullScreenMode();
    ASSERT_TRUE(processEventsUntil([&] { return view_->isShownFullScreen(); }));
    QTest::keyClick(view_.data(), Qt::Key_Escape);
    EXPECT_EQ(view_->getState(), ModelStateReady);
    EXPECT_FALSE(view_->isWindow());
    // Entering again works as the first time.
    view_->enterFullScreenMode();
    EXPECT_TRUE(processEventsUntil([&] { return view_->isShownFullScreen(); }));
    QTest::keyClick(view_.data(), Qt::Key_Escape);
    EXPECT_FALSE(view_->isWindow());
}

}  // namespace
}  // namespace quorlith::testing
