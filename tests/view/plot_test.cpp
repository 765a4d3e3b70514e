// The two-series plot, rendered offscreen and read back pixel by pixel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cmath>

#include "view/GraphicalPlot.h"

namespace quorlith {
namespace {

constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kGreen = 0xff00ff00;

/// The plot drawn at 105 x 100, as the widget paints itself.
QImage render(GraphicalPlot& plot) {
    plot.resize(105, 100);
    return plot.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

/// The colour at (x, y) in the plot's own coordinates (points), y from the bottom.
QRgb at(const QImage& image, double x, double y) {
    const double ratio = image.devicePixelRatio();
    return image.pixel(static_cast<int>(std::floor(x * ratio)),
                       image.height() - 1 - static_cast<int>(std::floor(y * ratio)));
}

bool allWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != kWhite) {
                return false;
            }
        }
    }
    return true;
}

TEST(PlotTest, OnlyStateOneDrawsTheData) {
    for (const int state : {0, 2, -1}) {
        GraphicalPlot plot;
        plot.setXMax(3);
        plot.setXYValue(0, 1, 0.5);
        plot.setState(state);
        EXPECT_TRUE(allWhite(render(plot))) << "state " << state;
    }
    GraphicalPlot empty;
    empty.setState(1);
    empty.setXMax(0);
    EXPECT_TRUE(allWhite(render(empty)));
}

TEST(PlotTest, SquaresSitAtEvenlySpreadCentres) {
    GraphicalPlot plot;
    plot.setXMax(3);
    for (int k = 0; k < 3; ++k) {
        plot.setXYValue(0, k, 0.5);
        plot.setXYValue(1, k, 0.9);
    }
    plot.setState(1);
    const QImage image = render(plot);
    for (const double cx : {5.0, 38.33, 71.67}) {
        EXPECT_EQ(at(image, cx, 50.0), kRed) << cx;
        EXPECT_EQ(at(image, cx + 2.0, 51.9), kRed) << cx;
        EXPECT_EQ(at(image, cx, 90.0), kGreen) << cx;
        EXPECT_EQ(at(image, cx + 3.5, 50.0), kWhite) << cx;  // beyond the square's side
        EXPECT_EQ(at(image, cx, 56.0), kWhite) << cx;
    }
    EXPECT_EQ(at(image, 21.0, 50.0), kWhite);  // between two points
}

TEST(PlotTest, GreenCoversRedAndValuesOutsideTheViewAreNotSeen) {
    GraphicalPlot plot;
    plot.setXMax(2);
    plot.setXYValue(0, 0, 0.3);
    plot.setXYValue(1, 0, 0.3);
    plot.setXYValue(0, 1, 1.5);
    plot.setXYValue(1, 1, -0.5);
    plot.setXYValue(1, 256, 0.5);  // beyond the series: nothing is stored or drawn
    plot.setXMax(1000);            // drawn as the stored 256 points
    plot.setState(1);
    const QImage image = render(plot);
    int red = 0;
    int green = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            red += image.pixel(x, y) == kRed;
            green += image.pixel(x, y) == kGreen;
        }
    }
    EXPECT_EQ(at(image, 5.0, 30.0), kGreen);
    EXPECT_EQ(red, 0);
    EXPECT_GT(green, 0);
}

}  // namespace
}  // namespace quorlith

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
