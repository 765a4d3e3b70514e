#pragma once
// The builders of the main window's panels, one file each in ui/window/ (internal to the window).
//
// Each makes its panel's controls into the controller's outlets, with their titles, ranges,
// initial values, tooltips and accessible names; leaves them as they are before the first lattice
// (only the ways to one are open: the stepper, initialise, open and the two sliders; what the
// set-up enables starts disabled, what the refreshers show or hide starts hidden); lays them out;
// and connects them to the controller's actions. UI thread.

class QMenuBar;
class QWidget;

namespace quorlith {

class MainViewController;

namespace window {

/// Open, Save, Save Picture and the status line (laid out by buildSetupStrip, so made first).
void buildSystemFileControls(MainViewController& controller);
/// The menu bar of `window`: File (Open…, Save…, Save Picture…, Quit), View (Full Screen) and Help
/// (About Quorlith). An item that stands for a button presses it and is enabled exactly when the
/// button is; Open…, Quit and About are always enabled. Made after the panels.
QMenuBar* buildMenuBar(MainViewController& controller, QWidget* window);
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
