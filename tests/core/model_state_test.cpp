// Lattice creation, pixel types, guarded bad calls and painting.

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "tests/core/model_probe.h"
#include "tests/support/heap_model.h"

namespace quorlith::testing {
namespace {

using ModelStateTest = HeapModelTest<ModelProbe>;

TEST_F(ModelStateTest, StartState) {
    EXPECT_EQ(m.getState(), ModelStateNone);
    EXPECT_EQ(m.getIMax(), 0);
    EXPECT_EQ(m.getJMax(), 0);
    EXPECT_EQ(m.getNumPixelTypes(), 1);
    EXPECT_EQ(m.getNumRules(), 0);
    // One pixel type is in use even before there is a lattice, yet that is not enough to run:
    // without a lattice the request leaves the state at None.
    m.runLatticeModel();
    EXPECT_EQ(m.getState(), ModelStateNone) << "no run loop without a lattice";
}

TEST_F(ModelStateTest, SystemResetDefaultsAndDrawOrder) {
    // The source is shared by the whole process. One copy replays the expected draws next to the
    // model's, the other puts the source back at the end.
    const Ran0 saved = fRan0Source();
    Ran0 copy = saved;
    // Unequal sides make a swapped index order show up. The call should draw 4 x 2 = 8 numbers for
    // the sites and then 2 x 3 = 6 for the colours of types 1 and 2; type 0 is black and draws
    // none.
    m.initializeLatticeModel(3, 4, 2);
    // The lattice first, first index outer, then three colour components per type from type 1.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 2; ++j) {
            // nextInt(3) yields 1 to 3, so subtracting 1 gives the types 0 to 2.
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
                // The starting history is 1 for the type a site holds and 0 for the other types.
                EXPECT_EQ(m.getMobileHistory(t, i, j), m.getSiteValue(i, j) == t ? 1.0 : 0.0);
            }
        }
    }
    fRan0Source() = saved;
}

TEST_F(ModelStateTest, OneTypeFillsWithZero) {
    // 256 is the longest side accepted, so this also checks that the fill reaches the last row and
    // column.
    m.initializeLatticeModel(1, 256, 256);
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 256; ++j) {
            // ASSERT stops at the first wrong site instead of reporting up to 65536 of them.
            ASSERT_EQ(m.getSiteValue(i, j), 0);
        }
    }
}

TEST_F(ModelStateTest, RemakeKeepsTheSystemResetDiscardsIt) {
    m.initializeLatticeModel(2, 6, 6);
    m.setPixelName(1, "Atom");
    m.setPixelField(1, 0.5);
    m.makeNewRule("flip", RuleIrreversibleFlip, 0, 1);
    m.makeNewRule("bond", RuleInteraction, 1, 1);
    // Rule 1 is the interaction between type 1 and itself, so its parameter lands in the live
    // constant (1, 1), which is read back below.
    m.setInteractionParams(1, -2.0);
    m.setPixelIntConstantBCK(0, 1, 3.0);

    // A type count of -1 keeps the types, rules and constants and only makes a new lattice, here
    // with other sides.
    m.initializeLatticeModel(-1, 9, 3);
    EXPECT_EQ(m.getIMax(), 9);
    EXPECT_EQ(m.getJMax(), 3);
    EXPECT_EQ(m.getPixelName(1), "Atom");
    EXPECT_EQ(m.getPixelField(1), 0.5);
    EXPECT_EQ(m.getNumRules(), 2);
    EXPECT_EQ(m.getAccessibleRuleCount(0), 1);
    EXPECT_EQ(m.getPixelIntConstant(1, 1), -2.0);

    // The count equals the one already in use, but naming a count at all is what makes the call a
    // reset.
    m.initializeLatticeModel(2, 6, 6);
    EXPECT_EQ(m.getNumRules(), 0);
    EXPECT_EQ(m.getAccessibleRuleCount(0), 0);
    EXPECT_EQ(m.getPixelName(1), "Pixel");
    EXPECT_EQ(m.getPixelIntConstant(1, 1), 0.0);
    EXPECT_EQ(m.getPixelIntConstantBCK(0, 1), 3.0) << "the backup matrix survives a reset";
}

