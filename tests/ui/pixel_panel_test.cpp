// The pixel type panel driven through its controls: the masquerade pop-up without the selected
// type, renaming, adding up to ten types, the field, colours, and the names a file can hold.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "tests/ui/window_fixture.h"
#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"

namespace quorlith::testing {
namespace {

// Drives the pixel type controls with clicks, keys and list choices, then compares the model with
// what the widgets show. A test builds its types with initialise or initialiseNamed, picks one
// with selectType, works a control and reads both sides. Where a test writes to the model
// directly, it then refreshes the lists or selects the type again before it looks at the controls,
// since such a write bypasses the panel. The two free helpers near the end feed a field single
// characters and pasted text, for the test of which names are accepted.
class PixelPanelTest : public WindowTest {
protected:
    /// Six types named "t0".."t5" in the model, shown in the panel.
    void initialiseNamed(int types) {
        initialise(types);
        for (int t = 0; t < types; ++t) {
            model().setPixelName(t, QStringLiteral("t%1").arg(t).toStdString());
        }
        // The names went straight into the model, so the lists are rebuilt here to show items such
        // as "1 - t1".
        c().refreshPixelLists();
    }
    void selectType(int t) { choose(c().listSelectPixelType, t); }
    // This is not the negation of masqueradeHidden: if the list, label and well disagree, both
    // return false, so a control left behind fails either check. isVisible() also needs the parent
    // widgets to be on screen, while isHidden() looks at the widget's own state.
    bool masqueradeShown() const {
        return c().listMasqueradeType->isVisible() && c().labelMasqueradeType->isVisible() &&
               c().colorMasqueradeType->isVisible();
    }
    bool masqueradeHidden() const {
        return c().listMasqueradeType->isHidden() && c().labelMasqueradeType->isHidden() &&
               c().colorMasqueradeType->isHidden();
    }
};

TEST_F(PixelPanelTest, OneTypeHasNothingToMasqueradeAs) {
    initialise(1);
    EXPECT_FALSE(c().checkMasqueradePixel->isEnabled());
    EXPECT_FALSE(c().checkMasqueradePixel->isChecked());
    EXPECT_EQ(c().listMasqueradeType->count(), 0);
    EXPECT_TRUE(masqueradeHidden());
}

TEST_F(PixelPanelTest, TickingMasqueradeChoosesTheFirstOtherType) {
    initialiseNamed(4);
    // Type 0 is the special case: the first other type comes after it, while for type 2 it is type
    // 0.
    for (const int s : {0, 2}) {
        selectType(s);
        QTest::mouseClick(c().checkMasqueradePixel, Qt::LeftButton);
        ASSERT_TRUE(c().checkMasqueradePixel->isChecked());
        const int expected = s == 0 ? 1 : 0;
        EXPECT_EQ(model().getPixelMasqueradeAs(s), expected) << "type " << s;
        EXPECT_TRUE(masqueradeShown());
        // Position 0 is right for both types, because the list leaves out the selected one: it
        // starts with type 1 when s is 0 and with type 0 when s is 2.
        EXPECT_EQ(c().listMasqueradeType->currentIndex(), 0);
        EXPECT_EQ(c().colorMasqueradeType->color(), colorOf(model(), expected));
        // arg() replaces both %1 markers, so s = 2 looks for "2 - t2".
        EXPECT_FALSE(itemsOf(c().listMasqueradeType).contains(QString("%1 - t%1").arg(s)));

        QTest::mouseClick(c().checkMasqueradePixel, Qt::LeftButton);
        // -1 in the model stands for no masquerade.
        EXPECT_EQ(model().getPixelMasqueradeAs(s), -1);
        EXPECT_TRUE(masqueradeHidden());
    }
}

TEST_F(PixelPanelTest, MasqueradePositionsLeaveTheSelectedTypeOut) {
    initialiseNamed(6);
    selectType(2);
    QTest::mouseClick(c().checkMasqueradePixel, Qt::LeftButton);
    EXPECT_EQ(itemsOf(c().listMasqueradeType),
              (QStringList{"0 - t0", "1 - t1", "3 - t3", "4 - t4", "5 - t5"}));

    // Choosing in the pop-up: position p is type p below the selected type, p + 1 from it on.
    const struct {
        int position;
        int type;
    } choices[] = {{4, 5}, {1, 1}, {2, 3}, {0, 0}};
    // Ticking the box left position 0 current, so the order 4, 1, 2, 0 makes each choice a real
    // change. With type 2 selected, position 1 lies below the gap and gives type 1, while position
    // 2 lies beyond it and gives type 3.
    for (const auto& k : choices) {
        choose(c().listMasqueradeType, k.position);
        EXPECT_EQ(model().getPixelMasqueradeAs(2), k.type) << "position " << k.position;
        EXPECT_EQ(c().colorMasqueradeType->color(), colorOf(model(), k.type));
    }

    // And back: the panel shows a stored masquerade at its position.
    for (const auto& [type, position] : {std::pair{5, 4}, std::pair{1, 1}}) {
        model().setPixelMasqueradeAs(2, type);
        // Type 2 is already selected, so the test goes to type 0 and back to make the panel load
        // the stored value.
        selectType(0);
        selectType(2);
        EXPECT_TRUE(c().checkMasqueradePixel->isChecked());
        EXPECT_TRUE(masqueradeShown());
        EXPECT_EQ(c().listMasqueradeType->currentIndex(), position) << "type " << type;
    }
    // A type masquerading as itself, as a file may have it, has no item to select.
    model().setPixelMasqueradeAs(2, 2);
    selectType(0);
    selectType(2);
    EXPECT_TRUE(c().checkMasqueradePixel->isChecked());
    // -1 is how a QComboBox reports that no item is current. The well still has a colour, since
    // that follows the type stored in the model and not the list position.
    EXPECT_EQ(c().listMasqueradeType->currentIndex(), -1);
    EXPECT_EQ(c().colorMasqueradeType->color(), colorOf(model(), 2));
}

TEST_F(PixelPanelTest, RenamingATypeRetitlesEveryPopUpAndTheInspector) {
    initialiseNamed(3);
    model().makeNewRule("r", RuleSwap, 1, -1);
    c().refreshRuleList();
    // The selections are moved off the first item, so a rebuild that fell back to position 0 would
    // be noticed. The new-rule lists start with "Any pixel type", which puts type 1 at position 2
    // and type 2 at position 3.
    choose(c().listPaintType, 2);
    choose(c().listNewRulePixelA, 2);
    choose(c().listNewRulePixelB, 3);
    choose(c().listPlotTypeGreen, 2);
    selectType(1);

    type(c().textPixelName, "Atom");
    EXPECT_EQ(model().getPixelName(1), "Atom");
    const QStringList types = {"0 - t0", "1 - Atom", "2 - t2"};
    for (QComboBox* list : {c().listPaintType.data(), c().listSelectPixelType.data(),
                            c().listSelectedRuleFacPixel.data(), c().listPlotTypeRed.data(),
                            c().listPlotTypeGreen.data()}) {
        EXPECT_EQ(itemsOf(list), types) << list->accessibleName().toStdString();
    }
    EXPECT_EQ(itemsOf(c().listNewRulePixelA), QStringList{"Any pixel type"} + types);
    EXPECT_EQ(itemsOf(c().listNewRulePixelB), QStringList{"Any pixel type"} + types);
    // Every selection is kept.
    EXPECT_EQ(c().listPaintType->currentIndex(), 2);
    EXPECT_EQ(c().listSelectPixelType->currentIndex(), 1);
    EXPECT_EQ(c().listNewRulePixelA->currentIndex(), 2);
    EXPECT_EQ(c().listNewRulePixelB->currentIndex(), 3);
    EXPECT_EQ(c().listPlotTypeGreen->currentIndex(), 2);
    EXPECT_EQ(c().textSelectedRulePixelA->text(), "1 - Atom");
    // The rule was made with -1 as its second end, which reads as any type and is untouched by the
    // renaming.
    EXPECT_EQ(c().textSelectedRulePixelB->text(), "Any pixel type");
}

TEST_F(PixelPanelTest, LeavingANameFieldUnchangedRebuildsNoList) {
    initialiseNamed(3);
    model().makeNewRule("r", RuleSwap, 1, 2);
    c().refreshRuleList();
    // Emptying a combo box removes rows from its item model, so rowsRemoved gives a rebuild away
    // even if the new items are the same. The spies are attached after the set-up, whose own
    // rebuilds must not count.
    QSignalSpy pixelItems(c().listSelectPixelType->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy ruleItems(c().listSelectedRule->model(), &QAbstractItemModel::rowsRemoved);
    for (QLineEdit* field : {c().textPixelName.data(), c().textSelectedRuleName.data()}) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
    }
    c().listSelectPixelType->setFocus();  // the rule name field loses the focus
    EXPECT_EQ(pixelItems.count(), 0);
    EXPECT_EQ(ruleItems.count(), 0);
    EXPECT_EQ(model().getPixelName(0), "t0");
    EXPECT_EQ(model().getRuleName(0), "r");
}

TEST_F(PixelPanelTest, AddingTheTenthTypeShowsItAndDisablesTheButton) {
    // Eight types leave room for two more: the ninth must keep the button enabled and the tenth
    // must disable it.
    initialise(8);
    click(c().buttonAddNewPixel);
    EXPECT_EQ(model().getNumPixelTypes(), 9);
    EXPECT_EQ(c().listSelectPixelType->currentIndex(), 8);
    EXPECT_EQ(c().textPixelName->text(), "New Pixel");
    EXPECT_EQ(c().colorSelectedPixelColor->color(), colorOf(model(), 8));
    EXPECT_EQ(c().sliderSelectedPixelTrans->doubleValue(), 1.0);
    EXPECT_EQ(c().sliderSelectedPixelPersistence->doubleValue(), 0.0);
    EXPECT_EQ(c().textPixelField->text(), "0.000");
    EXPECT_FALSE(c().checkMasqueradePixel->isChecked());
    EXPECT_TRUE(c().buttonAddNewPixel->isEnabled());

    click(c().buttonAddNewPixel);
    EXPECT_EQ(model().getNumPixelTypes(), 10);
    EXPECT_EQ(c().stepperNumPixelTypes->value(), 10);
    EXPECT_EQ(c().textNumPixelTypes->text(), "10");
    EXPECT_EQ(c().listSelectPixelType->currentIndex(), 9);
    // Ten types plus "Any pixel type" make eleven items.
    EXPECT_EQ(c().listNewRulePixelA->count(), 11);
    EXPECT_EQ(c().listSelectPixelType->itemText(9), "9 - New Pixel");
    EXPECT_FALSE(c().buttonAddNewPixel->isEnabled());

    // Pressed with ten types anyway (the button's own action), it changes nothing.
    c().buttonAddNewPixelClicked();
    EXPECT_EQ(model().getNumPixelTypes(), 10);
    EXPECT_EQ(c().listSelectPixelType->count(), 10);
}

TEST_F(PixelPanelTest, TheFieldTextShowsThreeDecimalsAndTheModelTheFullValue) {
    initialiseNamed(3);
    selectType(1);
    DoubleSlider* field = c().sliderPixelField;
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Left);  // one step below 10: 9.8 on a 2000-step scale
    // The model must equal the slider's value exactly; only the text is rounded.
    EXPECT_EQ(model().getPixelField(1), field->doubleValue());
    EXPECT_EQ(c().textPixelField->text(), QString::asprintf("%.3f", field->doubleValue()));
    EXPECT_EQ(model().getPixelField(0), 0.0) << "another type's field changed";

