#pragma once
// What assistive technology reads and sets on a DoubleSlider: the value it shows, in its own
// units, rather than the knob's integer position.

namespace quorlith {

/// Makes every DoubleSlider report and take its double value through the accessible value
/// interface. Idempotent; DoubleSlider's constructor calls it. UI thread.
void installDoubleSliderAccessibility();

}  // namespace quorlith
