// The PNG pictures of quorlith-batch against the view's own framebuffer for the same system,
// state and size: a picture written without a display is what the window shows.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

#include "engine/f_ran0.h"
#include "files/SystemFileReader.h"
#include "tests/support/file_test_support.h"
#include "tests/support/heap_model.h"
#include "tests/view/view_probe.h"

namespace quorlith::testing {
namespace {

/// Allowed difference per channel, out of 255: GL and the CPU both blend the same 8-bit texels
/// (Mesa's software renderer here rounds exactly as the CPU does; another may round otherwise).
constexpr int kTolerance = 1;

struct BatchPictureCase {
    const char* example;
    int sweeps;
    unsigned seed;
    int scale;
};

void PrintTo(const BatchPictureCase& c, std::ostream* out) {
    *out << c.example << " after " << c.sweeps << " sweeps at " << c.scale << " pixels a site";
}

class BatchPictureTest : public ::testing::TestWithParam<BatchPictureCase> {};

TEST_P(BatchPictureTest, ThePngIsTheViewsFramebufferAtItsSize) {
    const BatchPictureCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path input = std::filesystem::path(QUORLITH_EXAMPLES_DIR) / c.example;
    const std::filesystem::path folder = dir.path().toStdString();
    const std::filesystem::path png = folder / "out.png";
    // The system is thrown away: written to a null device or FIFO of the test's own.
    const DiscardingSink discarded(folder / "discarded");
    const std::string command = std::string("'") + QUORLITH_BATCH_EXE + "' '" + input.string() +
                                "' --sweeps " + std::to_string(c.sweeps) + " --seed " +
                                std::to_string(c.seed) + " --scale " + std::to_string(c.scale) +
                                " --out '" + discarded.path().string() + "' --png '" +
                                png.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const QImage written(QString::fromStdString(png.string()));
    ASSERT_FALSE(written.isNull());

    // The same run in the view: seeded alike before the file is opened.
    const Ran0 saved = fRan0Source();
    fRan0Reseed(c.seed);
    auto probe = heapModel();
    ASSERT_TRUE(openSystemFile(input, *probe).opened);
    const int iMax = probe->getIMax();
    const int jMax = probe->getJMax();
    probe.reset();
    auto view = shownView(iMax * c.scale, jMax * c.scale);
    ASSERT_NE(view, nullptr);
    fRan0Reseed(c.seed);
    ASSERT_TRUE(openSystemFile(input, *view).opened);
    for (int k = 0; k < c.sweeps; ++k) {
        view->sweepOnce();
    }
    fRan0Source() = saved;
    // Sites of whole points: on a display of several pixels a point each point is a block of
    // one colour, of which one pixel stands for the point.
    const QImage drawn =
        drawnPicture(*view).scaled(view->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);

    ASSERT_EQ(written.size(), drawn.size());
    int differing = 0;
    int largest = 0;
    std::ostringstream first;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor a = written.pixelColor(x, y);
            const QColor b = drawn.pixelColor(x, y);
            const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                    std::abs(a.blue() - b.blue())});
            largest = std::max(largest, d);
            if (d > kTolerance && ++differing <= 5) {
                first << " (" << x << "," << y << ": png " << a.name().toStdString() << ", view "
                      << b.name().toStdString() << ")";
            }
        }
    }
    EXPECT_EQ(differing, 0) << "largest difference " << largest << ":" << first.str();
}

INSTANTIATE_TEST_SUITE_P(
    Examples, BatchPictureTest,
    ::testing::Values(
        // Trails of fire fading on trees and ash: translucent layers and their overlaps.
        BatchPictureCase{"forest-fire.quorlith", 30, 5, 1},
        BatchPictureCase{"facilitated-dynamics-fredrickson-andersen.quorlith", 40, 2, 2},
        BatchPictureCase{"cyclic-dominance-rock-paper-scissors.quorlith", 15, 9, 3}));

}  // namespace
}  // namespace quorlith::testing
