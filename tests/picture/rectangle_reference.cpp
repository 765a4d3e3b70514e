/*
 * Draws a lattice the slow, literal way as the expected picture for tests, and judges other
 * pictures against it. DrawnFields supplies repeatable random input, and its `reference` hands
 * drawRectangles pointers into those fields, so they must outlive the drawing. drawRectangles
 * blends one rectangle per type and cell and notes the pixels whose centre falls on an edge.
 * matchesReference then skips those pixels and compares the others, which it reads through a
 * callback so that the picture's storage does not matter.
 */
#include "tests/picture/rectangle_reference.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace quorlith::testing {

namespace {

// Absorbs the rounding error that builds up as drawRectangles adds a fractional spacing again and
// again.
constexpr double kEdgeSlack = 1e-6;  // points

/// First and one-past-last pixel whose centre lies in [a, b); marks centres on a or b.
void pixelSpan(double a, double b, int size, int& first, int& last, std::vector<bool>& edge) {
    // Pixel p has its centre at p + 0.5, so the first one at or after a is ceil(a - 0.5): a = 2
    // gives 2, and b = 9 gives 9, one past pixel 8. Clamping makes a span that lies outside the
    // picture empty.
    first = std::clamp(static_cast<int>(std::ceil(a - 0.5)), 0, size);
    last = std::clamp(static_cast<int>(std::ceil(b - 0.5)), 0, size);
    for (double e : {a, b}) {
        // This is the pixel centre nearest to the edge. With a spacing of 8.5 the second column
        // starts at 10.5, which is the centre of pixel 10, so that pixel is marked; an edge at 11
        // is half a pixel from any centre and marks nothing.
        const double centre = std::round(e - 0.5) + 0.5;
        const int p = static_cast<int>(centre - 0.5);
        if (std::abs(centre - e) < kEdgeSlack && p >= 0 && p < size) {
            edge[p] = true;
        }
    }
}

}  // namespace

void DrawnFields::fillRandom(int types, int iMax, int jMax, bool translucent) {
    // The generator starts afresh on each call, so the same arguments give the same fields. Sites
    // outside iMax by jMax are not written.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int t = 0; t < types; ++t) {
        for (double& channel : color[t]) {
            channel = unit(random);
        }
        alpha[t] = translucent ? 0.3 + 0.7 * unit(random) : 1.0;
        historyMax[t] = translucent ? 1.0 + 2.0 * unit(random) : 1.0;
        for (int i = 0; i < iMax; ++i) {
            for (int j = 0; j < jMax; ++j) {
                const double u = unit(random);
                // In the opaque case the remainder equals exactly one t, so each site has one
                // owner: with 2 types, site (1,0) gives 7 % 2 = 1 and belongs to type 1.
                history[t][i][j] = translucent ? (u < 0.3 ? 0.0 : u * historyMax[t])
                                               : ((i * 7 + j * 3) % types == t ? 1.0 : 0.0);
            }
        }
    }
}

ReferenceInput DrawnFields::reference(int state, int types, int iMax, int jMax) const {
    ReferenceInput in;
    in.state = state;
    in.iMax = iMax;
    in.jMax = jMax;
    in.numTypes = types;
    in.color = color;
    in.opacity = alpha;
    in.history = history;
    in.historyMax = historyMax;
    return in;
}