TEST_F(ModelStateTest, AddPixelTypeDefaultsAndCapacity) {
    m.initializeLatticeModel(2, 4, 4);
    // End A is the wildcard, yet the rule enters only the lists of the types in use when it is
    // made. Types 0 and 1 get it, and the type added next does not.
    m.makeNewRule("any", RuleIrreversibleFlip, -1, 0);
    // Copied right before the call, so the next three numbers must be the new type's colour
    // components and nothing may be drawn ahead of them.
    Ran0 copy = fRan0Source();
    m.addPixelType();
    EXPECT_EQ(m.getNumPixelTypes(), 3);
    EXPECT_EQ(m.getPixelName(2), "New Pixel");
    EXPECT_EQ(m.getPixelColorR(2), copy.next());
    EXPECT_EQ(m.getPixelColorG(2), copy.next());
    EXPECT_EQ(m.getPixelColorB(2), copy.next());
    EXPECT_EQ(m.getPixelMasqueradeAs(2), -1);
    EXPECT_EQ(m.getMobileHistoryMax(2), 1.0);
    // No site holds the new type yet, so its history starts at 0 everywhere while its maximum
    // starts at 1.
    EXPECT_EQ(m.getMobileHistory(2, 1, 1), 0.0);
    EXPECT_EQ(m.getAccessibleRuleCount(2), 0) << "an earlier wildcard rule does not cover it";
    // These are more calls than there are free slots. Once the table is full, further calls leave
    // the count alone and, unlike the bad calls below, do not stop a debug build.
    for (int k = 0; k < 20; ++k) {
        m.addPixelType();
    }
    EXPECT_EQ(m.getNumPixelTypes(), MaxPixelTypes);
}

/// A model built inside a buffer whose guard regions before and after it hold a pattern, so that
/// a write outside its arrays shows in the buffer's bytes even where it would land beyond the
/// object: the farthest one tried, reinitHistory(12), would land 1.5 MB past the history.
class GuardedModel {
public:
    GuardedModel() : bytes_(new std::byte[kSize]) {
        std::memset(bytes_.get(), 0xA5, kSize);
        // The model is built in place between the two guards. The pattern has to be written first,
        // since filling the buffer afterwards would overwrite the model.
        model_ = new (bytes_.get() + kGuard) ModelProbe();
    }
    // The buffer's owner frees bytes only and knows nothing of the model in them, so the
    // destructor is called by hand. This body runs before the members are destroyed, so the memory
    // is still there.
    ~GuardedModel() { model_->~ModelProbe(); }
    // A copy would hold a pointer into the other object's buffer and destroy the same model twice.
    GuardedModel(const GuardedModel&) = delete;
    GuardedModel& operator=(const GuardedModel&) = delete;

    ModelProbe& model() { return *model_; }
    /// Every byte of the guards and of the model object.
    std::vector<std::byte> image() const { return {bytes_.get(), bytes_.get() + kSize}; }

private:
    // The model starts kGuard bytes into the buffer. Since that offset is a multiple of any
    // alignment, the model is aligned as well as the buffer itself is. Each guard is 4 MiB, wider
    // than the farthest write described above.
    static constexpr std::size_t kGuard = std::size_t{4} << 20;  // a multiple of any alignment
    static constexpr std::size_t kSize = 2 * kGuard + sizeof(ModelProbe);
    std::unique_ptr<std::byte[]> bytes_;
    ModelProbe* model_ = nullptr;
};

// The calls are plain function pointers, which the lambdas of the table convert to because they
// capture nothing. A new row must therefore use only its argument and constants.
struct BadCall {
    const char* label;
    void (*call)(ModelProbe&);
    const char* operation;  ///< what the precondition's message names
};

