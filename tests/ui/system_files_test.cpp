// Save, Open and Save Picture from the window, with a stand-in at the file dialogs and real files:
// a system built in the panel comes back byte for byte, a refused file changes nothing, the
// dialogs can be cancelled, a save during a run is consistent, and the keys open the same actions.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>

#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "tests/support/file_test_support.h"
#include "tests/support/heap_model.h"
#include "tests/ui/window_fixture.h"
#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"

namespace quorlith::testing {
namespace {

class SystemFilesTest : public WindowTest {
protected:
    /// A fresh window, as after starting the application again.
    void reopenWindow() {
        TearDown();
        SetUp();
    }
    /// Presses Ctrl and `key` as a person does, at the widget with the keyboard focus, once the
    /// window is active. Windows of other tests on the same display take the keyboard now and
    /// then, so a press counts only when the window was active before and after it and the wait
    /// for `effect` (or, with `expectEffect` false, the wait for no effect) has passed; otherwise
    /// it is tried again. Returns whether `effect` came (true) or stayed away (false).
    bool pressWithControl(Qt::Key key, const std::function<bool()>& effect, bool expectEffect,
                          Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            window_->activateWindow();
            if (!QTest::qWaitForWindowActive(window_.get(), 2000)) {
                continue;
            }
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : window_.get(), key, modifiers);
            if (effect()) {
                return true;
            }
            // A key that must do nothing is given time to show that it does not.
            if (processEventsUntil(effect, std::chrono::milliseconds(expectEffect ? 1000 : 400))) {
                return true;
            }
            if (window_->isActiveWindow() && !expectEffect) {
                return false;
            }
        }
        return expectEffect ? false : effect();
    }
    void expectStartPanel() const {
        EXPECT_TRUE(c().buttonOpenSystem->isEnabled());
        EXPECT_TRUE(c().buttonInitialiseModel->isEnabled());
        EXPECT_TRUE(c().stepperNumPixelTypes->isEnabled());
        EXPECT_FALSE(c().buttonSaveSystem->isEnabled());
        EXPECT_FALSE(c().buttonRunModel->isEnabled());
        EXPECT_EQ(c().stepperNumPixelTypes->value(), 2);
        EXPECT_EQ(c().textNumPixelTypes->text(), "2");
        EXPECT_EQ(c().sliderWidthHeight->intValue(), 100);
        EXPECT_EQ(c().textWidthHeight->text(), "100");
        EXPECT_EQ(c().listSelectPixelType->count(), 0);
        EXPECT_EQ(model().getState(), ModelStateNone);
    }

    TempDir dir_;
    FileDialogStandIn dialogs_;
    LogCapture log_;
};

