#include "picture/LatticePicture.h"

#include <algorithm>
#include <cmath>

namespace quorlith {

void LatticeSnapshot::capture(
    int modelState, int latticeI, int latticeJ, int types,
    const double (&siteColor)[MaxPixelTypes][3], const double (&siteAlpha)[MaxPixelTypes],
    const double (&mobileHistory)[MaxPixelTypes][MaxLatticeSide][MaxLatticeSide],
    const double (&mobileHistoryMax)[MaxPixelTypes]) {
    state = modelState;
    iMax = std::clamp(latticeI, 0, MaxLatticeSide);
    jMax = std::clamp(latticeJ, 0, MaxLatticeSide);
    numTypes = std::clamp(types, 0, MaxPixelTypes);
    for (int t = 0; t < numTypes; ++t) {
        std::copy(siteColor[t], siteColor[t] + 3, color[t]);
        opacity[t] = siteAlpha[t];
        historyMax[t] = mobileHistoryMax[t];
    }
    history.resize(static_cast<size_t>(numTypes) * iMax * jMax);
    double* to = history.data();
    for (int t = 0; t < numTypes; ++t) {
        for (int i = 0; i < iMax; ++i) {
            to = std::copy(mobileHistory[t][i], mobileHistory[t][i] + jMax, to);
        }
    }
}

void LatticeSnapshot::captureFrom(const LatticeModel& model) {
    model.readDrawingFields([this](const LatticeModel::DrawingFields& f) {
        capture(f.state, f.iMax, f.jMax, f.numTypes, f.color, f.alpha, f.history, f.historyMax);
    });
}

namespace {

/// `v` clamped to 0..1; NaN gives 0.
double unitClamped(double v) {
    return std::max(0.0, std::min(v, 1.0));
}

}  // namespace

void composeCells(const LatticeSnapshot& snapshot, CellColors& out) {
    const int iMax = snapshot.iMax;
    const int jMax = snapshot.jMax;
    out.width = iMax;
    out.height = jMax;
    out.rgba.resize(static_cast<size_t>(iMax) * jMax * 4);
    // One column of the lattice at a time, j fastest as the history is stored, so that the
    // compiler can vectorise the per-type loop.
    double red[MaxLatticeSide];
    double green[MaxLatticeSide];
    double blue[MaxLatticeSide];
    double clear[MaxLatticeSide];  // what still shows through: product of (1 - alpha)
    for (int i = 0; i < iMax; ++i) {
        std::fill(red, red + jMax, 0.0);
        std::fill(green, green + jMax, 0.0);
        std::fill(blue, blue + jMax, 0.0);
        std::fill(clear, clear + jMax, 1.0);
        for (int t = 0; t < snapshot.numTypes; ++t) {
            const double* h = &snapshot.history[(static_cast<size_t>(t) * iMax + i) * jMax];
            // alpha = history / max x opacity, as one product: a division per site and type
            // costs a third of the frame, and the two differ in the last bit at most.
            const double scale = snapshot.opacity[t] / snapshot.historyMax[t];
            // A colour component is clamped to 0..1 as GL clamps it when it is given: a file may
            // hold any finite value, which must neither outshine 1 nor darken the types beneath.
            const double r = unitClamped(snapshot.color[t][0]);
            const double g = unitClamped(snapshot.color[t][1]);
            const double b = unitClamped(snapshot.color[t][2]);
            for (int j = 0; j < jMax; ++j) {
                // Clamped as a GL colour is; NaN (no maximum yet) counts as clear. Written
                // without branches, so that the loop vectorises.
                const double a = unitClamped(h[j] * scale);
                red[j] = red[j] * (1.0 - a) + r * a;
                green[j] = green[j] * (1.0 - a) + g * a;
                blue[j] = blue[j] * (1.0 - a) + b * a;
                clear[j] *= 1.0 - a;
            }
        }
        for (int j = 0; j < jMax; ++j) {
            float* cell = &out.rgba[(static_cast<size_t>(j) * iMax + i) * 4];
            cell[0] = static_cast<float>(red[j]);
            cell[1] = static_cast<float>(green[j]);
            cell[2] = static_cast<float>(blue[j]);
            cell[3] = static_cast<float>(1.0 - clear[j]);
        }
    }
}

CellGeometry CellGeometry::forView(double viewWidth, double viewHeight, int iMax) {
    CellGeometry g;
    if (iMax <= 0 || !(viewWidth > 0.0) || !(viewHeight > 0.0)) {
        return g;
    }
    g.spacing = viewWidth / iMax;
    g.grid = g.spacing > GridThreshold;
    g.startOffset = g.grid ? GridGap : 0.0;
    g.side = g.grid ? g.spacing - GridGap : g.spacing + Overlap;
    g.rows =
        1 + std::max(0, static_cast<int>(std::floor((viewHeight - g.startOffset) / g.spacing)));
    return g;
}

namespace {

/// The pitch positions m (columns or rows of the drawing) whose cells hold a pixel centre c, in
/// drawing order: count 0 in a grid line, 2 where one cell reaches into the next, and more where
/// cells are narrower than their reach, so that several reach over one centre.
struct Cover {
    int first = 0;
    int count = 0;
    bool operator==(const Cover&) const = default;
};

Cover coverAt(double c, const CellGeometry& g) {
    const double s = g.spacing;
    const int m = static_cast<int>(std::floor(c / s));
    if (g.grid) {
        // Cell m spans [m s + gap, (m + 1) s).
        return {m, c >= m * s + CellGeometry::GridGap ? 1 : 0};
    }
    // Cell m - 1 spans [(m - 1) s, m s + reach); cells of a point or more reach no further.
    if (s >= CellGeometry::Overlap) {
        return m >= 1 && c < m * s + CellGeometry::Overlap ? Cover{m - 1, 2} : Cover{m, 1};
    }
    // Narrower cells k span [k s, k s + side): c lies in those from the first whose far edge is
    // beyond c up to m.
    const int first = std::max(0, static_cast<int>(std::floor((c - g.side) / s)) + 1);
    return {first, m - first + 1};
}

/// Lays `layer` over `under`, both premultiplied.
void layOver(float* under, const float* layer) {
    const float through = 1.0F - layer[3];
    for (int c = 0; c < 4; ++c) {
        under[c] = layer[c] + through * under[c];
    }
}

/// 0..1 to 0..255, rounded to nearest; out of range (and NaN) clamped. The value is never
/// negative by then, so adding 0.5 and truncating rounds, and it vectorises where lround does not.
uint8_t toByte(float v) {
    const float scaled = std::max(0.0F, std::min(v, 1.0F)) * 255.0F;
    return static_cast<uint8_t>(scaled + 0.5F);  // NOLINT(bugprone-incorrect-roundings)
}

}  // namespace

void renderView(const CellColors& cells, double viewWidth, double viewHeight, int pixelWidth,
                int pixelHeight, std::vector<uint8_t>& out) {
    pixelWidth = std::max(0, pixelWidth);
    pixelHeight = std::max(0, pixelHeight);
    const size_t stride = static_cast<size_t>(pixelWidth) * 4;
    out.resize(stride * pixelHeight);
    const CellGeometry g = CellGeometry::forView(viewWidth, viewHeight, cells.width);
    if (g.spacing <= 0.0 || cells.height <= 0 || pixelWidth == 0 || pixelHeight == 0) {
        for (size_t k = 0; k < out.size(); k += 4) {
            out[k] = out[k + 1] = out[k + 2] = 0;
            out[k + 3] = 255;
        }
        return;
    }
    const int iMax = cells.width;
    // A line of pixels takes each pixel from a palette of the line: black, each lattice column
    // alone (1 + i), a column laid over its left neighbour (1 + iMax + i), or a run of three
    // columns or more over one pixel, where cells are narrower than their reach (1 + 2 iMax +
    // k, the k-th such run from the left). Which entry a pixel column takes is the same on
    // every line.
    const double pointsPerPixelX = viewWidth / pixelWidth;
    std::vector<int> entry(pixelWidth);
    std::vector<Cover> runs;
    for (int px = 0; px < pixelWidth; ++px) {
        const Cover cover = coverAt((px + 0.5) * pointsPerPixelX, g);
        const int i = (cover.first + cover.count - 1) % iMax;
        if (cover.count > 2 && (runs.empty() || !(runs.back() == cover))) {
            runs.push_back(cover);
        }
        entry[px] = cover.count == 0   ? 0
                    : cover.count == 1 ? 1 + i
                    : cover.count == 2 ? 1 + iMax + i
                                       : 1 + 2 * iMax + static_cast<int>(runs.size()) - 1;
    }
    // The line's colours: each lattice column folded over the line's rows (entries 1 + i), each
    // laid over its left neighbour (entries 1 + iMax + i), and the runs; entry 0 stays black.
    std::vector<float> colours((1 + 2 * static_cast<size_t>(iMax) + runs.size()) * 4, 0.0F);
    std::vector<uint8_t> palette(colours.size());
    float* const alone = &colours[4];
    float* const pairs = &colours[(1 + static_cast<size_t>(iMax)) * 4];
    float* const runColours = colours.data() + (1 + 2 * static_cast<size_t>(iMax)) * 4;
    // Pixel rows with the same cover are the same line: each distinct one is made once.
    const double pointsPerPixelY = viewHeight / pixelHeight;
    Cover previous{-1, -1};
    for (int py = 0; py < pixelHeight; ++py) {
        uint8_t* line = &out[py * stride];
        const Cover rows = coverAt((py + 0.5) * pointsPerPixelY, g);
        if (rows == previous) {
            std::copy(line - stride, line, line);
            continue;
        }
        previous = rows;
        std::fill(alone, alone + static_cast<size_t>(iMax) * 4, 0.0F);
        for (int n = rows.first; n < rows.first + rows.count; ++n) {
            const int j = n % cells.height;
            for (int i = 0; i < iMax; ++i) {
                layOver(alone + static_cast<size_t>(i) * 4, cells.at(i, j));
            }
        }
        for (int i = 0; i < iMax; ++i) {
            float* pair = pairs + static_cast<size_t>(i) * 4;
            const float* left = alone + static_cast<size_t>(i == 0 ? iMax - 1 : i - 1) * 4;
            std::copy(left, left + 4, pair);
            layOver(pair, alone + static_cast<size_t>(i) * 4);
        }
        for (size_t k = 0; k < runs.size(); ++k) {
            float* run = runColours + k * 4;
            std::fill(run, run + 4, 0.0F);
            for (int n = runs[k].first; n < runs[k].first + runs[k].count; ++n) {
                layOver(run, alone + static_cast<size_t>(n % iMax) * 4);
            }
        }
        // One plain loop over every channel, which the compiler vectorises; the picture is opaque.
        for (size_t k = 0; k < colours.size(); ++k) {
            palette[k] = toByte(colours[k]);
        }
        for (size_t k = 3; k < palette.size(); k += 4) {
            palette[k] = 255;
        }
        for (int px = 0; px < pixelWidth; ++px) {
            std::copy_n(&palette[static_cast<size_t>(entry[px]) * 4], 4,
                        line + static_cast<size_t>(px) * 4);
        }
    }
}

}  // namespace quorlith
