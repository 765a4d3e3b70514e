#pragma once
// The builders of the main window's panels, one file each in ui/window/ (internal to the window).
//
// Each makes its panel's controls into the controller's outlets, with their titles, ranges,
// initial values, tooltips and accessible names; leaves them as they are before the first lattice
// (only the ways to one are open: the stepper, initialise, open and the two sliders; what the
// set-up enables starts disabled, what the refreshers show or hide starts hidden); lays them out;
// and connects them to the controller's actions. UI thread.

class QWidget;

namespace quorlith {

class MainViewController;

namespace window {

/// Open, Save, Save Picture and the status line (laid out by buildSetupStrip, so made first);
/// Ctrl+O and Ctrl+S press Open and Save in `window` while they are enabled.
void buildSystemFileControls(MainViewController& controller, QWidget* window);
/// The strip below the view: set up, run, paint, and the system file controls.
void buildSetupStrip(MainViewController& controller, QWidget* strip);
void buildPixelTypePanel(MainViewController& controller, QWidget* box);
/// The selected rule's panel, with the button that deletes the rule it shows.
void buildSelectedRulePanel(MainViewController& controller, QWidget* box);
void buildNewRuleForm(MainViewController& controller, QWidget* box);
/// The plot of live densities and the choice of its two types.
void buildDensityPanel(MainViewController& controller, QWidget* box);

}  // namespace window
}  // namespace quorlith