// The file is saved, opened in a new window and saved again. Comparing the two files catches
// whatever the reader loses or the writer changes, and the checks in between cover what the bytes
// cannot show: that the panel follows the opened system.
TEST_F(SystemFilesTest, ASystemBuiltInThePanelComesBackByteForByte) {
    setResolution(40);
    initialise(3);
    // Pixel types: names, a colour, a field, an immobile type masquerading as another.
    type(c().textPixelName, "Vacancy");
    choose(c().listSelectPixelType, 1);
    type(c().textPixelName, "Atom");
    // The picker answers at once with a fixed colour instead of opening a dialog. setColorPicker
    // hands back the one it replaces, which is restored right after the click so that later tests
    // do not inherit this one.
    const auto previous = ColorSwatchButton::setColorPicker(
        [](const QColor&, QWidget*) { return QColor::fromRgbF(0.25f, 0.5f, 0.75f); });
    click(c().colorSelectedPixelColor);
    ColorSwatchButton::setColorPicker(previous);
    // Setting the value in code stands for the drag, and the handler is then called by hand, as
    // setResolution does.
    c().sliderPixelField->setDoubleValue(-1.25);
    c().sliderPixelFieldChanged();
    choose(c().listSelectPixelType, 2);
    type(c().textPixelName, "Wall");
    QTest::mouseClick(c().checkImmobilePixel, Qt::LeftButton);
    QTest::mouseClick(c().checkMasqueradePixel, Qt::LeftButton);
    choose(c().listMasqueradeType, 1);
    // Rules: a swap, an interaction (disabled), a facilitated flip.
    type(c().textNewRuleName, "hop");
    choose(c().listNewRuleType, RuleSwap);
    choose(c().listNewRulePixelA, 2);
    click(c().buttonAddNewRule);
    type(c().textNewRuleName, "bond");
    choose(c().listNewRuleType, RuleInteraction);
    // Item n of these pop-ups stands for type n - 1: items 2 and 2 make the pair (1, 1), whose
    // constants are read back after opening.
    choose(c().listNewRulePixelA, 2);
    choose(c().listNewRulePixelB, 2);
    click(c().buttonAddNewRule);
    c().sliderSelectedRuleParam->setDoubleValue(-1.5);
    c().sliderSelectedRuleParamChanged();
    QTest::mouseClick(c().checkSelectedRuleDisabled, Qt::LeftButton);
    type(c().textNewRuleName, "grow");
    choose(c().listNewRuleType, RuleIrreversibleFlip);
    choose(c().listNewRulePixelA, 1);
    choose(c().listNewRulePixelB, 2);
    click(c().buttonAddNewRule);
    choose(c().listSelectedRuleFacNum, 2);
    choose(c().listSelectedRuleFacPixel, 1);
    model().paintSite(3, 4);

    dialogs_.answer(qpath(dir_ / "first"));  // the extension is added
    click(c().buttonSaveSystem);
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{"first.quorlith"});
    EXPECT_EQ(c().textStatusLine->text(), "Saved first.quorlith");
    const std::string saved = readFileText(dir_ / "first.quorlith");
    // model() belongs to the window, so the size is copied before reopenWindow destroys it.
    const int iMax = model().getIMax();

    reopenWindow();
    dialogs_.answer(qpath(dir_ / "first.quorlith"));
    click(c().buttonOpenSystem);
    EXPECT_EQ(c().textStatusLine->text(), "Opened first.quorlith");
    EXPECT_EQ(model().getState(), ModelStateReady);
    // A new window shows 2 types, so the 3 can only have come from the file.
    EXPECT_EQ(c().stepperNumPixelTypes->value(), 3);
    EXPECT_EQ(c().textNumPixelTypes->text(), "3");
    EXPECT_EQ(c().sliderWidthHeight->intValue(), iMax);
    EXPECT_EQ(c().textWidthHeight->text(), QString::number(iMax));
    EXPECT_FALSE(c().buttonOpenSystem->isEnabled());
    EXPECT_FALSE(c().buttonInitialiseModel->isEnabled());
    EXPECT_EQ(c().listSelectPixelType->itemText(2), "2 - Wall");
    EXPECT_EQ(c().listSelectedRule->count(), 3);
    EXPECT_EQ(c().textSelectedRuleName->text(), "hop");
    // The disabled interaction has to survive in both its parts: the constant in force for the
    // pair is 0, while the one kept aside still holds the slider's -1.5.
    EXPECT_EQ(model().getPixelIntConstant(1, 1), 0.0);
    EXPECT_EQ(model().getPixelIntConstantBCK(1, 1), -1.5);

    dialogs_.answer(qpath(dir_ / "second.quorlith"));
    click(c().buttonSaveSystem);
    EXPECT_EQ(readFileText(dir_ / "second.quorlith"), saved);
    // gtest evaluates the streamed message only when the check fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(log_.lines().empty()) << log_.lines().front();
}

TEST_F(SystemFilesTest, CancellingEitherDialogChangesNothing) {
    const ModelSnapshot before = snapshotOf(model());
    dialogs_.answer(QString());
    click(c().buttonOpenSystem);
    // Comparing the whole list also shows that nothing else was logged.
    EXPECT_EQ(log_.lines(), std::vector<std::string>{"readUsingOpenPanel cancelled"});
    EXPECT_EQ(snapshotOf(model()), before);
    expectStartPanel();

    initialise(2);
    dialogs_.answer(QString());
    click(c().buttonSaveSystem);
    EXPECT_EQ(log_.lines().back(), "writeUsingSavePanel cancelled");
    EXPECT_TRUE(dir_.entries().empty());
    // Each click opened one dialog of its own kind, and a cancelled dialog was not asked again.
    EXPECT_EQ(dialogs_.asked(), (std::vector<FileDialogKind>{FileDialogKind::OpenSystem,
                                                             FileDialogKind::SaveSystem}));
}

// The pointers are kept in gtest's parameter list until the tests run, so they must point to
// literals or other storage that lasts as long.
struct RefusedCase {
    const char* name;
    const char* text;  // written to "bad.quorlith"; unused when `missing`
    bool missing;
    const char* logged;  // the start of the one log line
    const char* shown;   // part of the status line
};