ReferencePicture drawRectangles(const ReferenceInput& in, int viewWidth, int viewHeight,
                                int pixelsPerPoint) {
    const int width = viewWidth * pixelsPerPoint;
    const int height = viewHeight * pixelsPerPoint;
    const double scale = pixelsPerPoint;
    ReferencePicture out;
    out.width = width;
    out.height = height;
    out.rgb.assign(static_cast<size_t>(width) * height * 3, 0.0);
    out.onEdge.assign(static_cast<size_t>(width) * height, false);
    // Without a model the picture stays black with no edges marked, and the division by iMax below
    // is not reached.
    if (in.state == ModelStateNone) {
        return out;
    }
    std::vector<bool> edgeColumn(width, false);
    std::vector<bool> edgeRow(height, false);
    const double w = viewWidth;
    const double h = viewHeight;
    // The width alone sets the spacing, for rows as well as columns, so cells are square and the
    // height decides how many rows fit.
    const double s = w / in.iMax;
    const double offset = s > 8.0 ? 2.0 : 0.0;
    // Above 8 points a cell stops 2 short of the pitch, which leaves the grid line; otherwise it
    // runs 1 point into the next cell, which is drawn later and so lies on top there.
    const double reach = s > 8.0 ? s - 2.0 : s + 1.0;

    double x = offset;
    int i = 0;
    for (;;) {
        double y = offset;
        int j = 0;
        for (;;) {
            int x0, x1, y0, y1;
            pixelSpan(x * scale, (x + reach) * scale, width, x0, x1, edgeColumn);
            pixelSpan(y * scale, (y + reach) * scale, height, y0, y1, edgeRow);
            for (int t = 0; t < in.numTypes; ++t) {
                // historyMax must not be 0 for a type that is drawn; fillRandom sets it to at
                // least 1.
                const double alpha = in.history[t][i][j] / in.historyMax[t] * in.opacity[t];
                // glColor4f: single precision, every component clamped to 0..1
                const double a =
                    std::clamp(static_cast<double>(static_cast<float>(alpha)), 0.0, 1.0);
                for (int py = y0; py < y1; ++py) {
                    for (int px = x0; px < x1; ++px) {
                        double* p = &out.rgb[(static_cast<size_t>(py) * width + px) * 3];
                        for (int c = 0; c < 3; ++c) {
                            const double colour = std::clamp(
                                static_cast<double>(static_cast<float>(in.color[t][c])), 0.0, 1.0);
                            p[c] = p[c] * (1.0 - a) + colour * a;
                        }
                    }
                }
            }
            // The index wraps after the last row, so a view higher than the lattice repeats it:
            // with 5 rows, the sixth shows row 0 again.
            j = j + 1 > in.jMax - 1 ? 0 : j + 1;
            y += s;
            // The test comes after the drawing, so at least one row is drawn, and so is one that
            // starts exactly at h.
            if (y > h) {
                break;
            }
        }
        i = i + 1 > in.iMax - 1 ? 0 : i + 1;
        x += s;
        if (x > w) {
            break;
        }
    }
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            // All columns share the same row edges, so an edge runs across the whole picture and
            // its column or row alone decides.
            out.onEdge[static_cast<size_t>(py) * width + px] = edgeColumn[px] || edgeRow[py];
        }
    }
    return out;
}

::testing::AssertionResult matchesReference(const ReferencePicture& want, int width, int height,
                                            const PixelReader& pixelAt, int tolerance) {
    if (width != want.width || height != want.height) {
        return ::testing::AssertionFailure() << "drawn " << width << "x" << height << ", expected "
                                             << want.width << "x" << want.height;
    }
    int compared = 0;
    int differing = 0;
    std::ostringstream first;
    for (int y = 0; y < want.height; ++y) {
        for (int x = 0; x < want.width; ++x) {
            // Such pixels may rightly belong to either rectangle, so they count neither as
            // compared nor as differing.
            if (want.isOnEdge(x, y)) {
                continue;
            }
            ++compared;
            const std::array<int, 3> got = pixelAt(x, y);
            const double* rgb = want.at(x, y);
            bool same = true;
            for (int c = 0; c < 3; ++c) {
                same = same && std::abs(got[c] - rgb[c] * 255.0) <= tolerance;
            }
            if (!same && ++differing <= 5) {
                first << " (" << x << "," << y << " from bottom: got " << got[0] << " " << got[1]
                      << " " << got[2] << ", want " << rgb[0] * 255 << " " << rgb[1] * 255 << " "
                      << rgb[2] * 255 << ")";
            }
        }
    }
    // Without this, a picture with nearly all its pixels on edges would pass with hardly anything
    // compared. A 160x100 view needs at least 8000 pixels left.
    if (compared < want.width * want.height / 2) {
        return ::testing::AssertionFailure() << "only " << compared << " pixels away from edges";
    }
    if (differing > 0) {
        return ::testing::AssertionFailure()
               << differing << " of " << compared << " pixels differ:" << first.str();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace quorlith::testing
