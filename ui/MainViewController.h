#pragma once
// The controller of the main window: the actions and panel refreshers of every control, declared
// here panel by panel and implemented one file per panel in ui/controller/ (start-up in
// MainViewController.cpp). It keeps no copy of model data: a handler reads its control, writes
// into the model, and refreshes the controls that show the value. Its references to the window's
// controls and to the model are weak (the window owns them all); the window sets them and connects
// the actions, then calls awakeFromNib(). Every member is for the UI thread.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>

#include "ui/DensityHistory.h"
#include "ui/SweepRateMeter.h"

class QColor;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace quorlith {

class ColorSwatchButton;
class DoubleSlider;
class GraphicalLatticeModelGL;
class GraphicalPlot;

class MainViewController : public QObject {
    Q_OBJECT
public:
    explicit MainViewController(QObject* parent = nullptr);

    // ==== Start-up (ui/MainViewController.cpp) ====

    /// Puts the panel in its state before the first lattice and starts the refresh timers: the
    /// stepper and its text show 2, the resolution text shows the resolution slider's value, and
    /// the model gets the speed slider's speed. The window calls it once, at the end of its
    /// constructor, when every outlet is set and every action connected.
    void awakeFromNib();
    /// Brings the panel into its working state once a lattice exists (after the first
    /// initialisation or the opening of a system file): lists rebuilt with position 0 selected;
    /// initialise, the stepper and open disabled for good; run, full screen, save and the pixel,
    /// paint and new-rule controls enabled.
    void awakenControls();

    // Outlets (weak; set by the window before awakeFromNib)
    QPointer<QWidget> myWindow;
    QPointer<GraphicalLatticeModelGL> myGraphicalLatticeModel;

    // ==== Setup and run (ui/controller/SetupAndRun.cpp) ====

    QPointer<QSpinBox> stepperNumPixelTypes;
    QPointer<QLabel> textNumPixelTypes;
    QPointer<QPushButton> buttonInitialiseModel;
    QPointer<QPushButton> buttonRemakeModel;
    QPointer<DoubleSlider> sliderWidthHeight;
    QPointer<QLabel> textWidthHeight;
    /// The lattice's size in sites, beside the resolution that made it.
    QPointer<QLabel> textLatticeSize;
    QPointer<DoubleSlider> sliderSimulationSpeed;
    QPointer<QPushButton> buttonRunModel;
    QPointer<QPushButton> buttonStopModel;
    QPointer<QComboBox> listPaintType;
    QPointer<ColorSwatchButton> colorPaintType;
    QPointer<QCheckBox> checkPauseWhilePaint;
    QPointer<QPushButton> buttonFullScreen;
    QPointer<QLabel> labelPainterHelp;
    /// The speed setting and, while the simulation runs, the sweeps per second measured.
    QPointer<QLabel> labelSimulationSpeed;

    /// Shows the paint type's colour.
    void refreshSelectedPaintTool();
    /// Shows the lattice's size in sites.
    void refreshLatticeSize();

public slots:
    void stepperChanged();
    void sliderWidthHeightChanged();
    /// A new system of the stepper's number of pixel types on a lattice that fits the view.
    void buttonInitializeModelAction();
    /// A new random lattice that fits the view, keeping the system.
    void buttonRemakeModelClick();
    void sliderSimulationSpeedChanged();
    void buttonRunLatticeModelAction();
    void buttonStopLatticeModelAction();
    /// Gives the model the check box's state as its pause-while-painting flag.
    void checkPauseWhilePaintChanged();
    void listPaintTypeChanged();
    /// Shows the panel stopped (Escape always leaves the simulation stopped) and the view full
    /// screen; a running simulation goes on there.
    void EnterFullScreen();

public:
    // ==== Pixel type panel (ui/controller/PixelType.cpp) ====

    QPointer<QComboBox> listSelectPixelType;
    QPointer<QLineEdit> textPixelName;
    QPointer<ColorSwatchButton> colorSelectedPixelColor;
    QPointer<DoubleSlider> sliderSelectedPixelPersistence;
    QPointer<DoubleSlider> sliderSelectedPixelTrans;
    QPointer<QPushButton> buttonAddNewPixel;
    QPointer<QCheckBox> checkImmobilePixel;
    QPointer<QCheckBox> checkMasqueradePixel;
    QPointer<QLabel> labelMasqueradeType;
    QPointer<QComboBox> listMasqueradeType;
    QPointer<ColorSwatchButton> colorMasqueradeType;
    QPointer<DoubleSlider> sliderPixelField;
    QPointer<QLabel> textPixelField;
    QPointer<QPushButton> buttonZeroPixelField;