/// The bonded pair with the first site's type, 0, made 7.
const std::string& bondedPairWithTypeSeven() {
    // The string is static because its c_str() goes into a RefusedCase that is read long after
    // this call returns.
    static const std::string text = [] {
        std::string example = bondedPairText();
        example[6] = '7';  // after "2\n2\n2\n": the first site
        return example;
    }();
    return text;
}

// gtest finds this by argument-dependent lookup and names the case in its messages instead of
// dumping the struct's bytes.
void PrintTo(const RefusedCase& k, std::ostream* out) {
    *out << k.name;
}

// SystemFilesTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RefusedFileTest : public SystemFilesTest,
                        public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFileTest, ChangesNothingAndSaysWhy) {
    const RefusedCase& k = GetParam();
    const auto path = dir_ / "bad.quorlith";
    if (!k.missing) {
        writeFileText(path, k.text);
    }
    const ModelSnapshot before = snapshotOf(model());
    dialogs_.answer(qpath(path));
    click(c().buttonOpenSystem);
    // This has to be an ASSERT, as front() below needs a line to exist.
    ASSERT_EQ(log_.lines().size(), 1u);
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(log_.lines().front().rfind(k.logged, 0), 0u) << log_.lines().front();
    EXPECT_TRUE(c().textStatusLine->text().startsWith("Not opened: bad.quorlith: "));
    EXPECT_TRUE(c().textStatusLine->text().contains(k.shown))
        << c().textStatusLine->text().toStdString();
    EXPECT_EQ(snapshotOf(model()), before);
    expectStartPanel();

    // Open stays the way to a first system.
    dialogs_.answer(qpath(std::filesystem::path(QUORLITH_EXAMPLES_DIR) / "forest-fire.quorlith"));
    click(c().buttonOpenSystem);
    EXPECT_EQ(model().getState(), ModelStateReady);
}