    field->setDoubleValue(1.23456);
    // The value was set in code, so the handler is called here to pass it on. The model must hold
    // 1.23456 while the text rounds to 1.235.
    c().sliderPixelFieldChanged();
    EXPECT_EQ(model().getPixelField(1), 1.23456);
    EXPECT_EQ(c().textPixelField->text(), "1.235");

    click(c().buttonZeroPixelField);
    EXPECT_EQ(model().getPixelField(1), 0.0);
    EXPECT_EQ(field->doubleValue(), 0.0);
    EXPECT_EQ(c().textPixelField->text(), "0.000");
}

TEST_F(PixelPanelTest, SlidersAndTheImmobileBoxWriteTheSelectedType) {
    initialiseNamed(3);
    selectType(2);
    // End takes a slider to its maximum and Home to its minimum. The targets, persistence 1 and
    // alpha 0, are the opposite of what the other types hold, so a write to the wrong type would
    // show in the loop below.
    c().sliderSelectedPixelPersistence->setFocus();
    QTest::keyClick(c().sliderSelectedPixelPersistence, Qt::Key_End);
    c().sliderSelectedPixelTrans->setFocus();
    QTest::keyClick(c().sliderSelectedPixelTrans, Qt::Key_Home);
    QTest::mouseClick(c().checkImmobilePixel, Qt::LeftButton);
    EXPECT_EQ(model().getPixelPersistence(2), 1.0);
    EXPECT_EQ(model().getPixelAlpha(2), 0.0);
    EXPECT_EQ(model().getPixelImmobile(2), 1);
    for (int t : {0, 1}) {
        EXPECT_EQ(model().getPixelPersistence(t), 0.0);
        EXPECT_EQ(model().getPixelAlpha(t), 1.0);
        EXPECT_EQ(model().getPixelImmobile(t), 0);
    }
    // Going to type 0 and back proves that the controls are loaded from the model for each
    // selected type and do not just keep their last state.
    selectType(0);
    EXPECT_FALSE(c().checkImmobilePixel->isChecked());
    selectType(2);
    EXPECT_TRUE(c().checkImmobilePixel->isChecked());
    EXPECT_EQ(c().sliderSelectedPixelTrans->doubleValue(), 0.0);
}

TEST_F(PixelPanelTest, AChosenColourReachesTheModelAndEveryWellOfThatType) {
    initialiseNamed(3);
    model().makeNewRule("r", RuleReversibleFlip, 2, 0);
    // A facilitation count of 1 and type 2 as the facilitating type bring that well into the
    // comparison as well.
    model().setRuleFacNum(0, 1);
    model().setRuleFacPixel(0, 2);
    c().refreshRuleList();
    choose(c().listPaintType, 2);
    choose(c().listNewRulePixelB, 3);
    selectType(2);

    const QColor chosen = QColor::fromRgbF(0.25f, 0.5f, 0.75f);
    // The picker is set for the class, not for one button, and answers at once with the chosen
    // colour in place of a dialog.
    const auto previous =
        ColorSwatchButton::setColorPicker([&](const QColor&, QWidget*) { return chosen; });
    click(c().colorSelectedPixelColor);
    // The earlier picker must come back before the test ends: the lambda refers to the local
    // `chosen`, and a later test would otherwise use it after it is gone.
    ColorSwatchButton::setColorPicker(previous);

    // QColor stores 16 bits per channel, so 0.25 comes back as 16384 / 65535, about 0.250004. The
    // model is therefore compared with redF() and not with 0.25.
    EXPECT_DOUBLE_EQ(model().getPixelColorR(2), chosen.redF());
    EXPECT_DOUBLE_EQ(model().getPixelColorG(2), chosen.greenF());
    EXPECT_DOUBLE_EQ(model().getPixelColorB(2), chosen.blueF());
    for (ColorSwatchButton* well :
         {c().colorSelectedPixelColor.data(), c().colorPaintType.data(),
          c().colorSelectedRulePixelA.data(), c().colorSelectedRuleFacPixel.data(),
          c().colorNewRulePixelB.data()}) {
        EXPECT_EQ(well->color(), chosen) << well->accessibleName().toStdString();
    }
    // The rule's other end is type 0, whose colour must stay as it was.
    EXPECT_EQ(c().colorSelectedRulePixelB->color(), colorOf(model(), 0));
}

/// Types one character that has no key of its own, as an input method delivers it.
void typeCharacter(QWidget* field, const QString& character) {
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, character, Qt::NoModifier);
}

