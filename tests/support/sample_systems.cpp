/*
 * Builds small systems by initialising a model and then appending rules, whose order fixes their
 * indices. The two add helpers create a rule, look up its index and set its parameter; interaction
 * rules also pass their constant to setInteractionParams. allSystems pairs each builder with a
 * name, so tests can run over the whole set.
 */
#include "tests/support/sample_systems.h"

namespace quorlith::samples {

void addInteraction(LatticeModel& m, int a, int b, double constant) {
    m.makeNewRule("interaction", RuleInteraction, a, b);
    // The new rule is the last one, so its index is the count less one.
    const int r = m.getNumRules() - 1;
    m.setRuleParam(r, constant);
    m.setInteractionParams(r, constant);
}

int addRule(LatticeModel& m, int type, int a, int b, double parameter) {
    m.makeNewRule("rule", type, a, b);
    const int r = m.getNumRules() - 1;
    m.setRuleParam(r, parameter);
    return r;
}

void buildIsing(LatticeModel& m, int side) {
    m.initializeLatticeModel(2, side, side);
    addRule(m, RuleReversibleFlip, 0, 1, 1.0);
    addInteraction(m, 0, 0, -0.45);
    addInteraction(m, 1, 1, -0.45);
    addInteraction(m, 0, 1, 0.45);
}

void buildLatticeGas(LatticeModel& m, int side) {
    m.initializeLatticeModel(3, side, side);
    m.setPixelImmobile(2, 1);
    addRule(m, RuleSwap, 1, -1, 1.0);
    addInteraction(m, 1, 1, -1.2);
    addInteraction(m, 1, 2, 0.3);
}

void buildFacilitated(LatticeModel& m, int side) {
    m.initializeLatticeModel(3, side, side);
    m.setPixelMasqueradeAs(2, 1);
    m.setPixelField(0, 0.0);
    m.setPixelField(1, 1.5);
    m.setPixelField(2, 0.8);
    // The index is kept because the neighbour condition is set on the rule after it is made: two
    // neighbours counted as type 1 here, one for the next flip.
    const int relax = addRule(m, RuleReversibleFlip, 0, 1, 1.0);
    m.setRuleFacNum(relax, 2);
    m.setRuleFacPixel(relax, 1);
    const int excite = addRule(m, RuleIrreversibleFlip, 0, 2, 0.2);
    m.setRuleFacNum(excite, 1);
    m.setRuleFacPixel(excite, 1);
    addRule(m, RuleIrreversibleFlip, 2, 0, 0.5);
    addInteraction(m, 1, 2, -0.3);
}

void buildManyRules(LatticeModel& m, int side) {
    m.initializeLatticeModel(1, side, side);
    for (int t = 1; t < MaxPixelTypes; ++t) {
        m.addPixelType();
    }
    // Nine added types make ten. This second call passes -1 in place of a type count, and the
    // lines below rely on types up to 9 being there.
    m.initializeLatticeModel(-1, side, side);
    m.setPixelImmobile(9, 1);
    // Flips with FacNum > 0 below count neighbours of types 1, 3, 5 and 7: type 3 also counts
    // as 5, and type 7 as itself, twice.
    m.setPixelMasqueradeAs(3, 5);
    m.setPixelMasqueradeAs(5, 4);
    m.setPixelMasqueradeAs(7, 7);
    for (int t = 0; t < MaxPixelTypes; ++t) {
        m.setPixelField(t, 0.1 * t - 0.4);
        m.setPixelPersistence(t, 0.05 * t);
    }
    // Deterministic variety: the rule kind, its ends and its parameter cycle with the index.
    for (int k = 0; m.getNumRules() < MaxRules; ++k) {
        const int type = k % 4;
        const int a = k % 7 == 0 ? -1 : k % MaxPixelTypes;
        const int b = k % 5 == 0 ? -1 : (3 * k + 1) % MaxPixelTypes;
        if (type == RuleInteraction) {
            // Runs from -1.0 to 1.0 in steps of 0.25, with zero among the values.
            addInteraction(m, a, b, 0.25 * ((k % 9) - 4));
            continue;
        }
        const int r = addRule(m, type, a, b, 0.1 + 0.08 * (k % 11));
        m.setRuleFacNum(r, k % 3 == 0 ? 1 + k % 4 : 0);
        m.setRuleFacPixel(r, (k + 2) % MaxPixelTypes);
        m.setRuleIgnoreEnergy(r, k % 6 == 1 ? 1 : 0);
        if (k % 8 == 3) {
            m.setRuleDisabled(r, 1);
        }
    }
}

const std::vector<NamedSystem>& allSystems() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<NamedSystem> systems = {
        {"Ising", buildIsing},
        {"LatticeGas", buildLatticeGas},
        {"Facilitated", buildFacilitated},
        {"ManyRules", buildManyRules},
    };
    return systems;
}

}  // namespace quorlith::samples