// The first two cases log the same line, so only the status text tells a missing file from one
// with bytes above 127. The case names become part of the test names, where gtest allows no spaces
// or hyphens.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, RefusedFileTest,
    ::testing::Values(
        RefusedCase{"missing", "", true, "zAryOfLines count = 0", "missing"},
        RefusedCase{"notAscii", "1\n1\n1\n0\nP\xc3\xa9\n", false, "zAryOfLines count = 0",
                    "above 127"},
        RefusedCase{"short", "2\n2\n2\n0\n1\n", false, "system file refused: ", "line"},
        RefusedCase{"siteOutOfRange", bondedPairWithTypeSeven().c_str(), false,
                    "system file refused: ", "line 4: site (0, 0): 7 is outside 0..1"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(SystemFilesTest, OpeningShowsTheFileSizesInThePanel) {
    const auto built = heapModel();
    // Four types on a lattice 3 wide and 5 high: three different numbers, so a swapped pair would
    // show in the checks below.
    built->initializeLatticeModel(4, 3, 5);
    built->makeNewRule("r", RuleSwap, 0, 1);
    ASSERT_TRUE(saveSystemFile(*built, dir_ / "small.quorlith").saved);
    ASSERT_TRUE(c().openSystemPath(qpath(dir_ / "small.quorlith")));
    EXPECT_EQ(model().getIMax(), 3);
    EXPECT_EQ(model().getJMax(), 5);
    EXPECT_EQ(c().textWidthHeight->text(), "3");
    // A width of 3 lies below the slider's range, so the slider stops at 4 while the label still
    // gives the true size.
    EXPECT_EQ(c().sliderWidthHeight->intValue(), 4) << "the slider's least value";
    EXPECT_EQ(c().stepperNumPixelTypes->value(), 4);
    EXPECT_EQ(c().textNumPixelTypes->text(), "4");
    EXPECT_EQ(c().listSelectPixelType->count(), 4);
    EXPECT_EQ(c().listSelectedRule->itemText(0), "0 - r");
    EXPECT_TRUE(c().buttonRunModel->isEnabled());
}

// A swap moves an atom without making or removing one. A lattice copied halfway through a swap
// could hold an atom twice or not at all, which the census of the opened file would show as a
// changed count.
TEST_F(SystemFilesTest, ASaveDuringARunHoldsTheLatticeOfOneMoment) {
    // Atoms that only swap with vacancies: every consistent lattice holds the same count of each.
    initialise(2);
    type(c().textNewRuleName, "hop");
    choose(c().listNewRuleType, RuleSwap);
    choose(c().listNewRulePixelA, 1);
    choose(c().listNewRulePixelB, 2);
    click(c().buttonAddNewRule);
    c().sliderSelectedRuleParam->setDoubleValue(1.0);  // a new rule's parameter is 0: no hop
    c().sliderSelectedRuleParamChanged();
    QTest::mouseClick(c().checkSelectedRuleIgnoreEnergy, Qt::LeftButton);
    const SiteCensus start = model().takeSiteCensus();
    const std::string startText = writeSystemText(model()).text;
    c().sliderSimulationSpeed->setDoubleValue(c().sliderSimulationSpeed->maxValue());
    c().sliderSimulationSpeedChanged();
    click(c().buttonRunModel);
    const auto opened = heapModel();
    for (int k = 0; k < 5; ++k) {
        const int64_t sweeps = model().getSweepCount();
        // At least one more sweep is awaited before each save, so the five files come from
        // different moments of the run.
        ASSERT_TRUE(processEventsUntil([&] { return model().getSweepCount() > sweeps; }));
        const auto path = dir_ / ("run" + std::to_string(k) + ".quorlith");
        dialogs_.answer(qpath(path));
        click(c().buttonSaveSystem);
        ASSERT_EQ(model().getState(), ModelStateRunning) << "saving stopped the run";
        // `opened` is reused for all five files; without this ASSERT a refused file would leave
        // the census reading the lattice of the file before it.
        ASSERT_TRUE(openSystemFile(path, *opened).opened);
        const SiteCensus saved = opened->takeSiteCensus();
        EXPECT_EQ(saved.count[0], start.count[0]);
        EXPECT_EQ(saved.count[1], start.count[1]);
        EXPECT_NE(readFileText(path), startText) << "the atoms did not move";
    }
    click(c().buttonStopModel);
    EXPECT_GT(model().getSweepCount(), 5);
}

TEST_F(SystemFilesTest, AFailedSaveSaysWhyAndLeavesNoFile) {
    initialise(2);
    // The parent folder does not exist, so the file cannot be created whatever the user's
    // permissions are.
    dialogs_.answer(qpath(dir_ / "no-such-folder" / "x.quorlith"));
    click(c().buttonSaveSystem);
    EXPECT_EQ(log_.lines(), std::vector<std::string>{"writeUsingSavePanel failed"});
    EXPECT_TRUE(c().textStatusLine->text().startsWith("Not saved: x.quorlith: "))
        << c().textStatusLine->text().toStdString();
    EXPECT_TRUE(dir_.entries().empty());
}

TEST_F(SystemFilesTest, TheKeysWorkExactlyWhenTheirMenuItemsAre) {
    const auto asked = [this](std::size_t count) {
        return [this, count] { return dialogs_.asked().size() >= count; };
    };
    EXPECT_FALSE(pressWithControl(Qt::Key_S, asked(1), false)) << "Save asked before a system";
    EXPECT_FALSE(pressWithControl(
        Qt::Key_F11, [this] { return model().getFullScreen() == 1; }, false, Qt::NoModifier))
        << "full screen before a system";
    dialogs_.answer(QString());
    ASSERT_TRUE(pressWithControl(Qt::Key_O, asked(1), true));
    EXPECT_EQ(dialogs_.asked().back(), FileDialogKind::OpenSystem);

    initialise(2);
    // Open stays: after a system it asks for a file to open in a new window.
    dialogs_.answer(QString());
    ASSERT_TRUE(pressWithControl(Qt::Key_O, asked(2), true)) << "Open not asked after a system";
    EXPECT_EQ(dialogs_.asked().back(), FileDialogKind::OpenSystem);
    EXPECT_EQ(model().getNumPixelTypes(), 2);
    dialogs_.answer(qpath(dir_ / "keyed"));
    ASSERT_TRUE(pressWithControl(Qt::Key_S, asked(3), true));
    EXPECT_EQ(dialogs_.asked().back(), FileDialogKind::SaveSystem);
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{"keyed.quorlith"});

    ASSERT_TRUE(pressWithControl(
        Qt::Key_F11, [this] { return model().getFullScreen() == 1; }, true, Qt::NoModifier))
        << "F11 did not enter full screen";
    pressEscapeInFullScreen();

    EXPECT_TRUE(pressWithControl(
        Qt::Key_Q, [this] { return !window_->isVisible(); }, true))
        << "Ctrl+Q left the window open";
}

TEST_F(SystemFilesTest, SavePictureWritesTheViewAsDrawnOnePixelAPoint) {
    // 17 points a cell: every edge of the picture falls on a whole point, so that a display of
    // several pixels a point draws each point as a block of one colour.
    setViewSize(510, 510);
    setResolution(30);
    initialise(2);
    // Every site of type 1 in a known colour, at full strength: cells wider than 8 points show
    // that colour inside a black grid.
    model().setPixelColor(1, 0.25, 0.5, 0.75);
    for (int i = 0; i < model().getIMax(); ++i) {
        for (int j = 0; j < model().getJMax(); ++j) {
            model().setSiteValue(i, j, 1);
        }
    }
    model().reinitHistory(0);
    model().reinitHistory(1);
    const QImage drawn = model()
                             .grabFramebuffer()
                             .scaled(510, 510, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_RGB32);

    dialogs_.answer(QString());
    click(c().buttonSavePicture);
    EXPECT_TRUE(dir_.entries().empty());
    dialogs_.answer(qpath(dir_ / "lattice"));
    click(c().buttonSavePicture);
    ASSERT_EQ(dir_.entries(), std::vector<std::string>{"lattice.png"});
    EXPECT_EQ(c().textStatusLine->text(), "Saved picture lattice.png");
    const QImage saved = QImage(qpath(dir_ / "lattice.png")).convertToFormat(QImage::Format_RGB32);
    // The view's size in points, whatever the display's scale.
    ASSERT_EQ(saved.size(), QSize(510, 510));
    EXPECT_TRUE(saved == drawn) << "the saved picture differs from the view's";
    // The bottom-left cell's middle holds the type's colour.
    const QColor middle = saved.pixelColor(8, saved.height() - 1 - 8);
    EXPECT_NEAR(middle.redF(), 0.25, 0.01);
    EXPECT_NEAR(middle.greenF(), 0.5, 0.01);
    EXPECT_NEAR(middle.blueF(), 0.75, 0.01);
}

class ExampleFromCommandLineTest : public WindowTest,
                                   public ::testing::WithParamInterface<const char*> {};

TEST_P(ExampleFromCommandLineTest, OpensAndRuns) {
    const QString path = QStringLiteral(QUORLITH_EXAMPLES_DIR "/") + GetParam();
    ASSERT_TRUE(c().openSystemPath(path));
    EXPECT_EQ(c().textStatusLine->text(), QStringLiteral("Opened ") + GetParam());
    EXPECT_EQ(c().textLatticeSize->text(),
              QString("%1 x %2 sites").arg(model().getIMax()).arg(model().getJMax()));
    EXPECT_EQ(c().listSelectPixelType->count(), model().getNumPixelTypes());
    EXPECT_EQ(c().listSelectedRule->count(), model().getNumRules());
    const int64_t start = model().getSweepCount();
    click(c().buttonRunModel);
    EXPECT_TRUE(processEventsUntil([&] { return model().getSweepCount() >= start + 3; }));
    click(c().buttonStopModel);
}

// No name generator is given, so the tests are numbered; the file names hold hyphens and dots,
// which gtest names may not.
INSTANTIATE_TEST_SUITE_P(Examples, ExampleFromCommandLineTest,
                         ::testing::Values("ising-ferromagnet-near-critical.quorlith",
                                           "lattice-gas-phase-separation.quorlith",
                                           "facilitated-dynamics-fredrickson-andersen.quorlith",
                                           "forest-fire.quorlith",
                                           "cyclic-dominance-rock-paper-scissors.quorlith"));

// The path is passed straight to the controller, so no dialog opens and the plain fixture is
// enough. The status line names only the file, without its folder.
TEST_F(WindowTest, ARefusedFileFromTheCommandLineLeavesTheEmptyWindowWithTheReason) {
    EXPECT_FALSE(c().openSystemPath(QStringLiteral("/nonexistent/system.quorlith")));
    EXPECT_EQ(model().getState(), ModelStateNone);
    EXPECT_TRUE(c().buttonOpenSystem->isEnabled());
    EXPECT_TRUE(c().textStatusLine->text().startsWith("Not opened: system.quorlith: "));
}

}  // namespace
}  // namespace quorlith::testing
