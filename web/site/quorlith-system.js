// One system in the WebAssembly module, with JavaScript values in and out: the page and the
// Node tests both go through this, never through the module's functions directly.
"use strict";

class QuorlithSystem {
  /// `module`: what the loader's createQuorlith() resolves to.
  constructor(module) {
    this.m = module;
  }

  /// Opens the system of `text` with `seed`; returns "" on success, else the reader's message.
  open(text, seed) {
    const opened = this.withText(text, (pointer) => this.m._quorlith_open(pointer, seed >>> 0));
    return opened ? "" : this.message() || "the system could not be opened";
  }

  /// The warning of the last open, or why the last open or setting failed.
  message() {
    return this.m.UTF8ToString(this.m._quorlith_message());
  }

  sweep(count, withHistory) {
    return this.m._quorlith_sweep(count, withHistory ? 1 : 0);
  }

  sweepCount() {
    return this.m._quorlith_sweep_count();
  }

  systemText() {
    return this.m.UTF8ToString(this.m._quorlith_system_text());
  }

  /// The picture at `scale` pixels per site: {width, height, rgba (a copy)}, or null.
  picture(scale) {
    const pointer = this.m._quorlith_picture(scale);
    if (!pointer) {
      return null;
    }
    const width = this.m._quorlith_picture_width();
    const height = this.m._quorlith_picture_height();
    const rgba = new Uint8ClampedArray(this.m.HEAPU8.buffer, pointer, width * height * 4).slice();
    return { width, height, rgba };
  }

  iMax() {
    return this.m._quorlith_i_max();
  }

  jMax() {
    return this.m._quorlith_j_max();
  }

  /// Every pixel type: {name, color: [r, g, b] 0..1, alpha}.
  types() {
    const types = [];
    for (let t = 0; t < this.m._quorlith_type_count(); ++t) {
      types.push({
        name: this.m.UTF8ToString(this.m._quorlith_type_name(t)),
        color: [0, 1, 2].map((c) => this.m._quorlith_type_color(t, c)),
        alpha: this.m._quorlith_type_alpha(t),
      });
    }
    return types;
  }

  /// One pass over the lattice: the sites of each type (in type order), the mean energy per site
  /// (kT) and the fraction of unlike neighbour pairs.
  observe() {
    this.m._quorlith_observe();
    const counts = [];
    for (let t = 0; t < this.m._quorlith_type_count(); ++t) {
      counts.push(this.m._quorlith_census(t));
    }
    return { counts, energy: this.m._quorlith_energy(), unlike: this.m._quorlith_unlike() };
  }

  /// Sets a rule's parameter or a type's field by name; "" on success, else why not.
  set(name, value) {
    return this.withText(name, (pointer) => this.m._quorlith_set(pointer, value)) ? "" : this.message();
  }

  setPaintType(t) {
    return this.m._quorlith_set_paint_type(t) === 1;
  }

  /// A stroke in a view `width` x `height` points, positions from the bottom-left.
  strokeBegin(width, height, x, y) {
    this.m._quorlith_stroke_begin(width, height, x, y);
  }

  strokeMove(x, y) {
    this.m._quorlith_stroke_move(x, y);
  }

  strokeEnd() {
    this.m._quorlith_stroke_end();
  }

  withText(text, use) {
    const size = this.m.lengthBytesUTF8(text) + 1;
    const pointer = this.m._malloc(size);
    try {
      this.m.stringToUTF8(text, pointer, size);
      return use(pointer);
    } finally {
      this.m._free(pointer);
    }
  }
}

if (typeof module !== "undefined") {
  module.exports = { QuorlithSystem };
}
