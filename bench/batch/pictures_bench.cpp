// What writing pictures and the progress line add to a batch run on a 254 x 254 lattice: blocks
// of 10 sweeps as `quorlith-batch --frames DIR --frame-every 10` runs them (sweeps with the
// history, a frame after the tenth, the progress line drawn on a terminal) against the same
// sweeps of a run without pictures (no history update, no progress line), in wall-clock time.
// The cost is BM_Block/*/frames over BM_Block/*/plain, minus 1; the budget is 5%.
// BM_Block/*/model_history sweeps with the model's own history update instead, for comparison:
// what the trails would cost on the sweeping thread. BM_Frame is one frame's whole work, which
// the recorder's thread does beside the sweeps; BM_FrameStream is frames back to back with 0 to 3
// frame encoders beside it, and BM_FrameStep a frame's parts: composing the cells,
// drawing the image, encoding it at each zlib level and filter (bytes: the file's size), and
// writing the file.

#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "batch/LatticePictures.h"
#include "batch/ProgressLine.h"
#include "bench/batch/scratch_folder.h"
#include "picture/LatticeImage.h"
#include "picture/LatticePicture.h"
#include "picture/PngFile.h"
#include "tests/support/sample_systems.h"

namespace {

constexpr int kSide = 254;
constexpr int kFrameEvery = 10;

using quorlith::bench::ScratchFolder;

/// A pseudo-terminal for the progress line to draw on, with its other end drained by nobody:
/// the few bytes a run writes fit its buffer.
class Terminal {
public:
    Terminal() { ::openpty(&master_, &slave_, nullptr, nullptr, nullptr); }
    ~Terminal() {
        ::close(slave_);
        ::close(master_);
    }
    int fd() const { return slave_; }

private:
    int master_ = -1;
    int slave_ = -1;
};

enum class Block { Plain, ModelHistory, Frames };

void BM_Block(benchmark::State& state, void (*build)(quorlith::LatticeModel&, int), Block kind) {
    const bool frames = kind == Block::Frames;
    auto model = std::make_unique<quorlith::LatticeModel>();
    build(*model, kSide);
    ScratchFolder folder;
    Terminal terminal;
    quorlith::batch::FrameSequence sequence(folder.path() / "frames", kFrameEvery, 1LL << 40);
    quorlith::batch::TrailRecorder trails(*model, &sequence, 1);
    if (frames && (!sequence.prepare().fault.empty() || !trails.startFrames().empty() ||
                   !trails.flush().empty())) {
        state.SkipWithError("cannot write frames");
        return;
    }
    quorlith::batch::ProgressLine progress(1LL << 40, frames, terminal.fd(), -1);
    if (frames && !progress.active()) {
        state.SkipWithError("no terminal for the progress line");
        return;
    }
    long long done = 0;
    for (auto _ : state) {
        for (int k = 0; k < kFrameEvery; ++k) {
            if (kind == Block::ModelHistory) {
                model->sweepOnce();
            } else {
                model->sweepOnceWithoutHistory();
            }
            ++done;
            if (frames && !trails.afterSweep(*model, done).empty()) {
                state.SkipWithError("a frame failed");
                return;
            }
            progress.update(done);
        }
    }
    if (frames && !trails.flush().empty()) {
        state.SkipWithError("a frame failed");
        return;
    }
    state.counters["sweeps_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrameEvery, benchmark::Counter::kIsRate);
}

/// A model of `build` at kSide after 20 sweeps with its history, for frames with trails.
std::unique_ptr<quorlith::LatticeModel> sweptModel(void (*build)(quorlith::LatticeModel&, int)) {
    auto model = std::make_unique<quorlith::LatticeModel>();
    build(*model, kSide);
    for (int k = 0; k < 20; ++k) {
        model->sweepOnce();
    }
    return model;
}

/// One frame's whole work, waited for: the lattice's copy, the history's update, composing,
/// encoding and writing the frame in one step.
void BM_Frame(benchmark::State& state, void (*build)(quorlith::LatticeModel&, int)) {
    const auto model = sweptModel(build);
    ScratchFolder folder;
    const quorlith::batch::FrameSequence sequence(folder.path(), 1, 1);
    quorlith::batch::TrailRecorder trails(*model, &sequence, 1, 0);
    for (auto _ : state) {
        if (!trails.afterSweep(*model, 1).empty() || !trails.flush().empty()) {
            state.SkipWithError("a frame failed");
            return;
        }
    }
}

/// Frames back to back, 16 a round and waited for, at `scale` with `encoders` frame encoders:
/// what the pool adds where there are cores for it.
void BM_FrameStream(benchmark::State& state, void (*build)(quorlith::LatticeModel&, int)) {
    constexpr int kRound = 16;
    const auto model = sweptModel(build);
    ScratchFolder folder;
    const quorlith::batch::FrameSequence sequence(folder.path(), 1, 1LL << 40);
    quorlith::batch::TrailRecorder trails(*model, &sequence, static_cast<int>(state.range(0)),
                                          static_cast<int>(state.range(1)));
    long long sweep = 0;
    for (auto _ : state) {
        for (int k = 0; k < kRound; ++k) {
            if (!trails.afterSweep(*model, ++sweep).empty()) {
                state.SkipWithError("a frame failed");
                return;
            }
        }
        if (!trails.flush().empty()) {
            state.SkipWithError("a frame failed");
            return;
        }
    }
    state.counters["frames_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRound, benchmark::Counter::kIsRate);
}

/// A frame of a system after 20 sweeps with its history, at each stage of its making.
struct FrameStages {
    explicit FrameStages(void (*build)(quorlith::LatticeModel&, int), int scale) : scale(scale) {
        const auto model = sweptModel(build);
        snapshot.captureFrom(*model);
        quorlith::composeCells(snapshot, cells);
        quorlith::drawLatticeImage(cells, scale, view, image);
    }
    int scale;
    quorlith::LatticeSnapshot snapshot;
    quorlith::CellColors cells;
    std::vector<uint8_t> view;
    quorlith::RgbImage image;
};

void BM_FrameCompose(benchmark::State& state, void (*build)(quorlith::LatticeModel&, int)) {
    FrameStages frame(build, 1);
    for (auto _ : state) {
        quorlith::composeCells(frame.snapshot, frame.cells);
        benchmark::DoNotOptimize(frame.cells.rgba.data());
    }
}

void BM_FrameDraw(benchmark::State& state, void (*build)(quorlith::LatticeModel&, int)) {
    FrameStages frame(build, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        quorlith::drawLatticeImage(frame.cells, frame.scale, frame.view, frame.image);
        benchmark::DoNotOptimize(frame.image.rgb.data());
    }
}

void BM_FrameEncode(benchmark::State& state, void (*build)(quorlith::LatticeModel&, int)) {
    const FrameStages frame(build, static_cast<int>(state.range(0)));
    const quorlith::PngCompression compression{static_cast<int>(state.range(1)),
                                               static_cast<quorlith::PngFilter>(state.range(2))};
    size_t bytes = 0;
    for (auto _ : state) {
        const quorlith::PngBytes png = quorlith::encodePng(frame.image, compression);
        if (!png.fault.empty()) {
            state.SkipWithError(png.fault.c_str());
            return;
        }
        bytes = png.bytes.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_FrameWrite(benchmark::State& state, void (*build)(quorlith::LatticeModel&, int)) {
    const FrameStages frame(build, 1);
    const quorlith::PngBytes png = quorlith::encodePng(frame.image, quorlith::kFramePng);
    ScratchFolder folder;
    const quorlith::batch::FrameSequence sequence(folder.path(), 1, 1LL << 40);
    long long sweep = 0;
    for (auto _ : state) {
        if (!sequence.write(png, ++sweep).empty()) {
            state.SkipWithError("a frame failed");
            return;
        }
    }
}

/// Scales 1 and 8; zlib levels 0, 1, 6 and 9; filters none, sub, up and none-or-up (0 to 3).
void encodings(benchmark::internal::Benchmark* b) {
    b->ArgNames({"scale", "level", "filter"});
    for (const int scale : {1, 8}) {
        for (const int level : {0, 1, 6, 9}) {
            for (const quorlith::PngFilter filter :
                 {quorlith::PngFilter::None, quorlith::PngFilter::Sub, quorlith::PngFilter::Up,
                  quorlith::PngFilter::NoneOrUp}) {
                b->Args({scale, level, static_cast<int>(filter)});
            }
        }
    }
}

const bool kRegistered = [] {
    for (const auto& system : quorlith::samples::allSystems()) {
        for (const auto& [kind, name] :
             {std::pair{Block::Plain, "/plain"}, std::pair{Block::ModelHistory, "/model_history"},
              std::pair{Block::Frames, "/frames"}}) {
            benchmark::RegisterBenchmark(("BM_Block/" + system.name + name).c_str(), BM_Block,
                                         system.build, kind)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark(("BM_Frame/" + system.name).c_str(), BM_Frame, system.build)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_FrameStream/" + system.name).c_str(), BM_FrameStream,
                                     system.build)
            ->ArgNames({"scale", "encoders"})
            ->ArgsProduct({{1, 8}, {0, 1, 2, 3}})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        const std::string step = "BM_FrameStep/" + system.name;
        benchmark::RegisterBenchmark((step + "/compose").c_str(), BM_FrameCompose, system.build)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((step + "/draw").c_str(), BM_FrameDraw, system.build)
            ->ArgName("scale")
            ->Arg(1)
            ->Arg(8)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((step + "/encode").c_str(), BM_FrameEncode, system.build)
            ->Apply(encodings)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((step + "/write").c_str(), BM_FrameWrite, system.build)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
