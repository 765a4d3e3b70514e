#include "picture/LatticePicture.h"

#include <algorithm>
#include <cmath>

namespace quorlith {

void LatticeSnapshot::capture(int modelState, int latticeI, int latticeJ, int types,
                              const double (&siteColor)[MaxPixelTypes][3],
                              const double (&siteAlpha)[MaxPixelTypes],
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

uint8_t toByte(double v) {
    // Nearest, halves up: the value is not negative, so adding 0.5 and truncating rounds it
    // without a call into the maths library (lround), four times per site.
    return static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
}

}  // namespace

void composeCells(const LatticeSnapshot& snapshot, CellPicture& out) {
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
            const double max = snapshot.historyMax[t];
            const double opacity = snapshot.opacity[t];
            const double r = snapshot.color[t][0];
            const double g = snapshot.color[t][1];
            const double b = snapshot.color[t][2];
            for (int j = 0; j < jMax; ++j) {
                // Clamped as a GL colour is; NaN (no maximum yet) counts as clear.
                double a = h[j] / max * opacity;
                a = a > 0.0 ? std::min(a, 1.0) : 0.0;
                red[j] = red[j] * (1.0 - a) + r * a;
                green[j] = green[j] * (1.0 - a) + g * a;
                blue[j] = blue[j] * (1.0 - a) + b * a;
                clear[j] *= 1.0 - a;
            }
        }
        for (int j = 0; j < jMax; ++j) {
            uint8_t* texel = &out.rgba[(static_cast<size_t>(j) * iMax + i) * 4];
            texel[0] = toByte(red[j]);
            texel[1] = toByte(green[j]);
            texel[2] = toByte(blue[j]);
            texel[3] = toByte(1.0 - clear[j]);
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
    g.rows = 1 + std::max(0, static_cast<int>(std::floor((viewHeight - g.startOffset) / g.spacing)));
    return g;
}

}  // namespace quorlith