// A 2-type 3 x 3 system with one flip rule and the paint type 5, not in use.
const BadCall kBadCalls[] = {
    {"ElevenTypes", [](ModelProbe& m) { m.initializeLatticeModel(11, 3, 3); }, "initialize"},
    {"NoTypes", [](ModelProbe& m) { m.initializeLatticeModel(0, 3, 3); }, "initialize"},
    {"NegativeTypeCount", [](ModelProbe& m) { m.initializeLatticeModel(-2, 3, 3); }, "initialize"},
    {"SideZero", [](ModelProbe& m) { m.initializeLatticeModel(2, 0, 3); }, "initialize"},
    {"Side257", [](ModelProbe& m) { m.initializeLatticeModel(-1, 3, 257); }, "initialize"},
    {"SiteTypeNotInUse", [](ModelProbe& m) { m.setSiteValue(1, 1, 2); }, "setSiteValue"},
    {"SiteTypeNegative", [](ModelProbe& m) { m.setSiteValue(1, 1, -1); }, "setSiteValue"},
    {"SiteBeyondLattice", [](ModelProbe& m) { m.setSiteValue(3, 0, 1); }, "setSiteValue"},
    {"SiteBeforeLattice", [](ModelProbe& m) { m.setSiteValue(0, -1, 1); }, "setSiteValue"},
    {"NameOfSlot10", [](ModelProbe& m) { m.setPixelName(10, "x"); }, "setPixelName"},
    {"FieldOfSlotMinus1", [](ModelProbe& m) { m.setPixelField(-1, 3.0); }, "setPixelField"},
    {"ColourOfSlot10", [](ModelProbe& m) { m.setPixelColor(10, 1, 1, 1); }, "setPixelColor"},
    {"AlphaOfSlotMinus1", [](ModelProbe& m) { m.setPixelAlpha(-1, 0.5); }, "setPixelAlpha"},
    {"PersistenceOfSlot12", [](ModelProbe& m) { m.setPixelPersistence(12, 0.5); },
     "setPixelPersistence"},
    {"ImmobileTwo", [](ModelProbe& m) { m.setPixelImmobile(0, 2); }, "setPixelImmobile"},
    {"ImmobileMinus1", [](ModelProbe& m) { m.setPixelImmobile(0, -1); }, "setPixelImmobile"},
    {"ImmobileOfSlot10", [](ModelProbe& m) { m.setPixelImmobile(10, 1); }, "setPixelImmobile"},
    {"MasqueradeAsTypeNotInUse", [](ModelProbe& m) { m.setPixelMasqueradeAs(0, 2); },
     "setPixelMasqueradeAs"},
    {"MasqueradeBelowNone", [](ModelProbe& m) { m.setPixelMasqueradeAs(0, -2); },
     "setPixelMasqueradeAs"},
    {"HistoryOfSlot12", [](ModelProbe& m) { m.reinitHistory(12); }, "reinitHistory"},
    {"HistoryOfSlotMinus1", [](ModelProbe& m) { m.reinitHistory(-1); }, "reinitHistory"},
    {"RuleTypeFour", [](ModelProbe& m) { m.makeNewRule("x", 4, 0, 1); }, "makeNewRule"},
    {"RuleTypeMinus1", [](ModelProbe& m) { m.makeNewRule("x", -1, 0, 1); }, "makeNewRule"},
    {"RuleEndNotInUse", [](ModelProbe& m) { m.makeNewRule("x", 0, 2, 1); }, "makeNewRule"},
    {"RuleEndBelowAny", [](ModelProbe& m) { m.makeNewRule("x", 1, 0, -2); }, "makeNewRule"},
    {"ParamOfRule1", [](ModelProbe& m) { m.setRuleParam(1, 1.0); }, "setRuleParam"},
    {"NameOfRuleMinus1", [](ModelProbe& m) { m.setRuleName(-1, "x"); }, "setRuleName"},
    {"DisabledTwo", [](ModelProbe& m) { m.setRuleDisabled(0, 2); }, "setRuleDisabled"},
    {"IgnoreEnergyMinus1", [](ModelProbe& m) { m.setRuleIgnoreEnergy(0, -1); },
     "setRuleIgnoreEnergy"},
    {"InteractionDisabledTwo", [](ModelProbe& m) { m.setInteractionRuleDisabled(0, 2); },
     "setInteractionRuleDisabled"},
    {"InteractionDisabledOfRule3", [](ModelProbe& m) { m.setInteractionRuleDisabled(3, 1); },
     "setInteractionRuleDisabled"},
    {"FacNumNine", [](ModelProbe& m) { m.setRuleFacNum(0, 9); }, "setRuleFacNum"},
    {"FacNumMinus1", [](ModelProbe& m) { m.setRuleFacNum(0, -1); }, "setRuleFacNum"},
    {"FacPixelNotInUse", [](ModelProbe& m) { m.setRuleFacPixel(0, 2); }, "setRuleFacPixel"},
    {"FacPixelBelowAny", [](ModelProbe& m) { m.setRuleFacPixel(0, -2); }, "setRuleFacPixel"},
    {"DeleteRule1", [](ModelProbe& m) { m.delRule(1); }, "delRule"},
    {"DeleteRuleMinus1", [](ModelProbe& m) { m.delRule(-1); }, "delRule"},
    {"ConstantsOfRule5", [](ModelProbe& m) { m.setInteractionParams(5, 1.0); },
     "setInteractionParams"},
    {"ListOfSlot10", [](ModelProbe& m) { m.delRuleFromSiteList(0, 10); }, "delRuleFromSiteList"},
    {"LiveConstantRow10", [](ModelProbe& m) { m.setPixelIntConstant(10, 0, 1.0); },
     "setPixelIntConstant"},
    {"LiveConstantColumn10", [](ModelProbe& m) { m.setPixelIntConstant(0, 10, 2.0); },
     "setPixelIntConstant"},
    {"BackupConstantRowMinus1", [](ModelProbe& m) { m.setPixelIntConstantBCK(-1, 9, 1.0); },
     "setPixelIntConstantBCK"},
    {"PaintTypeNotInUse", [](ModelProbe& m) { m.paintSite(0, 0); }, "paintSite"},
    {"PaintBeyondLattice", [](ModelProbe& m) { m.paintSite(4, 0); }, "paintSite"},
};

