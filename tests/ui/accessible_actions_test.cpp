// The window driven as assistive technology drives it, through Qt's accessibility interfaces:
// every control's accessible action reaches the model as the mouse does, sliders speak their
// values in their own units, and value labels are read by their text.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <functional>
#include <string>

#include "tests/ui/window_fixture.h"
#include "ui/DoubleSlider.h"

namespace quorlith::testing {
namespace {

/// Opens the model's protected paint fields to the tests, legally, through member pointers.
struct PaintFields : LatticeModel {
    // Naming the member through PaintFields satisfies the protected access check, yet the pointer
    // has the type of a LatticeModel member. It can therefore be applied to a plain LatticeModel,
    // without a cast to a class the object does not have.
    static int pauseWhilePaint(const LatticeModel& m) {
        return m.*&PaintFields::varPauseWhilePaint;
    }
};

// A missing interface is recorded as a failure but still returned as null, so callers check before
// they use it. Qt owns the interface; do not delete it.
QAccessibleInterface* accessible(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    EXPECT_NE(face, nullptr) << widget->metaObject()->className();
    return face;
}

// Looks for the action among those offered before doing it, so a control that lacks it is named in
// the failure. The ASSERT macros leave this helper only: the calling test goes on and needs its
// own check of the effect.
void doAction(QWidget* widget, const QString& action) {
    QAccessibleInterface* face = accessible(widget);
    ASSERT_NE(face, nullptr);
    QAccessibleActionInterface* actions = face->actionInterface();
    ASSERT_NE(actions, nullptr) << widget->accessibleName().toStdString();
    ASSERT_TRUE(actions->actionNames().contains(action))
        << widget->accessibleName().toStdString() << " has no " << action.toStdString();
    actions->doAction(action);
}

// Null when the widget has no accessible interface or its interface carries no value; the tests
// assert on the result.
QAccessibleValueInterface* valueOf(QWidget* widget) {
    QAccessibleInterface* face = accessible(widget);
    return face ? face->valueInterface() : nullptr;
}

class AccessibleActionsTest : public WindowTest {
protected:
    /// Three types, and a reversible flip from type 0 to type 1 shown in the inspector.
    void initialiseWithRule() {
        // The new-rule lists hold one item ahead of the types, so items 1 and 2 stand for types 0
        // and 1. The rule becomes rule 0, the index that the tests below read back.
        initialise(3);
        type(c().textNewRuleName, QStringLiteral("flip"));
        choose(c().listNewRuleType, RuleReversibleFlip);
        choose(c().listNewRulePixelA, 1);
        choose(c().listNewRulePixelB, 2);
        click(c().buttonAddNewRule);
        ASSERT_EQ(model().getNumRules(), 1);
    }
};

// Holds a pointer to the controller's member and not the box itself, so a table entry needs no
// window; the test applies it to the current controller.
struct ToggleCase {
    std::string name;
    QPointer<QCheckBox> MainViewController::*box;
    /// What the model holds for the box, as 0 or 1.
    std::function<int(const LatticeModel&)> held;
};

TEST_F(AccessibleActionsTest, ToggleReachesTheModel) {
    initialiseWithRule();
    using C = MainViewController;
    // The first two entries read type 0 and the last two read rule 0, so they rely on that type
    // and rule being the ones selected after the set-up.
    const ToggleCase cases[] = {
        {"immobile", &C::checkImmobilePixel,
         [](const LatticeModel& m) { return m.getPixelImmobile(0); }},
        {"masquerade", &C::checkMasqueradePixel,
         [](const LatticeModel& m) { return m.getPixelMasqueradeAs(0) != -1 ? 1 : 0; }},
        {"pause while painting", &C::checkPauseWhilePaint, PaintFields::pauseWhilePaint},
        {"rule disabled", &C::checkSelectedRuleDisabled,
         [](const LatticeModel& m) { return m.getRuleDisabled(0); }},
        {"ignore energy", &C::checkSelectedRuleIgnoreEnergy,
         [](const LatticeModel& m) { return m.getRuleIgnoreEnergy(0); }},
    };
    for (const ToggleCase& t : cases) {
        QCheckBox* box = c().*t.box;
        ASSERT_TRUE(box->isEnabled()) << t.name;
        ASSERT_FALSE(box->isChecked()) << t.name;
        // Toggles on and then off, which proves both directions and leaves the box clear for the
        // cases that follow.
        for (const int expected : {1, 0}) {
            doAction(box, QAccessibleActionInterface::toggleAction());
            EXPECT_EQ(box->isChecked(), expected == 1) << t.name;
            EXPECT_EQ(t.held(model()), expected) << t.name << " after a toggle";
        }
    }
}

// One button and the change in the model that proves its press. The button is fetched by a
// function because the controller exists only once the test's window does.
struct PressCase {
    std::string name;
    std::function<QPushButton*(MainViewController&)> button;
    /// The model before the press, and whether it holds the press's effect.
    std::function<void(WindowTest&, GraphicalLatticeModelGL&)> before;
    std::function<bool(const GraphicalLatticeModelGL&)> pressed;
};

class AccessiblePressTest : public AccessibleActionsTest,
                            public ::testing::WithParamInterface<PressCase> {};

TEST_P(AccessiblePressTest, PressReachesTheModel) {
    const PressCase& k = GetParam();
    initialiseWithRule();
    k.before(*this, model());
    // Guards against a test that passes without the press: a field that was zero already would
    // look zeroed, which is why that case first sets it to 4.0.
    ASSERT_FALSE(k.pressed(model())) << "the effect is there before the press";
    doAction(k.button(c()), QAccessibleActionInterface::pressAction());
    // Press clicks the button a moment later, as the mouse's release would.
    EXPECT_TRUE(processEventsUntil([&] { return k.pressed(model()); })) << k.name;
    // The run case leaves the model running, so it is stopped before the fixture is torn down.
    model().stopLatticeModel();
}

// For presses whose effect shows against the plain set-up: three types become four, and one rule
// becomes two or none.
const auto nothing = [](WindowTest&, GraphicalLatticeModelGL&) {};

INSTANTIATE_TEST_SUITE_P(
    Buttons, AccessiblePressTest,
    ::testing::Values(
        PressCase{"zero field", [](MainViewController& c) { return c.buttonZeroPixelField.data(); },
                  [](WindowTest&, GraphicalLatticeModelGL& m) { m.setPixelField(0, 4.0); },
                  [](const GraphicalLatticeModelGL& m) { return m.getPixelField(0) == 0.0; }},
        PressCase{"zero parameter", [](MainViewController& c) { return c.buttonZeroParam.data(); },
                  [](WindowTest&, GraphicalLatticeModelGL& m) { m.setRuleParam(0, 0.5); },
                  [](const GraphicalLatticeModelGL& m) { return m.getRuleParam(0) == 0.0; }},
        PressCase{"add pixel type",
                  [](MainViewController& c) { return c.buttonAddNewPixel.data(); }, nothing,
                  [](const GraphicalLatticeModelGL& m) { return m.getNumPixelTypes() == 4; }},
        PressCase{"add rule", [](MainViewController& c) { return c.buttonAddNewRule.data(); },
                  nothing, [](const GraphicalLatticeModelGL& m) { return m.getNumRules() == 2; }},
        PressCase{"delete rule", [](MainViewController& c) { return c.buttonDelRule.data(); },
                  nothing, [](const GraphicalLatticeModelGL& m) { return m.getNumRules() == 0; }},
        PressCase{
            "run", [](MainViewController& c) { return c.buttonRunModel.data(); }, nothing,
            [](const GraphicalLatticeModelGL& m) { return m.getState() == ModelStateRunning; }}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in these names, and they must be
        // unique in the suite: "zero field" becomes "zero_field".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// One slider with its range and a value to set, all in the units a user hears and not in the
// slider's inner steps.
struct SliderCase {
    std::string name;
    QPointer<DoubleSlider> MainViewController::*slider;
    double minimum;
    double maximum;
    // Must lie within the range, as the test expects the slider and the model to hold it to within
    // the rounding of a double.
    double chosen;
    /// What the model holds for the slider afterwards.
    std::function<double(const LatticeModel&)> held;
};

// Gives GoogleTest a readable name for the parameter; otherwise it would print the bytes of the
// struct.
void PrintTo(const SliderCase& k, std::ostream* out) {
    *out << k.name;
}

class AccessibleSliderTest : public AccessibleActionsTest,
                             public ::testing::WithParamInterface<SliderCase> {};

TEST_P(AccessibleSliderTest, SpeaksAndTakesItsOwnUnits) {
    const SliderCase& k = GetParam();
    initialiseWithRule();
    // The parameter slider is shared by all rules, and its range follows the kind of the selected
    // one: 0 to 1 for the flip, -10 to 10 for an interaction. This case therefore adds a second
    // rule, whose value is read back as rule 1.
    if (k.name == "interaction parameter") {
        type(c().textNewRuleName, QStringLiteral("pair"));
        choose(c().listNewRuleType, RuleInteraction);
        click(c().buttonAddNewRule);
        // Confirms that the inspector has moved on to the new rule; otherwise the slider would
        // still act on the flip.
        ASSERT_EQ(model().getRuleType(c().listSelectedRule->currentIndex()), RuleInteraction);
    }
    DoubleSlider* slider = c().*k.slider;
    QAccessibleValueInterface* value = valueOf(slider);
    ASSERT_NE(value, nullptr) << k.name;
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), k.minimum);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), k.maximum);
    // Sets the value through the accessibility interface, then reads it back three ways: as a
    // number, as spoken text and from the model.
    value->setCurrentValue(k.chosen);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), k.chosen);
    // QString::number writes at most six significant digits by default, so -3.5 is spoken as
    // "-3.5" and 1000.0 as "1000".
    EXPECT_EQ(accessible(slider)->text(QAccessible::Value), QString::number(k.chosen));
    EXPECT_DOUBLE_EQ(k.held(model()), k.chosen) << k.name;
}

