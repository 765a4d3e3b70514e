// Full screen as the user sees it: the screen read back from the X server (not from the widgets,
// which would repaint and so hide a window that stopped drawing) before, during and after each
// round trip through the Full Screen button and Escape, and Qt's log watched throughout.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <mutex>
#include <string>
#include <vector>

#include "picture/LatticePicture.h"
#include "tests/support/x_screen.h"
#include "tests/ui/window_fixture.h"
#include "view/GraphicalPlot.h"

namespace quorlith::testing {
namespace {

/// Collects what Qt logs when a window composes through a GL context that it cannot make
/// current: the mark of a window that full screen left broken. Passes every message on.
class GlContextComplaints {
public:
    GlContextComplaints() {
        instance_ = this;
        previous_ = qInstallMessageHandler(&collect);
    }
    ~GlContextComplaints() {
        qInstallMessageHandler(previous_);
        instance_ = nullptr;
    }
    GlContextComplaints(const GlContextComplaints&) = delete;
    GlContextComplaints& operator=(const GlContextComplaints&) = delete;

    std::vector<std::string> lines() const {
        const std::lock_guard<std::mutex> hold(mutex_);
        return lines_;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.contains(QStringLiteral("called with non-opengl surface")) ||
            text.contains(QStringLiteral("Failed to make context current"))) {
            const std::lock_guard<std::mutex> hold(instance_->mutex_);
            instance_->lines_.push_back(text.toStdString());
        }
        if (instance_->previous_ != nullptr) {
            instance_->previous_(type, context, text);
        }
    }

    static GlContextComplaints* instance_;
    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

GlContextComplaints* GlContextComplaints::instance_ = nullptr;

/// The picture the lattice view must show at `size` points and `ratio` device pixels a point,
/// composed from the model now, top row first.
QImage latticePicture(const LatticeModel& model, QSize size, qreal ratio) {
    LatticeSnapshot snapshot;
    snapshot.captureFrom(model);
    CellColors cells;
    composeCells(snapshot, cells);
    const int pixelWidth = qRound(size.width() * ratio);
    const int pixelHeight = qRound(size.height() * ratio);
    std::vector<uint8_t> rgba;
    renderView(cells, size.width(), size.height(), pixelWidth, pixelHeight, rgba);
    QImage bottomUp(rgba.data(), pixelWidth, pixelHeight, pixelWidth * 4, QImage::Format_RGBA8888);
    return bottomUp.mirrored().convertToFormat(QImage::Format_RGB32);
}

/// Device pixels of a rectangle given in points on the screen.
QRect devicePixels(const QRect& points, qreal ratio) {
    return {qRound(points.x() * ratio), qRound(points.y() * ratio), qRound(points.width() * ratio),
            qRound(points.height() * ratio)};
}

std::string describe(const PictureDifference& d) {
    return std::to_string(d.pixels) + " pixels differ, the first at (" +
           std::to_string(d.first.x()) + ", " + std::to_string(d.first.y()) + ")";
}

class FullScreenTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // A system that changes at every sweep.
        c().openSystemPath(
            QStringLiteral(QUORLITH_EXAMPLES_DIR "/cyclic-dominance-rock-paper-scissors.quorlith"));
        ASSERT_EQ(model().getState(), ModelStateReady);
        // Where the keyboard comes back to after full screen, so that the focus frame is drawn
        // alike before and after.
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        c().buttonFullScreen->setFocus();
    }
    void TearDown() override {
        for (const std::string& line : complaints_.lines()) {
            ADD_FAILURE() << "Qt logged: " << line;
        }
        WindowTest::TearDown();
    }

    qreal ratio() const { return window_->devicePixelRatioF(); }
    /// The lattice view on the screen, in device pixels.
    QRect latticeOnScreen() const {
        return devicePixels(QRect(model().mapToGlobal(QPoint(0, 0)), model().size()), ratio());
    }
    /// The densities, which a run changes, on the screen in device pixels.
    QRect densitiesOnScreen() const {
        const QWidget* box = c().plotDensities->parentWidget();
        return devicePixels(QRect(box->mapToGlobal(QPoint(0, 0)), box->size()), ratio());
    }

