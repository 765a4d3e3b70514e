// The example systems open, are stored exactly as the writer writes them, and behave as named.

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "engine/f_ran0.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "tests/support/file_test_support.h"
#include "tests/support/heap_model.h"

namespace quorlith::testing {
namespace {

// Each example file is opened, compared with what the writer makes of it, swept a set number of
// times and then judged by a check of its own. A table ties file name, sweep count and check
// together, and the parameterized test runs once for each row. The checks compare the shares of
// the pixel types and the share of unlike neighbours in the swept model with those in a second
// model left as opened. A last test keeps the table in step with the folder.
const std::filesystem::path kExamples = QUORLITH_EXAMPLES_DIR;

std::vector<double> fractions(const LatticeModel& m) {
    std::vector<double> share(m.getNumPixelTypes());
    for (int i = 0; i < m.getIMax(); ++i) {
        for (int j = 0; j < m.getJMax(); ++j) {
            // Each site adds the same amount, so a share depends only on how many sites the type
            // has. Equal counts therefore give exactly equal doubles, which the lattice gas check
            // needs for its EXPECT_EQ.
            share[m.getSiteValue(i, j)] += 1.0 / (m.getIMax() * m.getJMax());
        }
    }
    return share;
}

/// Share of neighbour pairs (each of the eight directions once) whose sites differ: about
/// 1 - sum of squared fractions when the lattice is random, lower when like sites cluster.
double unlikeNeighbours(const LatticeModel& m) {
    const int I = m.getIMax(), J = m.getJMax();
    // Half of the eight directions; the other four are their opposites and would count each pair a
    // second time.
    const int steps[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
    long unlike = 0;
    for (int i = 0; i < I; ++i) {
        for (int j = 0; j < J; ++j) {
            for (const auto& d : steps) {
                // The lattice wraps at its edges. J is added because j - 1 is -1 in the first
                // column, and % would keep it negative: with J = 5, (0 - 1 + 5) % 5 = 4. Rows only
                // step forward and need no such term.
                unlike +=
                    m.getSiteValue(i, j) != m.getSiteValue((i + d[0]) % I, (j + d[1] + J) % J);
            }
        }
    }
    return static_cast<double>(unlike) / (4.0 * I * J);
}

struct Example {
    const char* file;
    int sweeps;
    /// Checks the model after the sweeps against the model as opened.
    std::function<void(const LatticeModel& start, const LatticeModel& end)> behaves;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Example;
// without it, a failure would show the parameter as raw bytes.
void PrintTo(const Example& example, std::ostream* out) {
    *out << example.file << ", " << example.sweeps << " sweeps";
}

const Example kExampleTable[] = {
    {"ising-ferromagnet-near-critical.quorlith", 300,
     [](const LatticeModel& start, const LatticeModel& end) {
         EXPECT_LT(unlikeNeighbours(end), 0.7 * unlikeNeighbours(start)) << "clusters grow";
         EXPECT_GT(fractions(end)[0], 0.2) << "but the spins do not order";
         EXPECT_LT(fractions(end)[0], 0.8);
     }},
    {"lattice-gas-phase-separation.quorlith", 300,
     [](const LatticeModel& start, const LatticeModel& end) {
         EXPECT_EQ(fractions(end), fractions(start)) << "swaps keep the particles";
         EXPECT_LT(unlikeNeighbours(end), 0.5 * unlikeNeighbours(start)) << "and they unmix";
     }},
    {"facilitated-dynamics-fredrickson-andersen.quorlith", 200,
     [](const LatticeModel& start, const LatticeModel& end) {
         EXPECT_NEAR(fractions(end)[1], 0.076, 0.01) << "activity stays at equilibrium";
         EXPECT_NE(snapshotOf(end).sites, snapshotOf(start).sites);
         EXPECT_EQ(end.getPixelPersistence(1), 0.98) << "active sites leave trails";
     }},
    {"forest-fire.quorlith", 300,
     [](const LatticeModel&, const LatticeModel& end) {
         const std::vector<double> share = fractions(end);
         EXPECT_GT(share[0], 0.2) << "burnt ground";
         EXPECT_GT(share[1], 0.2) << "regrown trees";
         EXPECT_GT(share[2], 0.0) << "fire still burning";
     }},
    {"cyclic-dominance-rock-paper-scissors.quorlith", 400,
     [](const LatticeModel& start, const LatticeModel& end) {
         for (const double share : fractions(end)) {
             // Three shares above 0.2 that sum to 1 also keep each one below 0.6, so no species
             // dominates.
             EXPECT_GT(share, 0.2) << "all three species coexist";
         }
         EXPECT_LT(unlikeNeighbours(end), 0.6 * unlikeNeighbours(start)) << "in domains";
     }},
};

class ExampleSystem : public ::testing::TestWithParam<Example> {};

TEST_P(ExampleSystem, OpensExactlyAndBehavesAsNamed) {
    const std::string text = readFileText(kExamples / GetParam().file);
    auto start = heapModel();
    ASSERT_TRUE(readSystemText(text, *start).opened);
    EXPECT_EQ(writeSystemText(*start).text, text) << "stored as the writer writes it";
    EXPECT_LE(start->getIMax(), 254);
    EXPECT_LE(start->getJMax(), 254);

    // Run from a fresh random source, as quorlith-batch does, whatever ran before.
    const Ran0 saved = fRan0Source();
    fRan0Source() = Ran0{};
    // A second model is opened from the same text, so that start stays unswept for the comparison.
    // It is opened after the reset, as in a new process.
    auto end = heapModel();
    ASSERT_TRUE(readSystemText(text, *end).opened);
    for (int sweep = 0; sweep < GetParam().sweeps; ++sweep) {
        end->sweepOnce();
    }
    // Restored before the checks, so the tests that follow find the random source as it was.
    fRan0Source() = saved;
    GetParam().behaves(*start, *end);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleSystem, ::testing::ValuesIn(kExampleTable),
                         [](const auto& info) {
                             std::string name;
                             // Stops at the first dot, so a file name must contain one. Test names
                             // allow only letters, digits and underscores: forest-fire.quorlith
                             // becomes forest_fire. Two files whose names come out alike would
                             // clash.
                             for (const char* c = info.param.file; *c != '.'; ++c) {
                                 // The cast matters because isalnum is undefined for negative char
                                 // values.
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

TEST(ExampleSystems, EveryFileInTheFolderIsInTheTable) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
        if (entry.path().extension() == ".quorlith") {
            files.push_back(entry.path().filename().string());
        }
    }
    // directory_iterator promises no order, so both lists are sorted before they are compared. The
    // comparison then fails for a file without a row as well as for a row without a file.
    std::sort(files.begin(), files.end());
    std::vector<std::string> listed;
    for (const Example& example : kExampleTable) {
        listed.push_back(example.file);
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(files, listed);
}

}  // namespace
}  // namespace quorlith::testing
