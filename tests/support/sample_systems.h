#pragma once
// Representative systems built through the model's own operations, shared by tests and benchmarks.

#include <ostream>
#include <string>
#include <vector>

#include "model/LatticeModel.h"

namespace quorlith::samples {

/// Appends an interaction rule between a and b and writes its constant, as the panel and the
/// file reader do.
void addInteraction(LatticeModel& model, int a, int b, double constant);
/// Appends a rule of `type` between a and b with its parameter; returns its index.
int addRule(LatticeModel& model, int type, int a, int b, double parameter);

/// Two types, a reversible flip between them and ferromagnetic interaction rules.
void buildIsing(LatticeModel& model, int side);
/// Vacancies, mobile particles that swap with any neighbour and attract, and immobile walls.
void buildLatticeGas(LatticeModel& model, int side);
/// Flips that need active neighbours (FacNum > 0), a type masquerading as active, and fields.
void buildFacilitated(LatticeModel& model, int side);
/// Ten types and fifty rules of every kind, wildcard ends among them, some disabled.
void buildManyRules(LatticeModel& model, int side);

struct NamedSystem {
    std::string name;
    void (*build)(LatticeModel&, int side);
};

inline void PrintTo(const NamedSystem& system, std::ostream* out) {
    *out << system.name;
}

/// Every system above, by name.
const std::vector<NamedSystem>& allSystems();

}  // namespace quorlith::samples
