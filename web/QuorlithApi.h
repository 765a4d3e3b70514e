#pragma once
// The C interface of the web page's WebAssembly module: one system at a time, driven from
// JavaScript on the page's one thread (no run loop thread: the page calls quorlith_sweep from
// its animation frames). Texts go in and out as NUL-terminated UTF-8 in the module's memory; a
// returned pointer stays valid until the next call that returns one of its kind.

#include <cstdint>

extern "C" {

/// Seeds the random source with `seed` (1..2^31-1, as quorlith-batch --seed) and opens the system
/// of `text`, as quorlith-batch opens a file. Returns 1 when it became the current system; 0
/// leaves the previous system as it was, and quorlith_message() says why.
int quorlith_open(const char* text, unsigned seed);
/// Why the last open or setting failed, or the warning of the last open ("" when none).
const char* quorlith_message();

/// Runs `count` sweeps; with `history` 0 they leave the mobile history (the trails) as it was,
/// as quorlith-batch's sweeps without pictures do. Returns the sweeps run (0 without a system).
int quorlith_sweep(int count, int history);
/// Sweeps run since the current system was opened.
double quorlith_sweep_count();

/// The system as its file holds it (quorlith-batch's --out bytes); "" and a message when it
/// cannot be written.
const char* quorlith_system_text();

/// The lattice's picture as quorlith-batch --png --scale draws it: width x height RGBA bytes,
/// top row first, opaque. Null for a scale outside 1..8 or without a system.
const uint8_t* quorlith_picture(int scale);
int quorlith_picture_width();
int quorlith_picture_height();

int quorlith_i_max();
int quorlith_j_max();
int quorlith_type_count();
const char* quorlith_type_name(int t);
/// Red (0), green (1) or blue (2) of type t, 0..1.
double quorlith_type_color(int t, int component);
/// The opacity of type t, 0..1.
double quorlith_type_alpha(int t);
/// Measures the lattice once (LatticeModel::takeObservables): what the three calls below read
/// until the next call. All zero without a system.
void quorlith_observe();
/// Sites holding type t at the last quorlith_observe.
int quorlith_census(int t);
/// The mean energy per site (in units of kT) and the fraction of unlike neighbour pairs at the
/// last quorlith_observe.
double quorlith_energy();
double quorlith_unlike();

/// Sets NAME to VALUE as quorlith-batch --set NAME=VALUE does: a rule's parameter or a pixel
/// type's field, named as the window names them. Returns 1 when set; else 0 and a message.
int quorlith_set(const char* name, double value);

/// The type that painting writes (0..types-1); others are refused (returns 0).
int quorlith_set_paint_type(int t);
/// A paint stroke as the window's mouse paints: positions in points of a view `width` x `height`
/// that shows the lattice (origin bottom-left, i along the width). Every site the pointer passes
/// takes the paint type at full strength.
void quorlith_stroke_begin(double width, double height, double x, double y);
void quorlith_stroke_move(double x, double y);
void quorlith_stroke_end();
}