TEST(ModelPreconditionDeathTest, BadCallsStopADebugBuildAndChangeNothingInRelease) {
    GuardedModel guarded;
    ModelProbe& m = guarded.model();
    m.initializeLatticeModel(2, 3, 3);
    m.makeNewRule("flip", RuleIrreversibleFlip, 0, 1);
    // Type 5 is not in use, but the brush accepts it; the check comes when a site is painted. So
    // paintSite(0, 0), whose site is valid, is refused for the type alone.
    m.setPaintbrushColor(5);
    for (const BadCall& bad : kBadCalls) {
        // Taken anew for each row, so a changed byte is blamed on the call that changed it. The
        // image includes the redraw counter, so a refused call may not ask for a redraw either.
        const std::vector<std::byte> before = guarded.image();
        // In a debug build the call runs in a child process, which must die with a message
        // matching the pattern. With NDEBUG it runs right here, and it is then that the byte
        // comparison puts the refusal to the test.
        EXPECT_DEBUG_DEATH(bad.call(m), std::string("precondition of .*") + bad.operation)
            << bad.label;
        EXPECT_TRUE(guarded.image() == before) << bad.label << " changed a byte";
    }
}

// One row covers one end of a setter's range: the edge value must read back as given, and the one
// beyond must leave it there. Limits that depend on the types in use, such as 1 and 2 for
// FacPixel, hold only for a system of two types.
struct EdgeCall {
    const char* label;
    void (*call)(ModelProbe&, int value);
    int (*read)(const ModelProbe&);
    int edge;    ///< the last value the precondition allows, held as given
    int beyond;  ///< one past it, refused
};

// The same 2-type system as above: the last value each bounded setter takes.
const EdgeCall kEdgeCalls[] = {
    {"FacNum", [](ModelProbe& m, int v) { m.setRuleFacNum(0, v); },
     [](const ModelProbe& m) { return m.getRuleFacNum(0); }, 8, 9},
    {"FacNumLow", [](ModelProbe& m, int v) { m.setRuleFacNum(0, v); },
     [](const ModelProbe& m) { return m.getRuleFacNum(0); }, 0, -1},
    {"FacPixel", [](ModelProbe& m, int v) { m.setRuleFacPixel(0, v); },
     [](const ModelProbe& m) { return m.getRuleFacPixel(0); }, 1, 2},
    {"FacPixelAny", [](ModelProbe& m, int v) { m.setRuleFacPixel(0, v); },
     [](const ModelProbe& m) { return m.getRuleFacPixel(0); }, -1, -2},
    {"MasqueradeAs", [](ModelProbe& m, int v) { m.setPixelMasqueradeAs(0, v); },
     [](const ModelProbe& m) { return m.getPixelMasqueradeAs(0); }, 1, 2},
};

TEST(ModelPreconditionDeathTest, TheLastAllowedValueIsHeldInEveryBuildAndOnePastItRefused) {
    const auto probe = heapModel<ModelProbe>();
    ModelProbe& m = *probe;
    m.initializeLatticeModel(2, 3, 3);
    m.makeNewRule("flip", RuleIrreversibleFlip, 0, 1);
    // All rows work on the same model, so each edge value replaces what an earlier row left.
    // FacNum goes to 8 before the low row sets 0, and FacPixel to 1 before -1, so those reads
    // cannot pass on an untouched default.
    for (const EdgeCall& c : kEdgeCalls) {
        c.call(m, c.edge);
        EXPECT_EQ(c.read(m), c.edge) << c.label;
        EXPECT_DEBUG_DEATH(c.call(m, c.beyond), "precondition of ") << c.label;
        EXPECT_EQ(c.read(m), c.edge) << c.label << " took " << c.beyond;
    }
}