    /// Rebuilds every pop-up of pixel types, keeping their selections, and refreshes what they
    /// show.
    void refreshPixelLists();
    /// Shows the pixel type selected in listSelectPixelType.
    void refreshSelectedPixel();
    /// Rebuilds the masquerade pop-up: every type but the selected one.
    void refreshMasqueradePixelList();
    /// Shows the colour of the type the selected type masquerades as (it has one).
    void refreshSelectedMasqueradePixel();

public slots:
    void listSelectedPixelChanged();
    void textPixelNameChanged();
    /// The colour the user chose in the selected type's colour well.
    void colorSelectedPixelColorChanged(const QColor& color);
    void sliderSelectedPixelPersChanged();
    void sliderSelectedPixelTransChanged();
    void sliderPixelFieldChanged();
    void buttonZeroPixelFieldPushed();
    void checkImmobilePixelChanged();
    void checkMasqueradePixelChanged();
    void listMasqueradeTypeChanged();
    void buttonAddNewPixelClicked();

public:
    // ==== The selected rule (ui/controller/SelectedRule.cpp) ====

    QPointer<QComboBox> listSelectedRule;
    QPointer<QLineEdit> textSelectedRuleName;
    QPointer<QLabel> textSelectedRuleType;
    QPointer<QCheckBox> checkSelectedRuleDisabled;
    QPointer<QCheckBox> checkSelectedRuleIgnoreEnergy;
    QPointer<QLabel> textSelectedRulePixelA;
    QPointer<QLabel> textSelectedRulePixelB;
    QPointer<ColorSwatchButton> colorSelectedRulePixelA;
    QPointer<ColorSwatchButton> colorSelectedRulePixelB;
    QPointer<DoubleSlider> sliderSelectedRuleParam;
    QPointer<QLabel> textSelectedRuleParam;
    QPointer<QPushButton> buttonZeroParam;
    QPointer<QComboBox> listSelectedRuleFacNum;
    QPointer<QLabel> labelSelectedRuleFacNum;
    QPointer<QComboBox> listSelectedRuleFacPixel;
    QPointer<QLabel> labelSelectedRuleFacPixel;
    QPointer<ColorSwatchButton> colorSelectedRuleFacPixel;

    /// Rebuilds the rule pop-up; shows the selected rule, or clears the inspector without rules.
    void refreshRuleList();
    /// The inspector's cleared state.
    void noSelectedRule();
    /// Shows the rule selected in listSelectedRule.
    void refreshSelectedRule();
    /// Selects the selected rule's facilitating type and shows its colour; nothing without rules.
    void refreshSelectedFacPixel();

public slots:
    void listSelectedRuleChanged();
    void textRuleNameChanged();
    void checkSelectedRuleDisabledChanged();
    void checkSelectedRuleIgnoreEnergyChanged();
    void sliderSelectedRuleParamChanged();
    void buttonZeroParamClicked();
    void listSelectedRuleFacNumChanged();
    void listSelectedRuleFacPixelChanged();

public:
    // ==== New and delete rule (ui/controller/NewAndDeleteRule.cpp) ====

    QPointer<QLineEdit> textNewRuleName;
    QPointer<QComboBox> listNewRuleType;
    QPointer<QComboBox> listNewRulePixelA;
    QPointer<QComboBox> listNewRulePixelB;
    QPointer<ColorSwatchButton> colorNewRulePixelA;
    QPointer<ColorSwatchButton> colorNewRulePixelB;
    QPointer<QPushButton> buttonAddNewRule;
    /// In the selected rule's box: deletes the rule it shows.
    QPointer<QPushButton> buttonDelRule;

    /// Shows the colour of the end point chosen in the new-rule list, hidden for "Any pixel type".
    void refreshNewRulePixelA();
    void refreshNewRulePixelB();

public slots:
    void listNewRulePixelAChanged();
    void listNewRulePixelBChanged();
    void buttonAddNewRuleClicked();
    void buttonDelRuleClicked();

public:
    // ==== System files and the picture (ui/controller/SystemFiles.cpp) ====

