// The plot of live densities in the window: fed from the census while the simulation runs, read
// back from the plot's own pixels.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "tests/ui/window_fixture.h"
#include "ui/DoubleSlider.h"
#include "view/GraphicalPlot.h"

namespace quorlith::testing {
namespace {

constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kGreen = 0xff00ff00;

/// The plot's pixels and where a value stands on them.
struct PlotPicture {
    QImage image;
    /// Colours along the row where `value` (0 bottom, 1 top) lies.
    std::vector<QRgb> rowAt(double value) const {
        const int y = image.height() - 1 - static_cast<int>(std::floor(value * image.height()));
        std::vector<QRgb> row;
        for (int x = 0; x < image.width(); ++x) {
            row.push_back(image.pixel(x, y));
        }
        return row;
    }
    /// How many separate squares of `color` the row holds.
    static int squares(const std::vector<QRgb>& row, QRgb color) {
        int count = 0;
        for (std::size_t x = 0; x < row.size(); ++x) {
            count += row[x] == color && (x == 0 || row[x - 1] != color);
        }
        return count;
    }
    static bool only(const std::vector<QRgb>& row, QRgb color) {
        return std::all_of(row.begin(), row.end(),
                           [color](QRgb c) { return c == color || c == kWhite; });
    }
};

class DensityPlotTest : public WindowTest {
protected:
    PlotPicture picture() const {
        GraphicalPlot* plot = c().plotDensities;
        return {plot->grab().toImage().convertToFormat(QImage::Format_ARGB32)};
    }