INSTANTIATE_TEST_SUITE_P(
    Sliders, AccessibleSliderTest,
    ::testing::Values(
        SliderCase{"persistence", &MainViewController::sliderSelectedPixelPersistence, 0.0, 1.0,
                   0.25, [](const LatticeModel& m) { return m.getPixelPersistence(0); }},
        SliderCase{"opacity", &MainViewController::sliderSelectedPixelTrans, 0.0, 1.0, 0.6,
                   [](const LatticeModel& m) { return m.getPixelAlpha(0); }},
        SliderCase{"field", &MainViewController::sliderPixelField, -10.0, 10.0, -3.5,
                   [](const LatticeModel& m) { return m.getPixelField(0); }},
        SliderCase{"flip parameter", &MainViewController::sliderSelectedRuleParam, 0.0, 1.0, 0.125,
                   [](const LatticeModel& m) { return m.getRuleParam(0); }},
        SliderCase{"interaction parameter", &MainViewController::sliderSelectedRuleParam, -10.0,
                   10.0, -4.25, [](const LatticeModel& m) { return m.getRuleParam(1); }},
        SliderCase{"speed", &MainViewController::sliderSimulationSpeed, 5.0, 1e9, 1000.0,
                   [](const LatticeModel& m) { return static_cast<double>(modelSpeed(m)); }}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Follows two settings from the accessibility interface to their labels, and from there through
// Initialise into a new lattice. The first checks pin the starting resolution of 100 and its range
// of 4 to 254.
TEST_F(AccessibleActionsTest, ResolutionAndStepperSetWhatInitialiseMakes) {
    QAccessibleValueInterface* resolution = valueOf(c().sliderWidthHeight);
    ASSERT_NE(resolution, nullptr);
    EXPECT_DOUBLE_EQ(resolution->currentValue().toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(resolution->minimumValue().toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(resolution->maximumValue().toDouble(), 254.0);
    resolution->setCurrentValue(50.0);
    EXPECT_EQ(c().textWidthHeight->text(), QStringLiteral("50"));

    QAccessibleValueInterface* stepper = valueOf(c().stepperNumPixelTypes);
    ASSERT_NE(stepper, nullptr);
    stepper->setCurrentValue(5);
    EXPECT_EQ(c().textNumPixelTypes->text(), QStringLiteral("5"));

    setViewSize(502, 502);
    doAction(c().buttonInitialiseModel, QAccessibleActionInterface::pressAction());
    // The press takes effect a moment later, so the model is read only once it reports that it is
    // ready.
    ASSERT_TRUE(processEventsUntil([&] { return model().getState() == ModelStateReady; }));
    EXPECT_EQ(model().getNumPixelTypes(), 5);
    EXPECT_EQ(model().getIMax(), 50);
}

// Covers text that arrives without typing. QLineEdit emits textEdited only for a user's edits and
// not for setText, so a panel listening to that signal alone would miss these renames.
TEST_F(AccessibleActionsTest, TextSetWholeRenames) {
    initialiseWithRule();
    struct {
        QLineEdit* field;
        std::function<std::string()> held;
    } const cases[] = {
        {c().textPixelName, [this] { return model().getPixelName(0); }},
        {c().textSelectedRuleName, [this] { return model().getRuleName(0); }},
    };
    for (const auto& k : cases) {
        QAccessibleInterface* face = accessible(k.field);
        ASSERT_NE(face, nullptr);
        face->setText(QAccessible::Value, QStringLiteral("spoken"));
        EXPECT_EQ(k.held(), "spoken") << k.field->accessibleName().toStdString();
        ASSERT_NE(face->editableTextInterface(), nullptr);
        // Inserts ahead of the existing text, so "spoken" becomes "unspoken"; the model must
        // follow a partial change as well as a whole one.
        face->editableTextInterface()->insertText(0, QStringLiteral("un"));
        EXPECT_EQ(k.held(), "unspoken") << k.field->accessibleName().toStdString();
    }
    // The panel's own refresh of a field is no rename: selecting another type shows its name.
    model().setPixelName(1, "second");
    c().listSelectPixelType->setCurrentIndex(1);
    EXPECT_EQ(c().textPixelName->text(), QStringLiteral("second"));
    // Had the refresh been taken for an edit while type 0 was still the target, this name would
    // now be "second".
    EXPECT_EQ(model().getPixelName(0), "unspoken");
}

TEST_F(AccessibleActionsTest, ChoosingAnItemReachesTheModel) {
    initialiseWithRule();
    // A name of its own for type 2, so that the name field can show whether the selection has
    // moved there.
    model().setPixelName(2, "third");
    // The current item set without an activation, as the accessibility layer sets it.
    struct {
        QComboBox* list;
        int item;
        std::function<bool()> held;
    } const cases[] = {
        {c().listSelectPixelType, 2,
         [this] { return c().textPixelName->text().toStdString() == model().getPixelName(2); }},
        {c().listSelectedRuleFacNum, 3, [this] { return model().getRuleFacNum(0) == 3; }},
        {c().listSelectedRuleFacPixel, 2, [this] { return model().getRuleFacPixel(0) == 2; }},
    };
    for (const auto& k : cases) {
        // Each item has to differ from what is held now, or the check after the choice would prove
        // nothing. The first entry moves the type selection, which leaves rule 0, read by the
        // other two, in place.
        ASSERT_FALSE(k.held()) << k.list->accessibleName().toStdString();
        k.list->setCurrentIndex(k.item);
        // Checked at once, without running the event loop: the change must reach its target within
        // the setCurrentIndex call.
        EXPECT_TRUE(k.held()) << k.list->accessibleName().toStdString();
    }
}

TEST_F(AccessibleActionsTest, ValueLabelsAreReadByTheirText) {
    initialiseWithRule();
    // Opening a file that does not exist must fail, and the refusal gives the status line the text
    // that the loop and the last check need.
    ASSERT_FALSE(c().openSystemPath(QStringLiteral("/nonexistent/refused.quorlith")));
    QLabel* labels[] = {c().textStatusLine,         c().textPixelField,
                        c().labelSimulationSpeed,   c().textWidthHeight,
                        c().textNumPixelTypes,      c().textSelectedRuleType,
                        c().textSelectedRulePixelA, c().textSelectedRuleParam};
    for (QLabel* label : labels) {
        // An empty label would match an empty accessible name, so the comparison below counts only
        // when there is text.
        ASSERT_FALSE(label->text().isEmpty()) << label->toolTip().toStdString();
        QAccessibleInterface* face = accessible(label);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), label->text()) << label->toolTip().toStdString();
    }
    // The message names the file without its folder, followed by the reason, whose wording is left
    // open here.
    EXPECT_TRUE(accessible(c().textStatusLine)
                    ->text(QAccessible::Name)
                    .startsWith(QStringLiteral("Not opened: refused.quorlith: ")));
}

}  // namespace
}  // namespace quorlith::testing