/// Pastes `text` from the clipboard over the field's whole text.
void pasteOver(QLineEdit* field, const QString& text) {
    QApplication::clipboard()->setText(text);
    field->setFocus();
    // With the whole text selected an accepted paste replaces it; without this the text would be
    // inserted at the cursor.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

TEST_F(PixelPanelTest, NamesHoldOnlyWhatASystemFileCanStore) {
    initialiseNamed(2);
    QLineEdit* name = c().textPixelName;
    type(name, QStringLiteral("Caf"));
    typeCharacter(name, QString::fromUtf8("\xc3\xa9"));  // refused as it comes
    typeCharacter(name, QStringLiteral("\n"));
    typeCharacter(name, QStringLiteral("x"));
    QTest::keyClick(name, Qt::Key_Return);
    // Both refused characters leave no trace and do not block the "x" typed after them.
    EXPECT_EQ(model().getPixelName(0), "Cafx");

    // A pasted text with a line feed or a letter beyond ASCII is refused whole.
    for (const QString& pasted :
         {QStringLiteral("two\nlines"), QString::fromUtf8("na\xc3\xafve")}) {
        pasteOver(name, pasted);
        EXPECT_EQ(name->text(), "Cafx");
    }
    // Plain ASCII with blanks and punctuation stands as typed, in every name field.
    pasteOver(c().textNewRuleName, QStringLiteral(" A + B -> C "));
    click(c().buttonAddNewRule);
    // The blanks at both ends are kept, so the name is not trimmed on its way to the model.
    EXPECT_EQ(model().getRuleName(0), " A + B -> C ");
    pasteOver(c().textSelectedRuleName, QStringLiteral("x\ny"));
    QTest::keyClick(c().textSelectedRuleName, Qt::Key_Return);
    // The refused paste left the old name in the field, so Return has nothing new to store.
    EXPECT_EQ(model().getRuleName(0), " A + B -> C ");
}

}  // namespace
}  // namespace quorlith::testing
