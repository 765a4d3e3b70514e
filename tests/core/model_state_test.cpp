// Lattice creation, pixel types, guarded bad calls and painting.

#include <gtest/gtest.h>

#include <memory>

#include "model_probe.h"

namespace quorlith::testing {
namespace {

TEST(ModelStateTest, StartState) {
    const auto probe = std::make_unique<ModelProbe>();  // 5.6 MB: not on the stack
    ModelProbe& m = *probe;
    EXPECT_EQ(m.getState(), ModelStateNone);
    EXPECT_EQ(m.getIMax(), 0);
    EXPECT_EQ(m.getJMax(), 0);
    EXPECT_EQ(m.getNumPixelTypes(), 1);
    EXPECT_EQ(m.getNumRules(), 0);
    m.runLatticeModel();
    EXPECT_EQ(m.getState(), ModelStateNone) << "no run loop without a lattice";
}

TEST(ModelStateTest, SystemResetDefaultsAndDrawOrder) {
    const Ran0 saved = fRan0Source();
    Ran0 copy = saved;
    const auto probe = std::make_unique<ModelProbe>();  // 5.6 MB: not on the stack
    ModelProbe& m = *probe;
    m.initializeLatticeModel(3, 4, 2);
    // The lattice first, first index outer, then three colour components per type from type 1.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(m.getSiteValue(i, j), copy.nextInt(3) - 1);
        }
    }
    EXPECT_EQ(m.getPixelColorR(0), 0.0);
    EXPECT_EQ(m.getPixelColorG(0), 0.0);
    EXPECT_EQ(m.getPixelColorB(0), 0.0);
    for (int t = 1; t < 3; ++t) {
        EXPECT_EQ(m.getPixelColorR(t), copy.next());
        EXPECT_EQ(m.getPixelColorG(t), copy.next());
        EXPECT_EQ(m.getPixelColorB(t), copy.next());
    }
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(m.getPixelName(t), "Pixel");
        EXPECT_EQ(m.getPixelPersistence(t), 0.0);
        EXPECT_EQ(m.getPixelAlpha(t), 1.0);
        EXPECT_EQ(m.getPixelImmobile(t), 0);
        EXPECT_EQ(m.getPixelMasqueradeAs(t), -1);
        EXPECT_EQ(m.getPixelField(t), 0.0);
        EXPECT_EQ(m.getMobileHistoryMax(t), 1.0);
    }
    EXPECT_EQ(m.getState(), ModelStateReady);
    EXPECT_EQ(m.redraws(), 1);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 2; ++j) {
            for (int t = 0; t < 3; ++t) {
                EXPECT_EQ(m.getMobileHistory(t, i, j), m.getSiteValue(i, j) == t ? 1.0 : 0.0);
            }
        }
    }
    fRan0Source() = saved;
}

TEST(ModelStateTest, OneTypeFillsWithZero) {
    auto m = std::make_unique<ModelProbe>();
    m->initializeLatticeModel(1, 256, 256);
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 256; ++j) {
            ASSERT_EQ(m->getSiteValue(i, j), 0);
        }
    }
}

TEST(ModelStateTest, RemakeKeepsTheSystemResetDiscardsIt) {
    const auto probe = std::make_unique<ModelProbe>();  // 5.6 MB: not on the stack
    ModelProbe& m = *probe;
    m.initializeLatticeModel(2, 6, 6);
    m.setPixelName(1, "Atom");
    m.setPixelField(1, 0.5);
    m.makeNewRule("flip", RuleIrreversibleFlip, 0, 1);
    m.makeNewRule("bond", RuleInteraction, 1, 1);
    m.setInteractionParams(1, -2.0);
    m.setPixelIntConstantBCK(0, 1, 3.0);

    m.initializeLatticeModel(-1, 9, 3);
    EXPECT_EQ(m.getIMax(), 9);
    EXPECT_EQ(m.getJMax(), 3);
    EXPECT_EQ(m.getPixelName(1), "Atom");
    EXPECT_EQ(m.getPixelField(1), 0.5);
    EXPECT_EQ(m.getNumRules(), 2);
    EXPECT_EQ(m.getAccessibleRuleCount(0), 1);
    EXPECT_EQ(m.getPixelIntConstant(1, 1), -2.0);

    m.initializeLatticeModel(2, 6, 6);
    EXPECT_EQ(m.getNumRules(), 0);
    EXPECT_EQ(m.getAccessibleRuleCount(0), 0);
    EXPECT_EQ(m.getPixelName(1), "Pixel");
    EXPECT_EQ(m.getPixelIntConstant(1, 1), 0.0);
    EXPECT_EQ(m.getPixelIntConstantBCK(0, 1), 3.0) << "the backup matrix survives a reset";
}