    QPointer<QPushButton> buttonOpenSystem;
    QPointer<QPushButton> buttonSaveSystem;
    /// Saves the lattice view as a PNG picture, exactly as drawn.
    QPointer<QPushButton> buttonSavePicture;
    /// The outcome of the last file action, a refusal with its reason among them.
    QPointer<QLabel> textStatusLine;

    /// Opens the system file at `path` as the Open button does after its dialog: on success the
    /// panel shows the system; a refused file changes nothing and the status line says why.
    /// Returns whether it opened. UI thread, holding no UiLock (the reader ends the run loop).
    bool openSystemPath(const QString& path);
    /// Starts `program FILE` for a system file chosen while this window holds a system, so that
    /// it opens in a window of its own. Empty: this program (QCoreApplication's).
    QString newWindowProgram;

public slots:
    void buttonSaveSystemClicked();
    void buttonOpenSystemClicked();
    void buttonSavePictureClicked();
    /// File > Open…: Open's action before the first lattice; afterwards the chosen file opens in
    /// a new window, a new process of newWindowProgram.
    void menuOpenSystemAction();
    /// Help > About Quorlith: the program's name, version and purpose.
    void menuAboutAction();

public:
    // ==== The window's title (ui/controller/WindowTitle.cpp): the system's file, or "Untitled",
    // and whether the system has changed since it was opened or saved ====

    /// How far the lattice has come: the sweeps made and the sites painted since the model was
    /// made.
    struct LatticeChanges {
        int64_t sweeps = 0;
        int64_t paintedSites = 0;
    };
    LatticeChanges latticeChanges() const;
    /// Names the system's file in the title (an empty path: "Untitled") and shows the system
    /// unchanged: as it was saved or opened when its lattice stood at `saved`.
    void showSystemFile(const QString& path, LatticeChanges saved);
    /// Marks the system changed since it was opened or saved: an edit of a pixel type, a rule or
    /// the lattice. Painting and sweeps are noticed by refreshSystemModified.
    void systemEdited();
    /// Marks the system changed when sites were painted or sweeps made since it was saved.
    void refreshSystemModified();

public:
    // ==== Live densities (ui/controller/Densities.cpp): the fraction of sites of two chosen
    // pixel types over the latest samples ====

    QPointer<GraphicalPlot> plotDensities;
    QPointer<QComboBox> listPlotTypeRed;
    QPointer<QComboBox> listPlotTypeGreen;
    /// The plot's levels: "1" beside its top edge, "0" beside its bottom edge.
    QPointer<QLabel> labelPlotLevelOne;
    QPointer<QLabel> labelPlotLevelZero;
    /// The sweeps, counted from the lattice's start, of the oldest and the latest sample shown.
    QPointer<QLabel> textPlotFirstSweep;
    QPointer<QLabel> textPlotLastSweep;
    /// The legend: each series' colour and its pixel type.
    QPointer<QLabel> textPlotLegendRed;
    QPointer<QLabel> textPlotLegendGreen;

    /// Feeds the plot the sampled densities of the two chosen types, oldest at the left, and shows
    /// their sweeps and the legend.
    void refreshDensityPlot();

public slots:
    void listPlotTypeChanged();

private:
    // Setup and run
    /// The lattice for the view's size at the resolution slider's value; false (and a log line)
    /// when the view is too small for one cell, so that nothing changes.
    bool latticeSizeFits(int& iMax, int& jMax) const;
    void showRunControls(bool running);
    /// The speed label: the speed setting, and the measured sweeps per second while running.
    void refreshSimulationSpeed();

    // New rule
    void refreshNewRulePixel(QComboBox* list, ColorSwatchButton* swatch);

    // System files
    /// Shows `message` in the status line.
    void showStatus(const QString& message);
    /// The open dialog's answer; empty (and the cancel logged) when it was cancelled.
    QString askForSystemToOpen();
    /// Starts newWindowProgram with the system file at `path`; the status line says how it went.
    void openInNewWindow(const QString& path);

    // Live densities
    /// Adds a census to the densities when a sweep has completed since the last one.
    void sampleDensities();
    /// A new lattice: the densities start again.
    void restartDensities();

    QTimer rateTimer_;
    QElapsedTimer clock_;
    SweepRateMeter rateMeter_;
    QTimer densityTimer_;
    DensityHistory densities_;
    int64_t sweepsAtLastSample_ = -1;
    int64_t sweepsAtLatticeStart_ = 0;
    // The window's title: where the lattice stood when the system was last saved or opened.
    LatticeChanges saved_;
};

}  // namespace quorlith
