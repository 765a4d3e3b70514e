// The real window on a display: its start-up state, initialise and remake at the sizes the view
// gives, run and stop, full screen, the paint controls, the keyboard, and quitting while running.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "files/SystemFileReader.h"
#include "model/Log.h"
#include "tests/ui/window_fixture.h"
#include "ui/AppDelegate.h"
#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"

namespace quorlith::testing {
namespace {

using WindowStartTest = WindowTest;

// The window has just been shown and nothing has been clicked. The speed has no fixed expected
// number: the slider's own value must already have reached the model, so a different starting
// speed passes as long as it is at least 1.
TEST_F(WindowStartTest, ShowsTwoTypesTheResolutionAndSendsTheSpeed) {
    EXPECT_EQ(c().stepperNumPixelTypes->value(), 2);
    EXPECT_EQ(c().textNumPixelTypes->text(), "2");
    EXPECT_EQ(c().sliderWidthHeight->intValue(), 100);
    EXPECT_EQ(c().textWidthHeight->text(), "100");
    EXPECT_EQ(c().sliderWidthHeight->minValue(), 4.0);
    EXPECT_EQ(c().sliderWidthHeight->maxValue(), 254.0);
    EXPECT_GE(c().sliderSimulationSpeed->intValue(), 1);
    EXPECT_EQ(modelSpeed(model()), c().sliderSimulationSpeed->intValue());
    EXPECT_EQ(model().getState(), ModelStateNone);
    EXPECT_FALSE(window_->windowIcon().pixmap(64).isNull()) << "the window has no icon";
    EXPECT_EQ(model().getWidth(), 502.0);
    EXPECT_EQ(model().getHeight(), 502.0);
}

TEST_F(WindowStartTest, OnlyTheWaysToAFirstLatticeAreOpen) {
    // The element type is spelled out because the entries are different widget classes. A bare
    // braced list could not deduce one type for them, while here each converts to QWidget*.
    for (QWidget* open : std::initializer_list<QWidget*>{
             c().buttonInitialiseModel, c().stepperNumPixelTypes, c().buttonOpenSystem,
             c().sliderWidthHeight, c().sliderSimulationSpeed}) {
        EXPECT_TRUE(open->isEnabled()) << open->accessibleName().toStdString();
    }
    for (QWidget* closed : std::initializer_list<QWidget*>{
             c().buttonRemakeModel, c().buttonRunModel, c().buttonStopModel, c().buttonFullScreen,
             c().buttonSaveSystem, c().listPaintType, c().checkPauseWhilePaint,
             c().listSelectPixelType, c().textPixelName, c().colorSelectedPixelColor,
             c().buttonAddNewPixel, c().listSelectedRule, c().buttonDelRule, c().buttonAddNewRule,
             c().listNewRulePixelA}) {
        EXPECT_FALSE(closed->isEnabled()) << closed->accessibleName().toStdString();
    }
    // Read apart from the enabled state: the box is disabled until there is a lattice, but it must
    // already be unticked, since a run started later takes its pause setting from it.
    EXPECT_FALSE(c().checkPauseWhilePaint->isChecked());
}

TEST_F(WindowStartTest, TheSmallestWindowLeavesTheViewRoomForALattice) {
    window_->resize(100, 100);
    // 100 x 100 is below the window's minimum, so Qt holds the size at minimumSize(). Waiting for
    // equality shows that the limit has been applied.
    ASSERT_TRUE(processEventsUntil([&] { return window_->size() == window_->minimumSize(); }));
    // The view gets its new width from the layout, which can come after the window's own resize.
    // Without this wait the checks below could read the old, larger view.
    ASSERT_TRUE(processEventsUntil([&] {
        return model().getWidth() == window_->width() - ViewLeftMargin - ControlColumnWidth;
    }));
    EXPECT_GE(model().getWidth(), MinViewSide);
    EXPECT_GE(model().getHeight(), MinViewSide);
    // The coarsest resolution still gives a lattice there.
    setResolution(4);
    initialise();
    // At resolution 4 a cell is 502 / 4 = 125.5 points wide, so two cells a side need a view of at
    // least 251 points each way.
    EXPECT_GE(model().getIMax(), 2);
    EXPECT_GE(model().getJMax(), 2);
}

// Walks the widget tree instead of a list of controls, so a control added later is checked too,
// without a change here.
TEST_F(WindowStartTest, EveryControlSaysWhatItDoes) {
    const auto controls = window_->findChildren<QWidget*>();
    int described = 0;
    // The parts of a pop-up, a stepper or the menu bar (its items speak by their text).
    const auto isPartOfAControl = [](const QWidget* w) {
        // The walk starts at the parent, so a combo box or stepper does not count as part of
        // itself and is still checked. What gets left out is what lies inside one, such as a
        // stepper's line edit.
        for (const QObject* up = w->parent(); up != nullptr; up = up->parent()) {
            if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
                qobject_cast<const QMenuBar*>(up)) {
                return true;
            }
        }
        return false;
    };
    for (QWidget* w : controls) {
        const bool isControl = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                               qobject_cast<QAbstractSlider*>(w) ||
                               qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QLineEdit*>(w);
        if (!isControl || isPartOfAControl(w)) {
            continue;
        }
        // With the name missing there is nothing better to print than the class. The tooltip check
        // after it can then use the name to say which control failed.
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
        EXPECT_FALSE(w->toolTip().isEmpty()) << w->accessibleName().toStdString();
        ++described;
    }
    EXPECT_GT(described, 30);  // the window's controls were found, not some other widget tree
}

// A view size in points, the resolution asked for and the lattice expected. A cell is 502 /
// resolution points wide and partial cells are dropped: 600 x 400 at 100 gives cells of 5.02, 600
// / 5.02 = 119.5 and 400 / 5.02 = 79.7, so 119 x 79.
struct InitialiseCase {
    int viewWidth;
    int viewHeight;
    int resolution;
    int iMax;
    int jMax;
};

// Takes the parameter through WithParamInterface because WindowTest already brings in the gtest
// base class. TestWithParam would bring in a second copy of it.
class InitialiseTest : public WindowTest, public ::testing::WithParamInterface<InitialiseCase> {};

// Drives the size through the window: the view is resized, the resolution set, and Initialise made
// to read both. The order matters, because the lattice is sized from what the view and slider hold
// at that moment.
TEST_P(InitialiseTest, MakesTheLatticeTheViewHoldsAndAwakensThePanel) {
    const InitialiseCase& k = GetParam();
    setViewSize(k.viewWidth, k.viewHeight);
    setResolution(k.resolution);
    EXPECT_EQ(c().textWidthHeight->text(), QString::number(k.resolution));
    initialise(3);

    EXPECT_EQ(model().getIMax(), k.iMax);
    EXPECT_EQ(model().getJMax(), k.jMax);
    EXPECT_EQ(c().textLatticeSize->text(), QString("%1 x %2 sites").arg(k.iMax).arg(k.jMax));
    EXPECT_EQ(model().getNumPixelTypes(), 3);
    // The ways to a first lattice close once one exists. Stop is closed because nothing runs yet,
    // and the rule list and its delete button because a newly initialised system has no rules.
    for (QWidget* closed : std::initializer_list<QWidget*>{
             c().buttonInitialiseModel, c().stepperNumPixelTypes, c().buttonOpenSystem,
             c().buttonStopModel, c().listSelectedRule, c().buttonDelRule}) {
        EXPECT_FALSE(closed->isEnabled()) << closed->accessibleName().toStdString();
    }
    for (QWidget* open : std::initializer_list<QWidget*>{
             c().buttonRemakeModel, c().buttonAddNewRule, c().buttonAddNewPixel,
             c().buttonSaveSystem, c().listSelectPixelType, c().textPixelName,
             c().sliderSelectedPixelTrans, c().sliderSelectedPixelPersistence,
             c().checkImmobilePixel, c().colorSelectedPixelColor, c().sliderPixelField,
             c().buttonZeroPixelField, c().listNewRulePixelA, c().listNewRulePixelB,
             c().listPaintType, c().checkPauseWhilePaint, c().buttonRunModel,
             c().buttonFullScreen}) {
        EXPECT_TRUE(open->isEnabled()) << open->accessibleName().toStdString();
    }
}

// In the last two cases a side reaches the cap of 254, which then sets the cell. 1004 x 600 at 200
// asks for 400 across, gets 254, so a cell is 1004 / 254 = 3.95 points and the height holds 600 /
// 3.95 = 151.8, cut to 151.
INSTANTIATE_TEST_SUITE_P(ViewSizes, InitialiseTest,
                         ::testing::Values(InitialiseCase{502, 331, 100, 100, 65},
                                           InitialiseCase{502, 502, 31, 30, 30},
                                           InitialiseCase{600, 400, 100, 119, 79},
                                           InitialiseCase{1004, 600, 200, 254, 151},
                                           InitialiseCase{502, 800, 200, 159, 254}),
                         [](const ::testing::TestParamInfo<InitialiseCase>& info) {
                             const InitialiseCase& k = info.param;
                             // gtest needs a distinct name for each case, without spaces or
                             // punctuation, hence forms such as view502x331at100.
                             return "view" + std::to_string(k.viewWidth) + "x" +
                                    std::to_string(k.viewHeight) + "at" +
                                    std::to_string(k.resolution);
                         });

using PanelTest = WindowTest;

TEST_F(PanelTest, ListsTitleEveryTypeAndTheRuleInspectorStartsCleared) {
    initialise(3);
    const QStringList types = {"0 - " + QString::fromStdString(model().getPixelName(0)),
                               "1 - " + QString::fromStdString(model().getPixelName(1)),
                               "2 - " + QString::fromStdString(model().getPixelName(2))};
    EXPECT_EQ(itemsOf(c().listPaintType), types);
    EXPECT_EQ(itemsOf(c().listSelectPixelType), types);
    EXPECT_EQ(itemsOf(c().listSelectedRuleFacPixel), types);
    // The two end-point lists carry the wildcard first, so there row k + 1 stands for pixel type
    // k. In the three lists above, row and type are the same number.
    EXPECT_EQ(itemsOf(c().listNewRulePixelA), QStringList{"Any pixel type"} + types);
    EXPECT_EQ(itemsOf(c().listNewRulePixelB), QStringList{"Any pixel type"} + types);
    EXPECT_EQ(c().listPaintType->currentIndex(), 0);
    EXPECT_EQ(c().colorPaintType->color(), colorOf(model(), 0));

    // The pixel panel shows type 0, which masquerades as nothing.
    EXPECT_EQ(c().textPixelName->text(), QString::fromStdString(model().getPixelName(0)));
    EXPECT_EQ(c().colorSelectedPixelColor->color(), colorOf(model(), 0));
    EXPECT_EQ(c().sliderSelectedPixelTrans->doubleValue(), model().getPixelAlpha(0));
    EXPECT_EQ(c().textPixelField->text(), "0.000");
    EXPECT_TRUE(c().checkMasqueradePixel->isEnabled());
    EXPECT_FALSE(c().checkMasqueradePixel->isChecked());
    // isHidden() asks whether the widget itself was hidden, whereas isVisible() would also be
    // false when a parent is not showing.
    EXPECT_TRUE(c().listMasqueradeType->isHidden());
    EXPECT_TRUE(c().colorNewRulePixelA->isHidden());

    EXPECT_EQ(c().listSelectedRule->count(), 0);
    EXPECT_FALSE(c().textSelectedRuleName->isEnabled());
    // With no rule to show, the inspector must still hold a defined value, so the parameter reads
    // as zero and not as an empty text.
    EXPECT_EQ(c().textSelectedRuleParam->text(), "0.000");
    EXPECT_TRUE(c().listSelectedRuleFacNum->isHidden());
}

// The button is disabled before initialising, and awakening the panel opens it for three types.
// With ten it must be left closed, while the list still holds all ten.
TEST_F(PanelTest, TheAddPixelButtonStaysAsItWasWithTenTypes) {
    initialise(10);
    EXPECT_EQ(c().listSelectPixelType->count(), 10);
    EXPECT_FALSE(c().buttonAddNewPixel->isEnabled());
}

TEST_F(PanelTest, ChoosingAPaintTypeSetsTheBrushAndShowsItsColour) {
    initialise(3);
    c().listPaintType->setFocus();
    // Real key presses are used because a combo box emits activated for a person's choice but not
    // for setCurrentIndex(). Two presses go from row 0 to row 2.
    QTest::keyClick(c().listPaintType, Qt::Key_Down);
    QTest::keyClick(c().listPaintType, Qt::Key_Down);
    ASSERT_EQ(c().listPaintType->currentIndex(), 2);
    EXPECT_EQ(c().colorPaintType->color(), colorOf(model(), 2));
    // paintSite() is given a site and no type, so the value it writes is the brush that the list
    // has set.
    model().paintSite(4, 5);
    EXPECT_EQ(model().getSiteValue(4, 5), 2);
}

TEST_F(PanelTest, RemakeRefillsAtTheNewSizeAndKeepsTheSystem) {
    EXPECT_EQ(c().textLatticeSize->text(), "no lattice");
    initialise(3);
    // Copied before the rename below, as the text that the list must still show after the remake.
    const QString shownTitle = c().listSelectPixelType->itemText(1);
    // Renamed in the model directly, behind the panel's back. One change thus serves two checks:
    // the model keeps the name through a remake, and the list goes on showing the old title.
    model().setPixelName(1, "kept");
    setViewSize(600, 400);
    click(c().buttonRemakeModel);
    EXPECT_EQ(model().getIMax(), 119);
    EXPECT_EQ(model().getJMax(), 79);
    EXPECT_EQ(c().textLatticeSize->text(), "119 x 79 sites");
    EXPECT_EQ(model().getNumPixelTypes(), 3);
    EXPECT_EQ(model().getPixelName(1), "kept");
    for (QWidget* once : std::initializer_list<QWidget*>{
             c().buttonInitialiseModel, c().stepperNumPixelTypes, c().buttonOpenSystem}) {
        EXPECT_FALSE(once->isEnabled()) << once->accessibleName().toStdString();
    }
    // A remake does not refresh the panel.
    EXPECT_EQ(c().listSelectPixelType->itemText(1), shownTitle);

    // Now the resolution changes along with the view, and Remake has to take up both. This is the
    // capped case: 254 across, and 151 up from the wider cell that follows.
    setViewSize(1004, 600);
    setResolution(200);
    click(c().buttonRemakeModel);
    EXPECT_EQ(model().getIMax(), 254);
    EXPECT_EQ(model().getJMax(), 151);
    EXPECT_EQ(c().textLatticeSize->text(), "254 x 151 sites");
}

class OpenedSystemTest : public WindowTest, public ::testing::WithParamInterface<const char*> {};

// Loads an example straight into the model, past the window's own open action, then has the
// controller fill the panel from it. Each rule is selected in turn and every field compared with
// what the model holds, so nothing here depends on the values in the files.
TEST_P(OpenedSystemTest, TheInspectorShowsEachRuleAsItsTypeWants) {
    const std::string path = std::string(QUORLITH_EXAMPLES_DIR) + "/" + GetParam();
    ASSERT_TRUE(openSystemFile(path, model()).opened) << path;
    c().awakenControls();
    const int numRules = model().getNumRules();
    // Fatal, since with no rules the loop below would check nothing and the test would pass.
    ASSERT_GT(numRules, 0);
    ASSERT_EQ(c().listSelectedRule->count(), numRules);
    EXPECT_EQ(c().listSelectedRule->currentIndex(), 0);
    EXPECT_TRUE(c().buttonDelRule->isEnabled());

    for (int r = 0; r < numRules; ++r) {
        SCOPED_TRACE("rule " + std::to_string(r));
        // Changing the row from code does not emit activated, so the inspector is refreshed by
        // hand on the next line.
        c().listSelectedRule->setCurrentIndex(r);
        c().refreshSelectedRule();
        const int type = model().getRuleType(r);
        const bool interaction = type == RuleInteraction;
        const bool flip = type == RuleIrreversibleFlip || type == RuleReversibleFlip;
        EXPECT_EQ(c().listSelectedRule->itemText(r),
                  QString::number(r) + " - " + QString::fromStdString(model().getRuleName(r)));
        EXPECT_EQ(c().textSelectedRuleName->text().toStdString(), model().getRuleName(r));
        // The names are listed in the order of the rule type numbers, which serve as the index.
        // value() gives an empty string for a number outside the list, so an unknown type fails
        // the comparison and does not crash.
        EXPECT_EQ(
            c().textSelectedRuleType->text(),
            QStringList({"Irreversible Flip", "Reversible Flip", "Swap", "Pixel-Pixel Interaction"})
                .value(type));
        // The range has to change with the type as the selection moves: an interaction's parameter
        // may be negative, down to -10, while the other types stay within 0 to 1.
        EXPECT_EQ(c().sliderSelectedRuleParam->minValue(), interaction ? -10.0 : 0.0);
        EXPECT_EQ(c().sliderSelectedRuleParam->maxValue(), interaction ? 10.0 : 1.0);
        EXPECT_EQ(c().sliderSelectedRuleParam->doubleValue(), model().getRuleParam(r));
        EXPECT_EQ(c().textSelectedRuleParam->text(),
                  QString::asprintf("%.3f", model().getRuleParam(r)));
        EXPECT_EQ(c().checkSelectedRuleIgnoreEnergy->isHidden(), interaction);
        EXPECT_EQ(c().checkSelectedRuleIgnoreEnergy->isChecked(),
                  model().getRuleIgnoreEnergy(r) != 0);
        // Facilitation belongs to the two flip types. A flip with a count of 0 shows the count
        // list but hides the pixel list, a count of 1 or more shows both, and a swap or an
        // interaction shows neither.
        EXPECT_EQ(c().listSelectedRuleFacNum->isHidden(), !flip);
        EXPECT_EQ(c().listSelectedRuleFacPixel->isHidden(),
                  !(flip && model().getRuleFacNum(r) >= 1));
        EXPECT_EQ(c().listSelectedRuleFacNum->currentIndex(), model().getRuleFacNum(r));
        EXPECT_EQ(c().listSelectedRuleFacPixel->currentIndex(), model().getRuleFacPixel(r));
        // Checks one end of a rule. -1 is the wildcard, which has neither name nor colour in the
        // model, so that branch returns before either is looked up.
        const auto endPoint = [&](int end, const QLabel* text, const ColorSwatchButton* swatch) {
            if (end == -1) {
                EXPECT_EQ(text->text(), "Any pixel type");
                EXPECT_TRUE(swatch->isHidden());
                return;
            }
            EXPECT_EQ(text->text(), QString::number(end) + " - " +
                                        QString::fromStdString(model().getPixelName(end)));
            EXPECT_FALSE(swatch->isHidden());
            EXPECT_EQ(swatch->color(), colorOf(model(), end));
        };
        endPoint(model().getRulePixelA(r), c().textSelectedRulePixelA, c().colorSelectedRulePixelA);
        endPoint(model().getRulePixelB(r), c().textSelectedRulePixelB, c().colorSelectedRulePixelB);
    }
}

// Between them the examples hold every rule type, wildcard end points and facilitation.
INSTANTIATE_TEST_SUITE_P(Examples, OpenedSystemTest,
                         ::testing::Values("ising-ferromagnet-near-critical.quorlith",
                                           "lattice-gas-phase-separation.quorlith",
                                           "facilitated-dynamics-fredrickson-andersen.quorlith",
                                           "forest-fire.quorlith",
                                           "cyclic-dominance-rock-paper-scissors.quorlith"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Turns a file name into a valid test name: forest-fire.quorlith is
                             // cut at the dot and its dash replaced, giving forest_fire.
                             std::string name = info.param;
                             name = name.substr(0, name.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A plain TEST, because the WindowTest tests work on a window already shown, and this one needs a
// window whose view has never been given a size.
TEST(UnshownWindowTest, InitialiseBeforeTheViewHasASizeChangesNothing) {
    MainWindow window;  // never shown, so never drawn: the view has no size yet
    std::vector<std::string> logged;
    const LogSink previous = setLogSink([&](const std::string& line) { logged.push_back(line); });
    QTest::mouseClick(window.controller().buttonInitialiseModel, Qt::LeftButton);
    // Put back before the checks: the sink writes to the local `logged` by reference and must not
    // stay installed after this test returns.
    setLogSink(previous);
    EXPECT_EQ(window.latticeView().getState(), ModelStateNone);
    EXPECT_TRUE(window.controller().buttonInitialiseModel->isEnabled());
    EXPECT_FALSE(window.controller().buttonRunModel->isEnabled());
    // Exactly one line, so the refusal is reported and not repeated. It is fatal because the next
    // line reads the first element.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("holds no cell"), std::string::npos) << logged[0];
}

using RunTest = WindowTest;

TEST_F(RunTest, RunAndStopAlternateAndTheSpeedLabelShowsTheRate) {
    initialise();
    click(c().buttonRunModel);
    EXPECT_EQ(model().getState(), ModelStateRunning);
    EXPECT_FALSE(c().buttonRunModel->isEnabled());
    EXPECT_FALSE(c().sliderWidthHeight->isEnabled());
    EXPECT_FALSE(c().buttonRemakeModel->isEnabled());
    EXPECT_TRUE(c().buttonStopModel->isEnabled());
    const int64_t before = model().getSweepCount();
    // Waits for more than two new sweeps, which shows a loop that goes on and not just a single
    // sweep at the start.
    ASSERT_TRUE(processEventsUntil([&] { return model().getSweepCount() > before + 2; }));
    ASSERT_TRUE(processEventsUntil([&] {
        return c().labelSimulationSpeed->text().contains("sweeps/s");
    })) << c().labelSimulationSpeed->text().toStdString();

    click(c().buttonStopModel);
    EXPECT_EQ(model().getState(), ModelStateReady);
    EXPECT_TRUE(c().buttonRunModel->isEnabled());
    EXPECT_TRUE(c().sliderWidthHeight->isEnabled());
    EXPECT_TRUE(c().buttonRemakeModel->isEnabled());
    EXPECT_FALSE(c().buttonStopModel->isEnabled());
    // Stop sets the state at once, but the loop may still be finishing its sweep. The count is
    // read after the loop has gone, so that the wait further down can be met only by sweeps of the
    // second run.
    ASSERT_TRUE(processEventsUntil([&] { return model().activeRunLoops() == 0; }));
    const int64_t stoppedAt = model().getSweepCount();
    EXPECT_TRUE(c().labelSimulationSpeed->text().endsWith("stopped"));

    click(c().buttonRunModel);
    ASSERT_TRUE(processEventsUntil([&] { return model().getSweepCount() > stoppedAt + 2; }));
    // Taken over the whole test: the second run must not have started a loop while the first was
    // still alive.
    EXPECT_LE(model().peakConcurrentRunLoops(), 1);
}

TEST_F(RunTest, ARunWhoseThreadCannotStartShowsTheStoppedPanelAndWhy) {
    initialise();
    // The system refuses the first thread, as when it has none left to give.
    model().setLoopThreadStarter([refusals = 1](std::function<void()> body) mutable {
        // The count lives in the lambda, which is why it is mutable. The first call throws the
        // exception type that std::thread itself throws when it cannot start, and later calls
        // start a real thread.
        if (refusals > 0) {
            --refusals;
            throw std::system_error(EAGAIN, std::generic_category(), "no thread");
        }
        return std::thread(std::move(body));
    });
    std::vector<std::string> logged;
    const LogSink previous = setLogSink([&](const std::string& line) { logged.push_back(line); });
    click(c().buttonRunModel);
    setLogSink(previous);

    EXPECT_EQ(model().getState(), ModelStateReady);
    EXPECT_TRUE(c().buttonRunModel->isEnabled());
    EXPECT_TRUE(c().sliderWidthHeight->isEnabled());
    EXPECT_TRUE(c().buttonRemakeModel->isEnabled());
    EXPECT_FALSE(c().buttonStopModel->isEnabled());
    // Only the beginning is compared, because std::system_error adds the system's own text for the
    // error code after "no thread".
    EXPECT_TRUE(
        c().textStatusLine->text().startsWith("Not running: run loop not started: no thread"))
        << c().textStatusLine->text().toStdString();
    EXPECT_TRUE(c().labelSimulationSpeed->text().endsWith("stopped"));
    // The failure is logged once, besides being shown in the status line.
    EXPECT_EQ(logged.size(), 1u);

    // The next Run gets its thread and runs.
    click(c().buttonRunModel);
    EXPECT_EQ(model().getState(), ModelStateRunning);
    EXPECT_TRUE(c().buttonStopModel->isEnabled());
    const int64_t before = model().getSweepCount();
    EXPECT_TRUE(processEventsUntil([&] { return model().getSweepCount() > before + 2; }));
    click(c().buttonStopModel);
    EXPECT_TRUE(processEventsUntil([&] { return model().activeRunLoops() == 0; }));
}

TEST_F(RunTest, TheSpeedSliderSendsWholeSpeedsFromAboutASecondToNoPause) {
    DoubleSlider* speed = c().sliderSimulationSpeed;
    speed->setFocus();
    QTest::keyClick(speed, Qt::Key_Home);
    // At its lowest position the slider sends 5, not 0, and at its highest 1000000000. The label
    // ends in "stopped" because this test never starts a run.
    EXPECT_EQ(modelSpeed(model()), 5);
    QTest::keyClick(speed, Qt::Key_End);
    EXPECT_EQ(modelSpeed(model()), 1000000000);
    EXPECT_EQ(c().labelSimulationSpeed->text(), "speed 1000000000: stopped");
    for (int k = 0; k < 10; ++k) {
        // Ten page steps must bring the slider from the top to the bottom. After each one the
        // model has to hold the same whole number as the slider, never below 5.
        QTest::keyClick(speed, Qt::Key_PageDown);
        EXPECT_EQ(modelSpeed(model()), speed->intValue());
        EXPECT_GE(modelSpeed(model()), 5);
    }
    EXPECT_EQ(speed->value(), speed->minimum());
}

TEST_F(RunTest, FullScreenShowsThePanelStoppedAndTheSimulationGoesOn) {
    initialise();
    click(c().buttonRunModel);
    // Created before full screen is entered, so that it counts every fullScreenLeft from this
    // visit.
    QSignalSpy left(&model(), &GraphicalLatticeModelGL::fullScreenLeft);
    click(c().buttonFullScreen);
    EXPECT_EQ(model().getState(), ModelStateRunning);
    EXPECT_EQ(model().getFullScreen(), 1);
    // The panel and the model differ on purpose here: the model is still running while the buttons
    // are set as for a stopped one, which is already right when Escape ends both full screen and
    // the run.
    EXPECT_TRUE(c().buttonRunModel->isEnabled());
    EXPECT_FALSE(c().buttonStopModel->isEnabled());
    EXPECT_TRUE(c().sliderWidthHeight->isEnabled());
    EXPECT_TRUE(c().buttonRemakeModel->isEnabled());
    ASSERT_TRUE(processEventsUntil([&] { return model().isShownFullScreen(); }));

    // The key goes to the full-screen view, the widget that has the keyboard then, and not to the
    // lattice view inside the window.
    QTest::keyClick(model().fullScreenView(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return left.count() == 1; }));
    EXPECT_EQ(model().getState(), ModelStateReady);
    EXPECT_EQ(model().getFullScreen(), 0);
    // The lattice view must belong to the main window after the visit, and the focus must be back
    // on the button that started it.
    EXPECT_EQ(model().window(), window_.get());
    EXPECT_EQ(window_->focusWidget(), c().buttonFullScreen.data());
}

TEST_F(RunTest, PauseWhilePaintingPausesAStroke) {
    initialise();
    click(c().buttonRunModel);
    // The first stroke is the control case, with the box unticked. It is ended before the box is
    // ticked, so that the second stroke begins with the new setting.
    model().beginPaintStroke(10.0, 10.0);
    EXPECT_EQ(model().getState(), ModelStateRunning);  // the box starts unticked
    model().endPaintStroke();

    QTest::mouseClick(c().checkPauseWhilePaint, Qt::LeftButton);
    ASSERT_TRUE(c().checkPauseWhilePaint->isChecked());
    model().beginPaintStroke(10.0, 10.0);
    EXPECT_EQ(model().getState(), ModelStatePaintPause);
    model().endPaintStroke();
    // Ending the stroke resumes the run by itself, without another click on Run.
    EXPECT_EQ(model().getState(), ModelStateRunning);
}

// Works through real focus: each key goes to the control that has it, so a broken tab order or a
// lost focus fails the test where clicks would not notice.
class KeyboardTest : public WindowTest {
protected:
    /// The control that has the keyboard focus in the window.
    QWidget* focused() const { return window_->focusWidget(); }
    /// A key pressed on the focused control. Without a window manager, a window that another
    /// program on the display activates takes the keyboard away: take it back first.
    void press(Qt::Key key) {
        if (!window_->isActiveWindow()) {
            window_->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        }
        // The window remembers its focus widget even while inactive, but the application reports
        // one only for the active window. Equality shows that the key goes where a person's key
        // press would.
        ASSERT_EQ(QApplication::focusWidget(), focused());
        QTest::keyClick(focused(), key);
    }
};

TEST_F(KeyboardTest, SetUpRunAndStopFromTheKeyboard) {
    c().stepperNumPixelTypes->setFocus();
    press(Qt::Key_Up);  // three pixel types
    EXPECT_EQ(c().textNumPixelTypes->text(), "3");
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), c().buttonInitialiseModel.data());
    press(Qt::Key_Space);
    ASSERT_EQ(model().getNumPixelTypes(), 3);

    // Tab walks on past the controls that are now disabled to Run.
    for (int k = 0; k < 20 && focused() != c().buttonRunModel.data(); ++k) {
        // Bounded at 20 presses so that a tab order which never reaches Run ends in the failed
        // check below and not in an endless loop.
        press(Qt::Key_Tab);
    }
    ASSERT_EQ(focused(), c().buttonRunModel.data());
    press(Qt::Key_Space);
    EXPECT_EQ(model().getState(), ModelStateRunning);
    // Starting disables Run, the button that had the focus, so the focus has to be handed to Stop,
    // and back to Run after stopping. That lets the space bar alone start and stop the model.
    ASSERT_EQ(focused(), c().buttonStopModel.data()) << "focus left the run controls";
    press(Qt::Key_Space);
    EXPECT_EQ(model().getState(), ModelStateReady);
    EXPECT_EQ(focused(), c().buttonRunModel.data());
}

class AppQuitTest : public ::testing::TestWithParam<bool> {};

// Runs the application's own event loop to the end, once with the lattice in the window and once
// in full screen. The run loop is asleep in its pause when the window closes, and the pause must
// be cut short.
TEST_P(AppQuitTest, ClosingTheWindowWhileRunningQuitsWithoutWaitingForThePause) {
    const bool fullScreen = GetParam();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    AppDelegate delegate(*app);
    auto window = std::make_unique<MainWindow>();
    // The delegate does not own the window; the unique_ptr here does. The delegate's pointer must
    // read null once the window is destroyed.
    delegate.window = window.get();
    GraphicalLatticeModelGL& model = window->latticeView();
    ASSERT_TRUE(showUntilDrawn(*window, model));
    window->controller().buttonInitializeModelAction();

    // The slowest speed: seconds of pause after every sweep. Closing comes during the first one.
    model.setSimulationSpeed(1);
    window->controller().buttonRunLatticeModelAction();
    // One finished sweep puts the loop at its long pause, the moment at which closing would have
    // something to wait for.
    ASSERT_TRUE(processEventsUntil([&] { return model.getSweepCount() >= 1; }));
    if (fullScreen) {
        // The full-screen window, which the person leaves open.
        window->controller().EnterFullScreen();
        ASSERT_TRUE(processEventsUntil([&] { return model.isShownFullScreen(); }));
    }
    // QPointers become null when their object is destroyed, so they can still be asked about the
    // views after the window has gone.
    const QPointer<GraphicalLatticeModelGL> view(&model);
    const QPointer<LatticeViewGL> fullScreenView(model.fullScreenView());

    // As the application runs: its event loop, a person closing the window, and the window's
    // destruction once the loop has returned.
    QElapsedTimer clock;
    // A zero timer fires once exec() is running, so the close happens inside the event loop. The
    // clock starts there and leaves the set-up out of the measured time.
    QTimer::singleShot(0, window.get(), [&] {
        clock.start();
        window->close();
    });
    bool quit = true;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    // If closing the window does not end the loop, this timer does and clears `quit`, so the test
    // fails instead of hanging.
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        quit = false;
        QCoreApplication::quit();
    });
    giveUp.start(kPatience);
    QApplication::exec();
    window.reset();
    // Read after the window is destroyed, so that a wait in its destructor counts as well as one
    // in the event loop.
    const qint64 elapsedMs = clock.elapsed();
    EXPECT_TRUE(quit) << "the application did not quit when its window closed";
    EXPECT_LT(elapsedMs, 1500) << "quitting waited for the post-sweep pause";
    EXPECT_TRUE(delegate.window.isNull());
    EXPECT_TRUE(view.isNull()) << "the view outlived its window";
    EXPECT_TRUE(fullScreenView.isNull()) << "the full-screen view outlived the window";
}

INSTANTIATE_TEST_SUITE_P(InWindowAndFullScreen, AppQuitTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The value true is the full-screen case, matching how the test reads
                             // its parameter.
                             return info.param ? "fullScreen" : "inWindow";
                         });

}  // namespace
}  // namespace quorlith::testing
