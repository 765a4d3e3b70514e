// The rule inspector and the new-rule form driven through their controls: what each rule type
// shows, the interaction constants while a rule is disabled, facilitation, adding and deleting.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/ui/window_fixture.h"
#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"

namespace quorlith::testing {
namespace {

// Drives the new-rule form and the inspector of the selected rule, and compares the model's rules
// and interaction constants with what the controls show. addRule fills in the form and presses its
// button; the new rule then becomes the selected one, so tests go on to the inspector without
// choosing it. Values written straight to the model appear only after refreshSelectedRule, which
// the tests call before they check. The parameterised fixture reuses these helpers to run one
// check over several rule types.
class RuleInspectorTest : public WindowTest {
protected:
    /// Adds a rule through the form; `a` and `b` are types, -1 for "Any pixel type".
    void addRule(const QString& name, int ruleType, int a, int b) {
        type(c().textNewRuleName, name);
        // The rule type constant doubles as the list position, so the items must stand in the
        // order of the constants.
        choose(c().listNewRuleType, ruleType);
        // "Any pixel type" is item 0, so type 2 is at position 3 and -1 lands on position 0.
        choose(c().listNewRulePixelA, a + 1);
        choose(c().listNewRulePixelB, b + 1);
        click(c().buttonAddNewRule);
    }
    void selectRule(int r) { choose(c().listSelectedRule, r); }
    // As facPixelShown is a separate check and not the negation of this one, both are false when
    // the list, label and well disagree.
    bool facPixelHidden() const {
        return c().listSelectedRuleFacPixel->isHidden() &&
               c().labelSelectedRuleFacPixel->isHidden() &&
               c().colorSelectedRuleFacPixel->isHidden();
    }
    bool facPixelShown() const {
        return c().listSelectedRuleFacPixel->isVisible() &&
               c().labelSelectedRuleFacPixel->isVisible() &&
               c().colorSelectedRuleFacPixel->isVisible();
    }
    // This is the state with no rules at all, expected both before the first rule is added and
    // after the last is deleted. The controls must be emptied as well as disabled, so that nothing
    // of a deleted rule stays readable.
    void expectCleared() const {
        EXPECT_EQ(c().listSelectedRule->count(), 0);
        EXPECT_FALSE(c().listSelectedRule->isEnabled());
        EXPECT_FALSE(c().buttonDelRule->isEnabled());
        EXPECT_FALSE(c().textSelectedRuleName->isEnabled());
        EXPECT_EQ(c().textSelectedRuleName->text(), "");
        EXPECT_EQ(c().textSelectedRuleType->text(), "");
        EXPECT_EQ(c().textSelectedRulePixelA->text(), "");
        EXPECT_TRUE(c().colorSelectedRulePixelA->isHidden());
        EXPECT_TRUE(c().colorSelectedRulePixelB->isHidden());
        EXPECT_FALSE(c().sliderSelectedRuleParam->isEnabled());
        EXPECT_EQ(c().sliderSelectedRuleParam->doubleValue(), 0.0);
        EXPECT_EQ(c().textSelectedRuleParam->text(), "0.000");
        EXPECT_FALSE(c().checkSelectedRuleDisabled->isEnabled());
        EXPECT_FALSE(c().buttonZeroParam->isEnabled());
        EXPECT_TRUE(c().listSelectedRuleFacNum->isHidden());
        EXPECT_TRUE(facPixelHidden());
    }
};

TEST_F(RuleInspectorTest, AddingWithBothEndsAnyTypeMakesAMinusOneRuleAndResetsTheForm) {
    initialise(3);
    expectCleared();
    click(c().buttonAddNewRule);  // the form untouched: its prompt, the first type, any types
    // The lines below read rule 0, so the test stops here if it was not added.
    ASSERT_EQ(model().getNumRules(), 1);
    // The prompt is ordinary text in the field and becomes the name if nobody replaces it.
    EXPECT_EQ(model().getRuleName(0), "(Enter New Rule Name)");
    EXPECT_EQ(model().getRuleType(0), RuleIrreversibleFlip);
    EXPECT_EQ(model().getRulePixelA(0), -1);
    EXPECT_EQ(model().getRulePixelB(0), -1);
    EXPECT_EQ(c().listSelectedRule->count(), 1);
    EXPECT_EQ(c().listSelectedRule->itemText(0), "0 - (Enter New Rule Name)");
    EXPECT_EQ(c().textSelectedRulePixelA->text(), "Any pixel type");
    // An end that matches any type has no single colour to show, so its well is hidden.
    EXPECT_TRUE(c().colorSelectedRulePixelA->isHidden());
    EXPECT_TRUE(c().buttonDelRule->isEnabled());

    addRule("swap", RuleSwap, 2, 0);
    EXPECT_EQ(model().getRuleType(1), RuleSwap);
    EXPECT_EQ(model().getRulePixelA(1), 2);
    EXPECT_EQ(model().getRulePixelB(1), 0);
    // The inspector shows the new rule, the last item; the form starts again.
    EXPECT_EQ(c().listSelectedRule->currentIndex(), 1);
    EXPECT_EQ(c().textSelectedRuleName->text(), "swap");
    EXPECT_EQ(c().textSelectedRuleType->text(), "Swap");
    EXPECT_EQ(c().textSelectedRulePixelA->text(), "2 - Pixel");
    EXPECT_TRUE(c().colorSelectedRulePixelA->isVisible());
    EXPECT_EQ(c().textNewRuleName->text(), "(Enter New Rule Name)");
    EXPECT_EQ(c().listNewRuleType->currentIndex(), 0);
    EXPECT_EQ(c().listNewRulePixelA->currentIndex(), 0);
    EXPECT_EQ(c().listNewRulePixelB->currentIndex(), 0);
    EXPECT_TRUE(c().colorNewRulePixelA->isHidden());
    EXPECT_TRUE(c().colorNewRulePixelB->isHidden());
}

TEST_F(RuleInspectorTest, ChoosingANewRuleEndShowsItsColour) {
    initialise(3);
    // Position 3 is type 2, one less because of the leading "Any pixel type", and the well is
    // compared with that type's colour.
    choose(c().listNewRulePixelA, 3);
    EXPECT_TRUE(c().colorNewRulePixelA->isVisible());
    EXPECT_EQ(c().colorNewRulePixelA->color(),
              QColor::fromRgbF(static_cast<float>(model().getPixelColorR(2)),
                               static_cast<float>(model().getPixelColorG(2)),
                               static_cast<float>(model().getPixelColorB(2))));
    EXPECT_TRUE(c().colorNewRulePixelB->isHidden());
    choose(c().listNewRulePixelA, 0);
    EXPECT_TRUE(c().colorNewRulePixelA->isHidden());
}

// What the inspector must show for one rule type: its label, the range of the parameter slider,
// and whether the ignore-energy box and the facilitation controls are visible.
struct TypeCase {
    int ruleType;
    const char* label;
    double minimum;
    double maximum;
    bool ignoreEnergyShown;
    bool facNumShown;
};

class RuleTypeTest : public RuleInspectorTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(RuleTypeTest, ShowsTheControlsOfItsType) {
    const TypeCase& k = GetParam();
    initialise(3);
    addRule("r", k.ruleType, 1, 2);
    // Both values are set for every rule type, even those whose controls stay hidden, to show that
    // hidden controls are still loaded.
    model().setRuleIgnoreEnergy(0, 1);
    model().setRuleFacNum(0, 2);
    c().refreshSelectedRule();
    EXPECT_EQ(c().textSelectedRuleType->text(), k.label);
    EXPECT_EQ(c().sliderSelectedRuleParam->minValue(), k.minimum);
    EXPECT_EQ(c().sliderSelectedRuleParam->maxValue(), k.maximum);
    EXPECT_EQ(c().checkSelectedRuleIgnoreEnergy->isVisible(), k.ignoreEnergyShown);
    EXPECT_TRUE(c().checkSelectedRuleIgnoreEnergy->isChecked()) << "set even while hidden";
    EXPECT_EQ(c().listSelectedRuleFacNum->isVisible(), k.facNumShown);
    EXPECT_EQ(c().labelSelectedRuleFacNum->isVisible(), k.facNumShown);
    // With a count of 2, only the rule type can hide the facilitating type, so one flag serves for
    // the count and the type controls.
    EXPECT_EQ(facPixelShown(), k.facNumShown);
    EXPECT_EQ(c().listSelectedRuleFacNum->currentIndex(), 2);
}

// The interaction differs most: its constant runs from -10 to 10 where the other types use 0 to 1,
// and it shows neither extra control. A swap has the ignore-energy box but no facilitation.
INSTANTIATE_TEST_SUITE_P(
    RuleTypes, RuleTypeTest,
    ::testing::Values(TypeCase{RuleIrreversibleFlip, "Irreversible Flip", 0.0, 1.0, true, true},
                      TypeCase{RuleReversibleFlip, "Reversible Flip", 0.0, 1.0, true, true},
                      TypeCase{RuleSwap, "Swap", 0.0, 1.0, true, false},
                      TypeCase{RuleInteraction, "Pixel-Pixel Interaction", -10.0, 10.0, false,
                               false}));

TEST_F(RuleInspectorTest, ADisabledInteractionMovesItsConstantsToTheBackup) {
    initialise(3);
    addRule("bond", RuleInteraction, 1, 2);
    DoubleSlider* param = c().sliderSelectedRuleParam;
    param->setFocus();
    // Home moves the slider to its minimum, which is -10 for an interaction.
    QTest::keyClick(param, Qt::Key_Home);
    EXPECT_EQ(model().getRuleParam(0), -10.0);
    EXPECT_EQ(c().textSelectedRuleParam->text(), "-10.000");
    EXPECT_EQ(model().getPixelIntConstant(1, 2), -10.0);
    // The constant is stored for both orders of the pair, and the two must stay equal.
    EXPECT_EQ(model().getPixelIntConstant(2, 1), -10.0);

    QTest::mouseClick(c().checkSelectedRuleDisabled, Qt::LeftButton);
    EXPECT_EQ(model().getRuleDisabled(0), 1);
    // Disabling clears the live constant and keeps -10 in the backup, so the rule loses its effect
    // but not its value.
    EXPECT_EQ(model().getPixelIntConstant(1, 2), 0.0);
    EXPECT_EQ(model().getPixelIntConstantBCK(1, 2), -10.0);

    // Moving the slider of the disabled rule changes the backup, not the live constants.
    param->setDoubleValue(2.5);
    // The handler is called directly, as the slider was set in code and not by a key.
    c().sliderSelectedRuleParamChanged();
    EXPECT_EQ(model().getRuleParam(0), 2.5);
    EXPECT_EQ(c().textSelectedRuleParam->text(), "2.500");
    EXPECT_EQ(model().getPixelIntConstant(1, 2), 0.0);
    // This reads the pair the other way round, since the backup must be as symmetric as the live
    // constants.
    EXPECT_EQ(model().getPixelIntConstantBCK(2, 1), 2.5);

    QTest::mouseClick(c().checkSelectedRuleDisabled, Qt::LeftButton);
    // Enabling brings back 2.5, the value set while the rule was disabled, and not the -10 it had
    // before.
    EXPECT_EQ(model().getPixelIntConstant(1, 2), 2.5);
    EXPECT_EQ(model().getPixelIntConstant(2, 1), 2.5);

    click(c().buttonZeroParam);
    EXPECT_EQ(model().getRuleParam(0), 0.0);
    EXPECT_EQ(param->doubleValue(), 0.0);
    EXPECT_EQ(c().textSelectedRuleParam->text(), "0.000");
    EXPECT_EQ(model().getPixelIntConstant(1, 2), 0.0);
}

TEST_F(RuleInspectorTest, AFlipParameterIsAProbabilityAndTouchesNoConstant) {
    initialise(3);
    addRule("flip", RuleReversibleFlip, 1, 2);
    c().sliderSelectedRuleParam->setDoubleValue(0.5);
    c().sliderSelectedRuleParamChanged();
    EXPECT_EQ(model().getRuleParam(0), 0.5);
    EXPECT_EQ(c().textSelectedRuleParam->text(), "0.500");
    // Types 1 and 2 are the rule's own ends, so a parameter wrongly written as an interaction
    // constant would turn up here as 0.5.
    EXPECT_EQ(model().getPixelIntConstant(1, 2), 0.0);
    // The check boxes write their flag and change no other control.
    QTest::mouseClick(c().checkSelectedRuleIgnoreEnergy, Qt::LeftButton);
    EXPECT_EQ(model().getRuleIgnoreEnergy(0), 1);
    EXPECT_FALSE(c().checkSelectedRuleDisabled->isChecked());
    EXPECT_EQ(c().sliderSelectedRuleParam->doubleValue(), 0.5);
}

TEST_F(RuleInspectorTest, FacilitationZeroHidesTheTypeAndKeepsItsSelection) {
    initialise(3);
    addRule("grow", RuleIrreversibleFlip, 0, 1);
    // A facilitating type is stored while the count is still 0, a combination in which the type
    // must be loaded but not shown.
    model().setRuleFacPixel(0, 2);
    c().refreshSelectedRule();
    EXPECT_EQ(c().listSelectedRuleFacNum->currentIndex(), 0);
    EXPECT_TRUE(c().listSelectedRuleFacNum->isVisible());
    EXPECT_TRUE(facPixelHidden());
    EXPECT_EQ(c().listSelectedRuleFacPixel->currentIndex(), 2) << "selected while hidden";

    // The position in this list is the count itself, so item 3 stores 3.
    choose(c().listSelectedRuleFacNum, 3);
    EXPECT_EQ(model().getRuleFacNum(0), 3);
    EXPECT_TRUE(facPixelShown());
    EXPECT_EQ(c().listSelectedRuleFacPixel->currentIndex(), 2);
    // Showing the list again must not write to the model: type 2 is still stored.
    EXPECT_EQ(model().getRuleFacPixel(0), 2);

    // This list has no "Any pixel type" item, so position 1 is type 1 without a shift.
    choose(c().listSelectedRuleFacPixel, 1);
    EXPECT_EQ(model().getRuleFacPixel(0), 1);
    EXPECT_EQ(c().colorSelectedRuleFacPixel->color(),
              QColor::fromRgbF(static_cast<float>(model().getPixelColorR(1)),
                               static_cast<float>(model().getPixelColorG(1)),
                               static_cast<float>(model().getPixelColorB(1))));
    choose(c().listSelectedRuleFacNum, 0);
    EXPECT_EQ(model().getRuleFacNum(0), 0);
    EXPECT_TRUE(facPixelHidden());

    // A file may name no facilitating type (-1): nothing is selected.
    model().setRuleFacPixel(0, -1);
    // The count must be above 0 again, or the list would be hidden and its empty selection could
    // not be seen on screen.
    model().setRuleFacNum(0, 1);
    c().refreshSelectedRule();
    EXPECT_TRUE(facPixelShown());
    EXPECT_EQ(c().listSelectedRuleFacPixel->currentIndex(), -1);
}

TEST_F(RuleInspectorTest, RenamingARuleRetitlesTheListAndKeepsItShown) {
    initialise(3);
    addRule("a", RuleSwap, 0, 1);
    addRule("b", RuleSwap, 1, 2);
    addRule("c", RuleSwap, 2, 0);
    // Adding leaves the last rule selected. The middle one is chosen so that a rebuilt list
    // falling back to the first or last item would fail the check below.
    selectRule(1);
    type(c().textSelectedRuleName, "bee");
    EXPECT_EQ(model().getRuleName(1), "bee");
    EXPECT_EQ(itemsOf(c().listSelectedRule), (QStringList{"0 - a", "1 - bee", "2 - c"}));
    EXPECT_EQ(c().listSelectedRule->currentIndex(), 1);
    EXPECT_EQ(c().textSelectedRulePixelA->text(), "1 - Pixel");
}

TEST_F(RuleInspectorTest, DeletingRuleKShowsRuleZeroAndTheLastLeavesItCleared) {
    initialise(3);
    addRule("a", RuleSwap, 0, 1);
    addRule("b", RuleInteraction, 1, 2);
    addRule("c", RuleReversibleFlip, 2, 0);
    selectRule(1);
    click(c().buttonDelRule);
    ASSERT_EQ(model().getNumRules(), 2);
    // Rule "c" moves down from 2 to 1, and its item is renumbered to match.
    EXPECT_EQ(model().getRuleName(1), "c");
    EXPECT_EQ(c().listSelectedRule->count(), 2);
    EXPECT_EQ(c().listSelectedRule->itemText(1), "1 - c");
    // The inspector goes to rule 0, not to the rule that took the deleted one's place.
    EXPECT_EQ(c().listSelectedRule->currentIndex(), 0);
    EXPECT_EQ(c().textSelectedRuleName->text(), "a");

    // No selection is needed between these clicks, as rule 0 is shown after each deletion: the
    // first removes "a", the second "c".
    click(c().buttonDelRule);
    click(c().buttonDelRule);
    EXPECT_EQ(model().getNumRules(), 0);
    expectCleared();
    EXPECT_TRUE(c().buttonAddNewRule->isEnabled());
}

TEST_F(RuleInspectorTest, FiftyRulesDisableAddingUntilOneGoes) {
    initialise(2);
    for (int r = 0; r < MaxRules; ++r) {
        // The check comes before each click, so the button must still be enabled with MaxRules - 1
        // rules and be disabled only once the last place is filled.
        ASSERT_TRUE(c().buttonAddNewRule->isEnabled()) << "after " << r << " rules";
        click(c().buttonAddNewRule);
    }
    EXPECT_EQ(model().getNumRules(), MaxRules);
    EXPECT_FALSE(c().buttonAddNewRule->isEnabled());
    EXPECT_EQ(c().listSelectedRule->count(), MaxRules);
    // The newest rule is selected even when it is the one that reaches the limit; positions count
    // from 0.
    EXPECT_EQ(c().listSelectedRule->currentIndex(), MaxRules - 1);
    // One deletion frees one place, which must be enough to enable adding again.
    click(c().buttonDelRule);
    EXPECT_TRUE(c().buttonAddNewRule->isEnabled());
}

}  // namespace
}  // namespace quorlith::testing
