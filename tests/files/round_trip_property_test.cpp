// Whatever the model's public operations accept, the writer saves and the reader opens: random
// systems built through those operations, saved, opened and saved again give the same bytes.

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "engine/f_LMlattice.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "model/LatticeModel.h"
#include "tests/support/heap_model.h"

namespace quorlith::testing {
namespace {

/// Builds a random system through the public operations, using every value each accepts.
class RandomSystemBuilder {
public:
    // The seed fixes the whole sequence of draws, so a seed named in a failure message rebuilds
    // the same system in the same build.
    explicit RandomSystemBuilder(unsigned seed) : random_(seed) {}

    void build(LatticeModel& m) {
        // The test builds all its systems in one model, so each build starts by setting up a new
        // lattice. At least one type and one site are needed, or the ranges drawn in change()
        // would be empty.
        m.initializeLatticeModel(pick(1, MaxPixelTypes), pick(1, 12), pick(1, 12));
        for (int step = pick(0, 120); step > 0; --step) {
            change(m);
        }
    }

private:
    // Both ends are included, and lo must not be above hi.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    // Returns finite values only, since the writer refuses NaN and infinity. Two of the six draws
    // fall to the plain range from -20 to 20.
    double real() {
        switch (pick(0, 5)) {
            case 0:
                return 0.0;
            case 1:
                return -0.0;
            case 2:
                // The extremes are about 1.15e21 (1000 times 2 to the 60th) and 8.7e-19 (2 to the
                // -60th). The latter is written as ten zero decimals, so such a value is already
                // rounded away in the first save.
                return std::ldexp(pick(-1000, 1000), pick(-60, 60));  // tiny and huge values
            case 3:
                return std::numeric_limits<double>::max() * (pick(0, 1) == 0 ? 1 : -1);
            default:
                return std::uniform_real_distribution<double>(-20.0, 20.0)(random_);
        }
    }

    std::string name() {
        // Printable ASCII with blanks, tabs and carriage returns; the writer refuses line feeds.
        static const std::string alphabet = " \t\rabcxyzABC019-_,\"'()+*/\\#%&=?!~^|<>[]{}@$`;:.";
        std::string text;
        // The length may be 0, so empty names occur as well.
        for (int k = pick(0, 12); k > 0; --k) {
            text += alphabet[pick(0, static_cast<int>(alphabet.size()) - 1)];
        }
        return text;
    }

    void change(LatticeModel& m) {
        // Types and rules are counted anew at each step, because earlier steps may have added
        // types or added and deleted rules.
        const int n = m.getNumPixelTypes();
        const int rules = m.getNumRules();
        const int t = pick(0, n - 1);
        const int typeOrAny = pick(-1, n - 1);
        // -1 means there is no rule to change; the default branch below checks for it.
        const int r = rules > 0 ? pick(0, rules - 1) : -1;
        // Values 13 to 19 have no case of their own, so 7 of 20 steps change a rule. Making one
        // has two values, 9 and 10.
        switch (pick(0, 19)) {
            case 0:
                m.setSiteValue(pick(0, m.getIMax() - 1), pick(0, m.getJMax() - 1), t);
                break;
            case 1:
                m.setPixelName(t, name());
                break;
            case 2:
                m.setPixelImmobile(t, pick(0, 1));
                break;
            case 3:
                m.setPixelMasqueradeAs(t, typeOrAny);
                break;
            case 4:
                m.setPixelColor(t, real(), real(), real());
                break;
            case 5:
                m.setPixelPersistence(t, real());
                break;
            case 6:
                m.setPixelAlpha(t, real());
                break;
            case 7:
                m.setPixelField(t, real());
                break;
            case 8:
                m.addPixelType();
                break;
            case 9:
            case 10:
                m.makeNewRule(name(), pick(RuleIrreversibleFlip, RuleInteraction), typeOrAny,
                              pick(-1, n - 1));
                break;
            case 11:
                m.setPaintbrushColor(t);
                m.paintSite(pick(0, m.getIMax() - 1), pick(0, m.getJMax() - 1));
                break;
            case 12:
                // A sweep runs the rules with whatever parameters they hold by then, so lattices
                // the model itself has changed are saved too.
                m.sweepOnce();
                break;
            default:
                if (r >= 0) {
                    changeRule(m, r, typeOrAny);
                }
                break;
        }
    }

    void changeRule(LatticeModel& m, int r, int typeOrAny) {
        switch (pick(0, 8)) {
            case 0:
                m.setRuleName(r, name());
                break;
            case 1:
                m.setRuleDisabled(r, pick(0, 1));
                break;
            case 2:
                // The rule may be of any kind here, and the same goes for setInteractionParams
                // below.
                m.setInteractionRuleDisabled(r, pick(0, 1));
                break;
            case 3:
                m.setRuleIgnoreEnergy(r, pick(0, 1));
                break;
            case 4:
                m.setRuleParam(r, real());
                break;
            case 5:
                m.setInteractionParams(r, real());
                break;
            case 6:
                m.setRuleFacNum(r, pick(0, 8));
                break;
            case 7:
                m.setRuleFacPixel(r, typeOrAny);
                break;
            default:
                m.delRule(r);
                break;
        }
    }

    std::mt19937 random_;
};

TEST(SystemFileRoundTrip, RandomSystemsSaveOpenAndSaveAgainToTheSameBytes) {
    auto built = heapModel();
    // Reused for all seeds as well, so anything an open left over from the previous system would
    // show up in the second save.
    auto opened = heapModel();
    for (unsigned seed = 1; seed <= 400; ++seed) {
        RandomSystemBuilder(seed).build(*built);
        const SystemText first = writeSystemText(*built);
        ASSERT_EQ(first.fault, "") << "seed " << seed;
        const ReadOutcome read = readSystemText(first.text, *opened);
        ASSERT_TRUE(read.opened) << "seed " << seed << ": " << read.reason;
        // The two texts are compared, not the models: the first save rounds reals to ten decimals,
        // and from then on nothing may change. ASSERT stops at the first failing seed.
        ASSERT_EQ(writeSystemText(*opened).text, first.text) << "seed " << seed;
    }
}

}  // namespace
}  // namespace quorlith::testing