/// The text of a system that differs from the 2-type, 8 x 8 one the test below starts with.
std::string threeTypeSystemText() {
    // The model is several megabytes, too large to put on the stack. Three types and a side of 4
    // differ from the 2 and 8 checked below, so a system opened by mistake would show.
    const auto other = std::make_unique<LatticeModel>();
    other->initializeLatticeModel(3, 4, 4);
    return writeSystemText(*other).text;
}

/// Ways to rebuild the system with the run loop ended, each made while the calling thread holds
/// the model's lock: with a loop running, ending it under the lock can wait forever for the
/// loop's next sweep.
struct LockedRebuild {
    // The flag tells the test whether to start a loop before taking the lock. The first row needs
    // none: holding the lock is refused even when there is no loop to wait for.
    const char* label;
    bool loopRunning;
    bool (*call)(ModelProbe& m);  ///< whether it reports the system rebuilt or opened
};

const LockedRebuild kLockedRebuilds[] = {
    {"RebuildWithoutLoop", false,
     [](ModelProbe& m) {
         return m.rebuildWithoutRunLoop([&m] { m.initializeLatticeModel(3, 4, 4); });
     }},
    {"RebuildWithLoopRunning", true,
     [](ModelProbe& m) {
         return m.rebuildWithoutRunLoop([&m] { m.initializeLatticeModel(3, 4, 4); });
     }},
    {"OpenWithLoopRunning", true,
     [](ModelProbe& m) { return readSystemText(threeTypeSystemText(), m).opened; }},
};

TEST(ModelPreconditionDeathTest, RebuildingWhileHoldingTheLockStopsADebugBuildAndBuildsNothing) {
    const auto probe = std::make_unique<ModelProbe>();  // 5.6 MB: not on the stack
    ModelProbe& m = *probe;
    m.initializeLatticeModel(2, 8, 8);
    m.setSimulationSpeed(INT_MAX);  // no pause: the loop is always sweeping or at the lock
    for (const LockedRebuild& rebuild : kLockedRebuilds) {
        // In a debug build only the child process could set this, so it stays false here. In
        // release the statement runs in this process and stores the real answer.
        bool reportedDone = false;
        EXPECT_DEBUG_DEATH(
            {
                if (rebuild.loopRunning) {
                    // A forked child gets only the calling thread, so a loop started before the
                    // death test would not exist in it. The loop is started before the lock is
                    // taken, so that it is running when the rebuild is tried.
                    m.runLatticeModel();  // in the death test's own process
                }
                const LatticeModel::UiLock hold(m);
                reportedDone = rebuild.call(m);
            },
            "precondition of .*rebuildWithoutRunLoop")
            << rebuild.label;
        EXPECT_FALSE(reportedDone) << rebuild.label << " reported success";
        // The lock was released at the end of the block above, so the loop can finish. In release
        // it is still running at this point and has to end before the sizes are read and the next
        // row starts.
        m.stopLatticeModel();
        EXPECT_EQ(m.getNumPixelTypes(), 2) << rebuild.label << " rebuilt the system";
        EXPECT_EQ(m.getIMax(), 8) << rebuild.label << " rebuilt the lattice";
    }
}

TEST(ModelPreconditionDeathTest, BadReadsStopADebugBuildAndReadAsZeroInRelease) {
    const auto probe = heapModel<ModelProbe>();
    ModelProbe& m = *probe;
    m.initializeLatticeModel(2, 3, 3);
    EXPECT_DEBUG_DEATH(EXPECT_EQ(m.getPixelName(10), ""), "getPixelName");
    EXPECT_DEBUG_DEATH(EXPECT_EQ(m.getPixelField(-1), 0.0), "getPixelField");
    EXPECT_DEBUG_DEATH(EXPECT_EQ(m.getSiteValue(0, 3), 0), "getSiteValue");
    EXPECT_DEBUG_DEATH(EXPECT_EQ(m.getMobileHistory(0, 3, 0), 0.0), "getMobileHistory");
    // No rule has been made, so even index 0 is out of range for the rule getters.
    EXPECT_DEBUG_DEATH(EXPECT_EQ(m.getRuleParam(0), 0.0), "getRuleParam");
    EXPECT_DEBUG_DEATH(EXPECT_EQ(m.getRulePixelB(0), 0), "getRulePixelB");
    EXPECT_DEBUG_DEATH(EXPECT_EQ(m.getPixelIntConstant(0, 10), 0.0), "getPixelIntConstant");
    // A refused list read gives -1 rather than 0, because 0 is the index of a real rule.
    EXPECT_DEBUG_DEATH(EXPECT_EQ(m.getAccessibleRule(0, 0), -1), "getAccessibleRule");
}