TEST(ModelStateTest, AddPixelTypeDefaultsAndCapacity) {
    const auto probe = std::make_unique<ModelProbe>();  // 5.6 MB: not on the stack
    ModelProbe& m = *probe;
    m.initializeLatticeModel(2, 4, 4);
    m.makeNewRule("any", RuleIrreversibleFlip, -1, 0);
    Ran0 copy = fRan0Source();
    m.addPixelType();
    EXPECT_EQ(m.getNumPixelTypes(), 3);
    EXPECT_EQ(m.getPixelName(2), "New Pixel");
    EXPECT_EQ(m.getPixelColorR(2), copy.next());
    EXPECT_EQ(m.getPixelColorG(2), copy.next());
    EXPECT_EQ(m.getPixelColorB(2), copy.next());
    EXPECT_EQ(m.getPixelMasqueradeAs(2), -1);
    EXPECT_EQ(m.getMobileHistoryMax(2), 1.0);
    EXPECT_EQ(m.getMobileHistory(2, 1, 1), 0.0);
    EXPECT_EQ(m.getAccessibleRuleCount(2), 0) << "an earlier wildcard rule does not cover it";
    for (int k = 0; k < 20; ++k) {
        m.addPixelType();
    }
    EXPECT_EQ(m.getNumPixelTypes(), MaxPixelTypes);
}

TEST(ModelStateTest, CallsBeyondCapacitiesChangeNothing) {
    const auto probe = std::make_unique<ModelProbe>();  // 5.6 MB: not on the stack
    ModelProbe& m = *probe;
    m.initializeLatticeModel(2, 3, 3);
    const int before = m.getSiteValue(1, 1);
    const struct {
        const char* what;
        int n, iMax, jMax;
    } creations[] = {{"eleven types", 11, 3, 3},
                     {"no types", 0, 3, 3},
                     {"side 0", 2, 0, 3},
                     {"side 257", 2, 3, 257},
                     {"negative count", -2, 3, 3}};
    for (const auto& c : creations) {
        m.initializeLatticeModel(c.n, c.iMax, c.jMax);
        EXPECT_EQ(m.getIMax(), 3) << c.what;
        EXPECT_EQ(m.getNumPixelTypes(), 2) << c.what;
    }
    m.setSiteValue(1, 1, 2);
    m.setSiteValue(1, 1, -1);
    m.setSiteValue(3, 0, 1);
    m.setSiteValue(-1, 0, 1);
    EXPECT_EQ(m.getSiteValue(1, 1), before);
    m.setPixelName(10, "x");
    m.setPixelField(-1, 3.0);
    EXPECT_EQ(m.getPixelName(10), "");
    EXPECT_EQ(m.getPixelField(-1), 0.0);
    m.reinitHistory(12);
    m.setRuleParam(0, 1.0);
    EXPECT_EQ(m.getRuleParam(0), 0.0);
    m.delRule(0);
    EXPECT_EQ(m.getNumRules(), 0);
    m.setPixelIntConstant(10, 0, 1.0);
    EXPECT_EQ(m.getPixelIntConstant(0, 9), 0.0);
}

TEST(ModelStateTest, SetSiteValueLeavesHistoryUntilReinit) {
    const auto probe = std::make_unique<ModelProbe>();  // 5.6 MB: not on the stack
    ModelProbe& m = *probe;
    m.initializeLatticeModel(2, 3, 3);
    m.setSiteValue(0, 0, 0);
    m.reinitHistory(0);
    m.reinitHistory(1);
    m.setSiteValue(0, 0, 1);
    EXPECT_EQ(m.getSiteValue(0, 0), 1);
    EXPECT_EQ(m.getMobileHistory(0, 0, 0), 1.0);
    EXPECT_EQ(m.getMobileHistory(1, 0, 0), 0.0);
    m.reinitHistory(1);
    EXPECT_EQ(m.getMobileHistory(1, 0, 0), 1.0);
}

TEST(ModelStateTest, RedrawsFollowColourAlphaAndPainting) {
    const auto probe = std::make_unique<ModelProbe>();  // 5.6 MB: not on the stack
    ModelProbe& m = *probe;
    m.initializeLatticeModel(2, 3, 3);
    const int start = m.redraws();
    m.setPixelColor(1, 0.1, 0.2, 0.3);
    m.setPixelAlpha(1, 0.5);
    m.setPixelField(1, 0.5);
    EXPECT_EQ(m.redraws(), start + 2);
    EXPECT_EQ(m.getPixelColorG(1), 0.2);
}

TEST(ModelStateTest, PaintingShowsTheBrushTypeAtFullStrength) {
    const auto probe = std::make_unique<ModelProbe>();  // 5.6 MB: not on the stack
    ModelProbe& m = *probe;
    m.initializeLatticeModel(3, 4, 4);
    m.setPixelPersistence(2, 1.0);
    for (int s = 0; s < 3; ++s) {
        m.sweepOnce();
    }
    const double max2 = m.getMobileHistoryMax(2);
    m.setPaintbrushColor(2);
    const int before = m.redraws();
    m.paintSite(1, 3);
    EXPECT_EQ(m.getSiteValue(1, 3), 2);
    EXPECT_EQ(m.getMobileHistory(2, 1, 3), max2);
    EXPECT_EQ(m.getMobileHistory(0, 1, 3), 0.0);
    EXPECT_EQ(m.getMobileHistory(1, 1, 3), 0.0);
    EXPECT_EQ(m.redraws(), before + 1);

    m.setPaintbrushColor(5);
    m.paintSite(0, 0);
    m.setPaintbrushColor(1);
    m.paintSite(4, 0);
    EXPECT_EQ(m.redraws(), before + 1) << "a brush type or site outside the system paints nothing";
}

}  // namespace
}  // namespace quorlith::testing
