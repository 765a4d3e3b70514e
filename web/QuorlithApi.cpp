/*
 * Lets a web page run one lattice system through plain C functions built with Emscripten. The
 * calls share a single session, made on first use, which holds the model, the sweep count and the
 * last message, strings, picture and observables. Returned pointers point into that session, so
 * the page must copy what it wants to keep before a later call replaces it. A page opens a system
 * from text first, then sweeps, draws, observes, sets values or paints.
 */
#include "web/QuorlithApi.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "batch/SystemOverrides.h"
#include "engine/f_ran0.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "model/LatticeModel.h"
#include "model/Log.h"
#include "picture/LatticeImage.h"
#include "picture/LatticePicture.h"

namespace {

using namespace quorlith;

/// The page's one system and what the interface hands out, kept until replaced.
struct Session {
    // Made with the session, so it can be used before anything is opened; the model's state tells
    // whether a system is open.
    std::unique_ptr<LatticeModel> model = std::make_unique<LatticeModel>();
    int64_t sweeps = 0;  // since the system was opened, with or without the trails
    std::string message;
    std::string text;
    std::string name;
    LatticeSnapshot snapshot;
    CellColors cells;
    std::vector<uint8_t> view;
    RgbaImage image;
    Observables observed;  // as of the last quorlith_observe
};

// The first call builds the session and silences the log. The object is never deleted, so its
// buffers outlive the calls that return them.
Session& session() {
    static Session* const one = [] {
        // The reader's refusal comes back in its outcome; the log would only repeat it.
        setLogSink([](const std::string&) {});
        return new Session;
    }();
    return *one;
}

bool hasSystem() {
    return session().model->getState() != ModelStateNone;
}

}  // namespace