TEST_F(ModelStateTest, AFullRuleTableTakesNoMoreRules) {
    // End B is the wildcard and covers type 0 too, yet each swap adds only one entry to that
    // type's list. The list therefore fills in step with the rule table and ends at the same
    // count.
    m.initializeLatticeModel(2, 3, 3);
    for (int r = 0; r < MaxRules; ++r) {
        m.makeNewRule("swap", RuleSwap, 0, -1);
    }
    // In release the extra call returns without adding a rule, so the rule count and the list
    // length checked next must both stay at the limit.
    EXPECT_DEBUG_DEATH(m.makeNewRule("one more", RuleSwap, 0, -1), "makeNewRule");
    EXPECT_EQ(m.getNumRules(), MaxRules);
    EXPECT_EQ(m.getAccessibleRuleCount(0), MaxRules);
}

TEST_F(ModelStateTest, SetSiteValueLeavesHistoryUntilReinit) {
    m.initializeLatticeModel(2, 3, 3);
    // The random fill may have put either type here. Setting 0 and rebuilding both histories gives
    // a known start: 1 for type 0 and 0 for type 1.
    m.setSiteValue(0, 0, 0);
    m.reinitHistory(0);
    m.reinitHistory(1);
    m.setSiteValue(0, 0, 1);
    EXPECT_EQ(m.getSiteValue(0, 0), 1);
    EXPECT_EQ(m.getMobileHistory(0, 0, 0), 1.0);
    EXPECT_EQ(m.getMobileHistory(1, 0, 0), 0.0);
    // setSiteValue wrote only the lattice, so the history of type 1 picks up the new site only
    // when it is rebuilt from the lattice.
    m.reinitHistory(1);
    EXPECT_EQ(m.getMobileHistory(1, 0, 0), 1.0);
}

TEST_F(ModelStateTest, RedrawsFollowColourAlphaAndPainting) {
    m.initializeLatticeModel(2, 3, 3);
    // Creating the lattice already asked for a redraw, so the test counts from here.
    const int start = m.redraws();
    m.setPixelColor(1, 0.1, 0.2, 0.3);
    m.setPixelAlpha(1, 0.5);
    m.setPixelField(1, 0.5);
    // Colour and alpha change what is drawn and ask for one redraw each. The field affects only
    // the energies and asks for none, which makes two for three calls.
    EXPECT_EQ(m.redraws(), start + 2);
    EXPECT_EQ(m.getPixelColorG(1), 0.2);
}

TEST_F(ModelStateTest, PaintingShowsTheBrushTypeAtFullStrength) {
    m.initializeLatticeModel(3, 4, 4);
    // Sweeping with this persistence may move the history maximum of type 2 off its starting value
    // of 1. The expected strength is therefore read from the model rather than written as a
    // constant.
    m.setPixelPersistence(2, 1.0);
    for (int s = 0; s < 3; ++s) {
        m.sweepOnce();
    }
    // Read before painting, so the check below compares with the maximum in force when the site
    // was painted.
    const double max2 = m.getMobileHistoryMax(2);
    m.setPaintbrushColor(2);
    const int before = m.redraws();
    m.paintSite(1, 3);
    EXPECT_EQ(m.getSiteValue(1, 3), 2);
    // Painting sets the brush type's history to that type's maximum and clears the other types at
    // the site, so no trace of the earlier type is left there.
    EXPECT_EQ(m.getMobileHistory(2, 1, 3), max2);
    EXPECT_EQ(m.getMobileHistory(0, 1, 3), 0.0);
    EXPECT_EQ(m.getMobileHistory(1, 1, 3), 0.0);
    EXPECT_EQ(m.redraws(), before + 1);
}

}  // namespace
}  // namespace quorlith::testing