    /// The screen once it has stopped changing: two reads in a row alike.
    QImage settledScreen() {
        QImage last;
        QImage settled;
        QString error;
        processEventsUntil([&] {
            QImage now = screenFromXServer(&error);
            if (now.isNull()) {
                return true;
            }
            const bool same = !last.isNull() && differenceOutside(now, last).pixels == 0;
            last = now;
            if (same) {
                settled = now;
            }
            return same;
        });
        EXPECT_FALSE(settled.isNull()) << "the screen never settled " << error.toStdString();
        return settled;
    }

    /// Presses Full Screen as the user does and waits for a full-screen window on the primary
    /// screen that has the keyboard; returns it (null after a failure).
    QWindow* enterFullScreen() {
        click(c().buttonFullScreen);
        QWindow* shown = nullptr;
        processEventsUntil([&] {
            QWindow* w = QGuiApplication::focusWindow();
            if (w != nullptr && (w->windowStates() & Qt::WindowFullScreen) && w->isExposed() &&
                w->screen() == QGuiApplication::primaryScreen()) {
                shown = w;
            }
            return shown != nullptr;
        });
        EXPECT_NE(shown, nullptr) << "no full-screen window took the keyboard";
        EXPECT_EQ(model().getFullScreen(), 1);
        return shown;
    }

    /// Waits until the screen shows the stopped model's lattice filling it, as a view of the
    /// screen's size draws it.
    void expectLatticeFillsTheScreen() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        PictureDifference last;
        const bool shown = processEventsUntil([&] {
            const QImage expected = latticePicture(model(), screen->geometry().size(), ratio());
            last = differenceOutside(screenFromXServer(), expected);
            return last.pixels == 0;
        });
        EXPECT_TRUE(shown) << "full screen does not show the lattice: " << describe(last);
    }

    /// Presses Escape in the full-screen window and waits until the screen is `before` again
    /// outside `changing`, with the lattice view showing the model as it is now.
    void leaveAndExpectTheWindowAsBefore(QWindow* fullScreen, const QImage& before,
                                         const std::vector<QRect>& changing) {
        QTest::keyClick(fullScreen, Qt::Key_Escape);
        EXPECT_EQ(model().getFullScreen(), 0);
        EXPECT_EQ(model().getState(), ModelStateReady);
        PictureDifference outside;
        PictureDifference lattice;
        const bool back = processEventsUntil([&] {
            const QImage now = screenFromXServer();
            const QRect view = latticeOnScreen();
            std::vector<QRect> ignored = changing;
            ignored.push_back(view);
            outside = differenceOutside(now, before, ignored);
            lattice =
                differenceOutside(now.copy(view), latticePicture(model(), model().size(), ratio()));
            return outside.pixels == 0 && lattice.pixels == 0;
        });
        EXPECT_TRUE(back) << "after full screen, outside the lattice: " << describe(outside)
                          << "; in the lattice: " << describe(lattice);
    }

    GlContextComplaints complaints_;
};

TEST_F(FullScreenTest, RoundTripsLeaveTheWindowAsItWas) {
    const QImage before = settledScreen();
    ASSERT_FALSE(before.isNull());
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round trip " + std::to_string(round));
        QWindow* fullScreen = enterFullScreen();
        ASSERT_NE(fullScreen, nullptr);
        expectLatticeFillsTheScreen();
        leaveAndExpectTheWindowAsBefore(fullScreen, before, {});
    }
}

TEST_F(FullScreenTest, ARoundTripWhileRunningGoesOnInFullScreenAndStopsOnEscape) {
    const QImage before = settledScreen();
    ASSERT_FALSE(before.isNull());
    click(c().buttonRunModel);
    ASSERT_TRUE(processEventsUntil([&] { return model().getSweepCount() >= 1; }));

    QWindow* fullScreen = enterFullScreen();
    ASSERT_NE(fullScreen, nullptr);
    EXPECT_EQ(model().getState(), ModelStateRunning);
    // The simulation goes on, and the screen follows it.
    const QImage first = screenFromXServer();
    const int64_t sweeps = model().getSweepCount();
    EXPECT_TRUE(processEventsUntil([&] {
        return model().getSweepCount() >= sweeps + 3 &&
               differenceOutside(screenFromXServer(), first).pixels > 0;
    })) << "the full-screen picture does not follow the running simulation";

    leaveAndExpectTheWindowAsBefore(fullScreen, before, {densitiesOnScreen()});
    EXPECT_TRUE(processEventsUntil([&] { return model().activeRunLoops() == 0; }));
}

}  // namespace
}  // namespace quorlith::testing
