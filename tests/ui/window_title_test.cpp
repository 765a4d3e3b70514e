// The window's title: it names the system's file, or "Untitled", and marks changes to what the
// file holds (edits of pixel types and rules, painting, sweeps, a remake) until Save or Open;
// settings that no file holds leave it unmarked.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>

#include "tests/support/file_test_support.h"
#include "tests/ui/window_fixture.h"
#include "ui/DoubleSlider.h"

namespace quorlith::testing {
namespace {

class WindowTitleTest : public WindowTest {
protected:
    /// A system of two types and one swap rule, saved as `saved.quorlith`: the title unmarked.
    void startSavedSystem() {
        setResolution(20);
        initialise(2);
        type(c().textNewRuleName, "hop");
        choose(c().listNewRuleType, RuleSwap);
        click(c().buttonAddNewRule);
        save();
    }
    void save() {
        dialogs_.answer(qpath(dir_ / "saved"));
        click(c().buttonSaveSystem);
        ASSERT_EQ(c().textStatusLine->text(), "Saved saved.quorlith");
        ASSERT_EQ(shownTitle(), "saved.quorlith — Quorlith");
    }
    bool shownModified() const { return shownTitle() == "saved.quorlith* — Quorlith"; }

    TempDir dir_;
    FileDialogStandIn dialogs_;
    LogCapture log_;
};

TEST_F(WindowTitleTest, NamesTheFileOrUntitledAndSaveAndOpenClearTheMark) {
    EXPECT_EQ(shownTitle(), "Quorlith") << "before any system";
    initialise(2);
    EXPECT_EQ(shownTitle(), "Untitled — Quorlith");
    EXPECT_FALSE(window_->isWindowModified());
    type(c().textPixelName, "Vacancy");
    EXPECT_EQ(shownTitle(), "Untitled* — Quorlith");

    dialogs_.answer(qpath(dir_ / "gas"));
    click(c().buttonSaveSystem);
    EXPECT_EQ(shownTitle(), "gas.quorlith — Quorlith");
    EXPECT_EQ(window_->windowFilePath(), qpath(dir_ / "gas.quorlith"));
    // A save that fails keeps the name and the mark.
    type(c().textPixelName, "Hole");
    dialogs_.answer(qpath(dir_ / "no-such-folder" / "x"));
    click(c().buttonSaveSystem);
    EXPECT_EQ(shownTitle(), "gas.quorlith* — Quorlith");

    // Opened in a fresh window: the file's name, unmarked.
    TearDown();
    SetUp();
    ASSERT_TRUE(c().openSystemPath(qpath(dir_ / "gas.quorlith")));
    EXPECT_EQ(shownTitle(), "gas.quorlith — Quorlith");
    EXPECT_EQ(window_->windowFilePath(), qpath(dir_ / "gas.quorlith"));
}

class SystemEditTest;

struct EditCase {
    const char* name;
    std::function<void(SystemEditTest&)> edit;
};

class SystemEditTest : public WindowTitleTest, public ::testing::WithParamInterface<EditCase> {
public:
    using WindowTitleTest::c;
    using WindowTitleTest::choose;
    using WindowTitleTest::click;
    using WindowTitleTest::model;
    using WindowTitleTest::type;
};

TEST_P(SystemEditTest, MarksTheTitleUntilTheNextSave) {
    startSavedSystem();
    GetParam().edit(*this);
    EXPECT_TRUE(processEventsUntil([&] { return shownModified(); }))
        << GetParam().name << " left the title " << shownTitle().toStdString();
    save();
    EXPECT_FALSE(window_->isWindowModified());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SystemEditTest,
    ::testing::Values(
        EditCase{"rename_type", [](auto& t) { t.type(t.c().textPixelName, "Vacancy"); }},
        EditCase{"persistence",
                 [](auto& t) { t.c().sliderSelectedPixelPersistence->chooseDoubleValue(0.5); }},
        EditCase{"immobile",
                 [](auto& t) { QTest::mouseClick(t.c().checkImmobilePixel, Qt::LeftButton); }},
        EditCase{"add_type", [](auto& t) { t.click(t.c().buttonAddNewPixel); }},
        EditCase{"rule_parameter",
                 [](auto& t) { t.c().sliderSelectedRuleParam->chooseDoubleValue(0.25); }},
        EditCase{
            "rule_disabled",
            [](auto& t) { QTest::mouseClick(t.c().checkSelectedRuleDisabled, Qt::LeftButton); }},
        EditCase{"add_rule", [](auto& t) { t.click(t.c().buttonAddNewRule); }},
        EditCase{"delete_rule", [](auto& t) { t.click(t.c().buttonDelRule); }},
        EditCase{"remake", [](auto& t) { t.click(t.c().buttonRemakeModel); }},
        EditCase{"paint",
                 [](auto& t) {
                     // Painting maps the pointer with the geometry of the lattice's first draw.
                     const int64_t frames = t.model().framesDrawn();
                     t.model().update();
                     ASSERT_TRUE(
                         processEventsUntil([&] { return t.model().framesDrawn() > frames; }));
                     QTest::mouseClick(&t.model(), Qt::LeftButton, {}, {10, 10});
                     EXPECT_EQ(t.model().getPaintedSiteCount(), 1);
                 }},
        EditCase{"sweeps",
                 [](auto& t) {
                     t.click(t.c().buttonRunModel);
                     ASSERT_TRUE(processEventsUntil([&] { return t.model().getSweepCount() > 0; }));
                     t.click(t.c().buttonStopModel);
                 }}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(WindowTitleTest, SettingsThatNoFileHoldsLeaveTheTitleUnmarked) {
    startSavedSystem();
    choose(c().listPaintType, 1);
    QTest::mouseClick(c().checkPauseWhilePaint, Qt::LeftButton);
    c().sliderSimulationSpeed->chooseDoubleValue(1000.0);
    c().sliderWidthHeight->chooseDoubleValue(30.0);
    choose(c().listPlotTypeRed, 1);
    choose(c().listSelectPixelType, 1);
    // An unchanged name (the field loses its focus) changes nothing either.
    type(c().textPixelName, QString::fromStdString(model().getPixelName(1)));
    model().update();
    QTest::qWait(300);  // frames drawn meanwhile tell the title of any change
    EXPECT_EQ(shownTitle(), "saved.quorlith — Quorlith");
}

TEST_F(WindowTitleTest, ASaveWhileRunningIsMarkedAgainByTheNextSweep) {
    startSavedSystem();
    // About a second between two sweeps: the save falls between them.
    c().sliderSimulationSpeed->chooseDoubleValue(c().sliderSimulationSpeed->minValue());
    click(c().buttonRunModel);
    ASSERT_TRUE(processEventsUntil([&] { return model().getSweepCount() > 0; }));
    save();
    EXPECT_TRUE(processEventsUntil([&] { return shownModified(); }));
    click(c().buttonStopModel);
}

}  // namespace
}  // namespace quorlith::testing