    /// 20 x 20 sites, a quarter of them type 1 that only swap with type 0: the densities stay
    /// 0.75 and 0.25 while the simulation runs.
    void startQuarterFilledGas() {
        setResolution(20);
        initialise(2);
        ASSERT_EQ(model().getIMax() * model().getJMax(), 400);
        for (int i = 0; i < 20; ++i) {
            for (int j = 0; j < 20; ++j) {
                model().setSiteValue(i, j, i < 5 ? 1 : 0);
            }
        }
        model().makeNewRule("hop", RuleSwap, 1, 0);
        model().setRuleParam(0, 1.0);
        model().setRuleIgnoreEnergy(0, 1);
        c().sliderSimulationSpeed->setDoubleValue(1000.0);  // a few hundred sweeps a second
        c().sliderSimulationSpeedChanged();
    }
    /// The sweep a label "sweep N" names; -1 for any other text.
    static int64_t sweepIn(const QLabel* label) {
        const QString text = label->text();
        bool number = false;
        const int64_t sweep = text.mid(6).toLongLong(&number);
        return text.startsWith("sweep ") && number ? sweep : -1;
    }
    /// Where a widget of the density panel stands in it, in points.
    QRect inPanel(const QWidget* w) const {
        const QWidget* panel = c().plotDensities->parentWidget();
        return {w->mapTo(panel, QPoint(0, 0)), w->size()};
    }
};

TEST_F(DensityPlotTest, ShowsTheTwoChosenDensitiesWhileRunning) {
    startQuarterFilledGas();
    const PlotPicture before = picture();
    EXPECT_TRUE(PlotPicture::only(before.rowAt(0.75), kWhite)) << "data before any run";

    click(c().buttonRunModel);
    ASSERT_TRUE(processEventsUntil([&] {
        return PlotPicture::squares(picture().rowAt(0.75), kRed) >= 5;
    })) << "the plot did not fill while running";
    click(c().buttonStopModel);
    ASSERT_TRUE(processEventsUntil([&] { return model().activeRunLoops() == 0; }));
    QTest::qWait(300);  // any sample still due has been taken

    // Type 0 (red) at 0.75, type 1 (green) at 0.25, nothing between.
    const PlotPicture run = picture();
    EXPECT_TRUE(PlotPicture::only(run.rowAt(0.75), kRed));
    EXPECT_TRUE(PlotPicture::only(run.rowAt(0.25), kGreen));
    EXPECT_GE(PlotPicture::squares(run.rowAt(0.25), kGreen), 5);
    EXPECT_TRUE(PlotPicture::only(run.rowAt(0.5), kWhite));
    const int samples = PlotPicture::squares(run.rowAt(0.75), kRed);
    EXPECT_LE(samples, 256);

    // Another choice shows that type's past at once: red type 1 now, green type 0.
    choose(c().listPlotTypeRed, 1);
    choose(c().listPlotTypeGreen, 0);
    const PlotPicture swapped = picture();
    EXPECT_TRUE(PlotPicture::only(swapped.rowAt(0.25), kRed));
    EXPECT_TRUE(PlotPicture::only(swapped.rowAt(0.75), kGreen));
    EXPECT_EQ(PlotPicture::squares(swapped.rowAt(0.25), kRed), samples);

    // A new lattice starts the densities again.
    click(c().buttonRemakeModel);
    EXPECT_TRUE(PlotPicture::only(picture().rowAt(0.25), kWhite));
}

TEST_F(DensityPlotTest, MarksItsLevelsAndNamesItsTypesInTheirColours) {
    const QRect plot = inPanel(c().plotDensities);
    const QRect one = inPanel(c().labelPlotLevelOne);
    const QRect zero = inPanel(c().labelPlotLevelZero);
    EXPECT_EQ(c().labelPlotLevelOne->text(), "1");
    EXPECT_EQ(c().labelPlotLevelZero->text(), "0");
    // Left of the plot, "1" from its top edge down, "0" from its bottom edge up.
    EXPECT_LE(one.right(), plot.left());
    EXPECT_LE(zero.right(), plot.left());
    EXPECT_EQ(one.top(), plot.top());
    EXPECT_TRUE(c().labelPlotLevelOne->alignment() & Qt::AlignTop);
    EXPECT_EQ(zero.bottom(), plot.bottom());
    EXPECT_TRUE(c().labelPlotLevelZero->alignment() & Qt::AlignBottom);
    EXPECT_TRUE(c().textPlotLegendRed->text().isEmpty()) << "a legend before any system";

    initialise(3);
    choose(c().listPlotTypeGreen, 2);
    type(c().textPixelName, "Interstitial vacancy");
    const QString red = c().textPlotLegendRed->text();
    const QString green = c().textPlotLegendGreen->text();
    EXPECT_TRUE(red.contains("#ff0000") && red.endsWith(" 0 - Interstitial vacancy"))
        << red.toStdString();
    EXPECT_TRUE(green.contains("#00ff00") && green.endsWith(" 2 - Pixel")) << green.toStdString();
    // Beside the plot, within the panel: read above the plot, from its left edge.
    EXPECT_LE(inPanel(c().textPlotLegendRed).bottom(), plot.top());
    EXPECT_GE(inPanel(c().textPlotLegendRed).left(), plot.left());
    EXPECT_LT(inPanel(c().textPlotLegendRed).right(), inPanel(c().textPlotLegendGreen).left());
    // Whole names, also when they arrive after the window was first shown.
    const QFontMetrics metrics(c().listPlotTypeRed->font());
    EXPECT_TRUE(processEventsUntil([&] {
        return c().listPlotTypeRed->width() >=
               metrics.horizontalAdvance("0 - Interstitial vacancy");
    })) << "the red pop-up cuts its name off at "
        << c().listPlotTypeRed->width();
}

TEST_F(DensityPlotTest, TakesOneSampleANewSweepAtMostAndShowsTheSweepsItSpans) {
    startQuarterFilledGas();
    EXPECT_TRUE(c().textPlotFirstSweep->text().isEmpty());
    EXPECT_TRUE(c().textPlotLastSweep->text().isEmpty());
    // About a second between sweeps, ten chances a second to sample.
    c().sliderSimulationSpeed->chooseDoubleValue(c().sliderSimulationSpeed->minValue());
    const int64_t start = model().getSweepCount();
    click(c().buttonRunModel);
    ASSERT_TRUE(processEventsUntil([&] { return model().getSweepCount() >= start + 3; },
                                   std::chrono::seconds(20)));
    click(c().buttonStopModel);
    ASSERT_TRUE(processEventsUntil([&] { return model().activeRunLoops() == 0; }));
    QTest::qWait(300);  // any sample still due has been taken
    const int64_t sweeps = model().getSweepCount() - start;

    const int samples = PlotPicture::squares(picture().rowAt(0.75), kRed);
    EXPECT_GE(samples, 2);
    EXPECT_LE(samples, sweeps + 1) << "more samples than sweeps (and the lattice they began on)";
    const int64_t first = sweepIn(c().textPlotFirstSweep);
    const int64_t last = sweepIn(c().textPlotLastSweep);
    EXPECT_GE(first, 0) << c().textPlotFirstSweep->text().toStdString();
    EXPECT_GE(last - first, samples - 1) << "two samples share a sweep";
    EXPECT_LE(last, sweeps) << c().textPlotLastSweep->text().toStdString();
    EXPECT_GE(inPanel(c().textPlotFirstSweep).top(), inPanel(c().plotDensities).bottom());

    // Stopped, nothing more; running again without a new sweep yet adds nothing either.
    QTest::qWait(300);
    EXPECT_EQ(PlotPicture::squares(picture().rowAt(0.75), kRed), samples);
    // A new lattice starts the samples and their sweeps again.
    for (int k = 0; k < 200; ++k) {
        model().sweepOnce();
    }
    click(c().buttonRemakeModel);
    EXPECT_TRUE(c().textPlotFirstSweep->text().isEmpty());
    const int64_t remade = model().getSweepCount();
    c().sliderSimulationSpeed->chooseDoubleValue(1000.0);
    click(c().buttonRunModel);
    ASSERT_TRUE(processEventsUntil([&] { return sweepIn(c().textPlotLastSweep) > 0; }));
    click(c().buttonStopModel);
    ASSERT_TRUE(processEventsUntil([&] { return model().activeRunLoops() == 0; }));
    EXPECT_LE(sweepIn(c().textPlotLastSweep), model().getSweepCount() - remade)
        << "counted from before the new lattice";
}

}  // namespace
}  // namespace quorlith::testing