extern "C" {

// Returns 1 when the system opened, 0 when it was refused. The message is set either way: after a
// 1 it holds the reader's warning, if any, so test the result and not the message.
EMSCRIPTEN_KEEPALIVE int quorlith_open(const char* text, unsigned seed) {
    Session& s = session();
    if (seed < Ran0::kMinSeed || seed > Ran0::kMaxSeed) {
        s.message = "the seed must be a whole number 1 to " + std::to_string(Ran0::kMaxSeed);
        return 0;
    }
    // A refused text must leave the current system and its random sequence as they were.
    const Ran0 before = fRan0Source();
    // Seeded before the read, so that what the reader does to the sequence stays in force on
    // success.
    fRan0Reseed(seed);
    const ReadOutcome read = readSystemText(text, *s.model);
    if (!read.opened) {
        fRan0Source() = before;
        s.message = read.reason;
        return 0;
    }
    s.sweeps = 0;
    s.message = read.warning;
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* quorlith_message() {
    return session().message.c_str();
}

// Runs all the sweeps before returning, and returns how many ran: the full count, or 0 with no
// system or a count below 1.
EMSCRIPTEN_KEEPALIVE int quorlith_sweep(int count, int history) {
    if (!hasSystem() || count <= 0) {
        return 0;
    }
    Session& s = session();
    for (int k = 0; k < count; ++k) {
        if (history != 0) {
            s.model->sweepOnce();
        } else {
            s.model->sweepOnceWithoutHistory();
        }
    }
    s.sweeps += count;
    return count;
}

// A double reaches JavaScript as an ordinary number, exact up to 2^53 sweeps.
EMSCRIPTEN_KEEPALIVE double quorlith_sweep_count() {
    return static_cast<double>(session().sweeps);
}

// On a fault the text comes back empty and the reason is in the message. On success the message
// keeps its older content.
EMSCRIPTEN_KEEPALIVE const char* quorlith_system_text() {
    Session& s = session();
    SystemText written = writeSystemText(*s.model);
    s.text = std::move(written.text);
    if (!written.fault.empty()) {
        s.text.clear();
        s.message = written.fault;
    }
    return s.text.c_str();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* quorlith_picture(int scale) {
    Session& s = session();
    // Cleared first, so that with no system the width and height read 0 along with the null
    // pointer.
    s.image = RgbaImage{};
    if (!hasSystem()) {
        return nullptr;
    }
    s.snapshot.captureFrom(*s.model);
    composeCells(s.snapshot, s.cells);
    drawLatticeRgba(s.cells, scale, s.view, s.image);
    return s.image.width == 0 ? nullptr : s.image.rgba.data();
}

EMSCRIPTEN_KEEPALIVE int quorlith_picture_width() {
    return session().image.width;
}

EMSCRIPTEN_KEEPALIVE int quorlith_picture_height() {
    return session().image.height;
}

EMSCRIPTEN_KEEPALIVE int quorlith_i_max() {
    return hasSystem() ? session().model->getIMax() : 0;
}

EMSCRIPTEN_KEEPALIVE int quorlith_j_max() {
    return hasSystem() ? session().model->getJMax() : 0;
}

EMSCRIPTEN_KEEPALIVE int quorlith_type_count() {
    return hasSystem() ? session().model->getNumPixelTypes() : 0;
}

EMSCRIPTEN_KEEPALIVE const char* quorlith_type_name(int t) {
    Session& s = session();
    // One buffer serves every name: asking for type 1 replaces the text returned for type 0. With
    // no system the type count is 0, so any index gives an empty name.
    s.name = t >= 0 && t < quorlith_type_count() ? s.model->getPixelName(t) : std::string();
    return s.name.c_str();
}

EMSCRIPTEN_KEEPALIVE double quorlith_type_color(int t, int component) {
    if (t < 0 || t >= quorlith_type_count()) {
        return 0.0;
    }
    const LatticeModel& model = *session().model;
    switch (component) {
        case 0:
            return model.getPixelColorR(t);
        case 1:
            return model.getPixelColorG(t);
        case 2:
            return model.getPixelColorB(t);
        default:
            return 0.0;
    }
}

EMSCRIPTEN_KEEPALIVE double quorlith_type_alpha(int t) {
    return t >= 0 && t < quorlith_type_count() ? session().model->getPixelAlpha(t) : 0.0;
}

// Takes the figures that the census, energy and unlike calls then read. They do not follow the
// model: after observing and then sweeping 10 times, the energy is still the one from before those
// sweeps.
EMSCRIPTEN_KEEPALIVE void quorlith_observe() {
    Session& s = session();
    s.observed = hasSystem() ? s.model->takeObservables() : Observables{};
}

EMSCRIPTEN_KEEPALIVE int quorlith_census(int t) {
    if (t < 0 || t >= quorlith_type_count()) {
        return 0;
    }
    return static_cast<int>(session().observed.census.count[t]);
}

EMSCRIPTEN_KEEPALIVE double quorlith_energy() {
    return session().observed.energy;
}

EMSCRIPTEN_KEEPALIVE double quorlith_unlike() {
    return session().observed.unlike;
}

EMSCRIPTEN_KEEPALIVE int quorlith_set(const char* name, double value) {
    Session& s = session();
    if (!hasSystem()) {
        s.message = "no system is open";
        return 0;
    }
    s.message = batch::applyOverrides(*s.model, {batch::Override{name, value}});
    // An empty message means success, so a successful call also wipes any earlier message.
    return s.message.empty() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int quorlith_set_paint_type(int t) {
    if (t < 0 || t >= quorlith_type_count()) {
        return 0;
    }
    session().model->setPaintbrushColor(t);
    return 1;
}

EMSCRIPTEN_KEEPALIVE void quorlith_stroke_begin(double width, double height, double x, double y) {
    // Written as a negated comparison so that NaN is turned away too; a test for width <= 0.0
    // would let it through.
    if (!hasSystem() || !(width > 0.0) || !(height > 0.0)) {
        return;
    }
    LatticeModel& model = *session().model;
    // Set before the stroke begins, because the model maps the point with this size.
    model.setDrawGeometry(width, height);
    model.beginPaintStroke(x, y);
}

EMSCRIPTEN_KEEPALIVE void quorlith_stroke_move(double x, double y) {
    session().model->continuePaintStroke(x, y);
}

EMSCRIPTEN_KEEPALIVE void quorlith_stroke_end() {
    session().model->endPaintStroke();
}

}  // extern "C"
