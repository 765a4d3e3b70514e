// The frames of a run made in this process, with and without frame encoders beside the trails'
// thread: the same files whatever the number of encoders, each exactly the picture of the lattice
// after its sweep, and nothing written after a frame that failed.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "batch/LatticePictures.h"
#include "engine/f_ran0.h"
#include "picture/LatticeImage.h"
#include "picture/LatticePicture.h"
#include "tests/support/file_test_support.h"
#include "tests/support/heap_model.h"
#include "tests/support/png_reading.h"
#include "tests/support/sample_systems.h"

namespace quorlith::testing {
namespace {

constexpr unsigned kSeed = 5;
constexpr int kSide = 24;
constexpr int kScale = 3;

/// Translucent types whose history lasts, so that trails and overlaps show in every frame.
std::unique_ptr<LatticeModel> trailModel() {
    auto model = heapModel(samples::buildIsing, kSide);
    model->setPixelAlpha(0, 0.8);
    model->setPixelPersistence(0, 0.9);
    model->setPixelPersistence(1, 0.6);
    return model;
}

/// A run of `sweeps` sweeps as the batch runner makes it, a frame after every sweep, with
/// `encoders` frame encoders; the first fault, or empty. The random source is restored.
std::string recordFrames(const std::filesystem::path& folder, int encoders, int sweeps) {
    const Ran0 saved = fRan0Source();
    fRan0Reseed(kSeed);
    const auto model = trailModel();
    std::filesystem::create_directories(folder);
    const batch::FrameSequence frames(folder, 1, sweeps);
    batch::TrailRecorder trails(*model, &frames, kScale, encoders);
    std::string fault = trails.startFrames();
    for (int sweep = 1; sweep <= sweeps && fault.empty(); ++sweep) {
        model->sweepOnceWithoutHistory();
        fault = trails.afterSweep(*model, sweep);
    }
    if (fault.empty()) {
        fault = trails.flush();
    }
    fRan0Source() = saved;
    return fault;
}

TEST(FrameEncodersTest, WriteTheSameFilesWhateverTheirNumberEachThePictureAfterItsSweep) {
    constexpr int kSweeps = 40;
    const TempDir dir;
    ASSERT_EQ(recordFrames(dir / "0", 0, kSweeps), "");
    const std::vector<std::string> names = entriesOf(dir / "0");
    ASSERT_EQ(names.size(), static_cast<size_t>(kSweeps + 1));
    for (const int encoders : {1, 2, 3}) {
        const std::filesystem::path folder = dir / std::to_string(encoders);
        ASSERT_EQ(recordFrames(folder, encoders, kSweeps), "") << encoders;
        ASSERT_EQ(entriesOf(folder), names) << encoders << " encoders";
        for (const std::string& name : names) {
            EXPECT_EQ(readFileText(folder / name), readFileText(dir / "0" / name))
                << name << ", " << encoders << " encoders";
        }
    }
    // The model's own history, updated by every sweep, drawn as the window draws it.
    const Ran0 saved = fRan0Source();
    fRan0Reseed(kSeed);
    const auto model = trailModel();
    for (int sweep = 0; sweep <= kSweeps; ++sweep) {
        const RgbImage frame = readPngFile(dir / "3" / names[sweep]);
        const RgbImage expected = pictureOf(*model, kScale);
        ASSERT_EQ(frame.width, kSide * kScale) << names[sweep];
        EXPECT_EQ(frame.rgb, expected.rgb) << names[sweep];
        model->sweepOnce();
    }
    fRan0Source() = saved;
}

TEST(FrameEncodersTest, AFrameThatFailsEndsTheFramesAndNoLaterOneIsWritten) {
    // Several rounds with encoders: later frames are often ready first, and must wait.
    for (const int encoders : {0, 3, 3, 3, 3, 3}) {
        SCOPED_TRACE(std::to_string(encoders) + " encoders");
        const TempDir dir;
        // A folder where frame 7 belongs: the frame cannot take its place.
        std::filesystem::create_directories(dir / "frame-000007.png/held");
        const std::string fault = recordFrames(dir.path(), encoders, 30);
        EXPECT_NE(fault.find("frame-000007.png"), std::string::npos) << fault;
        std::vector<std::string> expected;
        for (int k = 0; k <= 7; ++k) {
            expected.push_back("frame-00000" + std::to_string(k) + ".png");
        }
        EXPECT_EQ(dir.entries(), expected) << "frames 0 to 6, the folder, no temporary file";
    }
}

}  // namespace
}  // namespace quorlith::testing
