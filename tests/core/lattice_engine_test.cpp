/*
 * Checks the lattice functions of the engine one at a time, from index wrapping and neighbour
 * numbering up to site energy, exchange moves and the choice of a flip's target. Lattices are
 * full-size arrays on the heap with just a small block filled, and the expected values can be
 * worked out by hand. Several cases use lattices one or two sites wide, where a site meets itself
 * or the same neighbour more than once. Functions that draw take from the shared source behind
 * fRan0Source(), so a test that predicts a draw copies that source first and replays it. Where the
 * outcome is random, the moves are counted over many tries and compared with a range.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/f_LMlattice.h"

namespace quorlith {
namespace {

// Wrapping the array in a struct lets a whole lattice be copied by assignment, as movesOutOf does
// for each try.
struct Lattice {
    int site[MaxLatticeSide][MaxLatticeSide] = {};
};

// Fills the iMax x jMax block with the value and leaves the sites beyond it at 0.
std::unique_ptr<Lattice> latticeOf(int iMax, int jMax, int value) {
    auto lattice = std::make_unique<Lattice>();
    for (int i = 0; i < iMax; ++i) {
        for (int j = 0; j < jMax; ++j) {
            lattice->site[i][j] = value;
        }
    }
    return lattice;
}

TEST(PeriodicWrapTest, WrapsIntoRange) {
    // Negative indices need care because % keeps the sign in C++: -6 % 5 is -1, and adding 5 gives
    // the 4 expected here.
    const struct {
        int x, size, expected;
    } cases[] = {{-1, 5, 4}, {5, 5, 0},  {3, 5, 3}, {-5, 5, 0},
                 {-6, 5, 4}, {11, 5, 1}, {0, 1, 0}, {-1, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(fn_pbc(c.x, c.size), c.expected) << c.x << " mod " << c.size;
    }
}

TEST(NeighbourTest, NumberingAroundTheOriginOfA4x4Lattice) {
    const std::pair<int, int> expected[8] = {{1, 0}, {0, 1}, {3, 0}, {0, 3},
                                             {1, 1}, {3, 1}, {1, 3}, {3, 3}};
    // The neighbour functions return unwrapped indices, such as -1 for neighbour 3 of index 0, so
    // the caller has to wrap them. Numbers 1 to 4 are the edges and 5 to 8 the corners.
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(fn_pbc(fn_neighbi(0, n), 4), expected[n - 1].first) << "neighbour " << n;
        EXPECT_EQ(fn_pbc(fn_neighbj(0, n), 4), expected[n - 1].second) << "neighbour " << n;
    }
    // A number outside 1 to 8 gives back the index unchanged.
    EXPECT_EQ(fn_neighbi(7, 0), 7);
    EXPECT_EQ(fn_neighbj(7, 9), 7);
}

TEST(NeighbourCountTest, CountsWrappedNeighboursIncludingRepeats) {
    auto own = latticeOf(5, 5, 2);
    EXPECT_EQ(fNumNeighbourSitesOfType(2, 2, 5, 5, 2, own->site), 8);
    EXPECT_EQ(fNumNeighbourSitesOfType(0, 4, 5, 5, 2, own->site), 8);
    // No site holds -1, so asking for it counts nothing.
    EXPECT_EQ(fNumNeighbourSitesOfType(0, 4, 5, 5, -1, own->site), 0);

    // iMax 1: neighbours 1 and 3 are the site itself, 5 to 8 share its first index.
    auto thin = latticeOf(1, 3, 0);
    thin->site[0][1] = 1;
    EXPECT_EQ(fNumNeighbourSitesOfType(0, 1, 1, 3, 1, thin->site), 2);
    // From (0,0), neighbours 2, 5 and 6 all lead to column 1, so the one site of type 1 counts
    // three times.
    EXPECT_EQ(fNumNeighbourSitesOfType(0, 0, 1, 3, 1, thin->site), 3);

    // iMax 2: neighbours 1 and 3 are the same other site and count twice.
    auto pair = latticeOf(2, 3, 0);
    pair->site[1][1] = 1;
    EXPECT_EQ(fNumNeighbourSitesOfType(0, 1, 2, 3, 1, pair->site), 2);
}

TEST(ModelInitTest, FillsOnlyTheBlockInUse) {
    // The 7s mark sites the fill must not touch. With one type, the sites it does touch can only
    // become 0.
    auto lattice = latticeOf(MaxLatticeSide, MaxLatticeSide, 7);
    fModelInit(1, 3, 4, lattice->site);
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(lattice->site[i][j], i < 3 && j < 4 ? 0 : 7) << i << "," << j;
        }
    }
    const Ran0 saved = fRan0Source();
    Ran0 copy = saved;
    fModelInit(3, 2, 2, lattice->site);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            // nextInt(3) gives 1 to 3, so 1 is taken off to get a type. The match also fixes the
            // order of the draws, row by row.
            EXPECT_EQ(lattice->site[i][j], copy.nextInt(3) - 1) << "first index outer";
        }
    }
}

struct Constants {
    double J[MaxPixelTypes][MaxPixelTypes] = {};
    // Sets both orders because the energy looks up J by the site's type first and the neighbour's
    // second.
    void set(int a, int b, double v) { J[a][b] = J[b][a] = v; }
};

TEST(SiteEnergyTest, HalfTheBondsAndTheTrialType) {
    Constants c;
    c.set(0, 1, 3.0);
    c.set(1, 1, -1.0);
    auto lattice = latticeOf(4, 4, 1);
    lattice->site[2][2] = 0;
    // Each of the 8 bonds counts half: 8 * 3 / 2 = 12.
    EXPECT_DOUBLE_EQ(fSiteNNEnergyLM(2, 2, 4, 4, lattice->site, c.J, -1), 4 * 3.0);
    EXPECT_DOUBLE_EQ(fSiteNNEnergyLM(2, 2, 4, 4, lattice->site, c.J, 1), 4 * -1.0);
    EXPECT_EQ(lattice->site[2][2], 0) << "the trial type is written back";

    // On a 1-wide lattice the site is its own neighbour 1 and 3: the trial type is seen there.
    auto thin = latticeOf(1, 4, 1);
    thin->site[0][0] = 0;
    // Neighbours 1 and 3 must see the trial type as well, which gives (-2 - 6) / 2 = -4. If they
    // still saw the old type 0, the result would be (6 - 6) / 2 = 0.
    EXPECT_DOUBLE_EQ(fSiteNNEnergyLM(0, 0, 1, 4, thin->site, c.J, 1), (2 * -1.0 + 6 * -1.0) / 2.0);
    EXPECT_DOUBLE_EQ(fSiteNNEnergyLM(0, 0, 1, 4, thin->site, c.J, -1), (2 * 0.0 + 6 * 3.0) / 2.0);
}

/// Runs fExchangeMove many times from the same start and reports how often the site moved.
int movesOutOf(int tries, const Lattice& start, int i, int j, int iMax, int jMax, int B,
               const int immobile[], const Constants& c, int ignore) {
    int moved = 0;
    auto lattice = std::make_unique<Lattice>();
    for (int k = 0; k < tries; ++k) {
        *lattice = start;
        fExchangeMove(i, j, iMax, jMax, B, lattice->site, immobile, c.J, ignore);
        // A move shows as a change of type at (i, j), so an exchange with a neighbour of the same
        // type is not counted.
        moved += lattice->site[i][j] != start.site[i][j];
    }
    return moved;
}

TEST(ExchangeMoveTest, WhoMayMove) {
    // Site (2,2) of type 1 in a 5x5 lattice, its edge neighbours type 0, all else type 2.
    auto start = latticeOf(5, 5, 2);
    start->site[2][2] = 1;
    // Edges are 0 and corners 2, both unlike the 1 in the middle, so an exchange with any of the
    // eight neighbours can be seen.
    for (const auto& [i, j] : {std::pair{1, 2}, {2, 1}, {2, 3}, {3, 2}}) {
        start->site[i][j] = 0;
    }
    // With all constants zero the energy never changes, so the acceptance is 1 and the outcome
    // depends on the type rules alone.
    Constants flat;
    Constants steep;
    steep.set(1, 0, -50.0);  // every swap breaks a 1-0 bond: exp(-50) never accepts
    const int none[MaxPixelTypes] = {};
    // Indexed by type: this one holds type 1, the site in the middle, and the next holds type 2,
    // the corners.
    const int immobileSelf[MaxPixelTypes] = {0, 1, 0};
    const int immobileCorners[MaxPixelTypes] = {0, 0, 1};
    const struct {
        const char* what;
        int B;
        const int* immobile;
        const Constants* constants;
        int ignore;
        // Where four of the eight neighbours qualify, 500 moves in 1000 are expected with a
        // standard deviation of about 16. The range 420 to 580 leaves five of those on each side.
        int expectedMin, expectedMax;
    } cases[] = {
        {"flat energies: every draw moves", -1, none, &flat, 0, 1000, 1000},
        {"ignore-energy moves whatever the cost", -1, none, &steep, 1, 1000, 1000},
        {"an ignore-energy value of 2 still weighs energies", -1, none, &steep, 2, 0, 0},
        {"an immobile site never moves", -1, immobileSelf, &flat, 0, 0, 0},
        {"immobile corners: only the four edge neighbours", -1, immobileCorners, &flat, 0, 420,
         580},
        {"B names the edge type: only those", 0, none, &flat, 0, 420, 580},
        {"B names a type that is no neighbour", 1, none, &flat, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const int moved =
            movesOutOf(1000, *start, 2, 2, 5, 5, c.B, c.immobile, *c.constants, c.ignore);
        EXPECT_GE(moved, c.expectedMin) << c.what;
        EXPECT_LE(moved, c.expectedMax) << c.what;
    }
}

TEST(ExchangeMoveTest, SameTypeAndSelfExchangesChangeNothing) {
    Constants flat;
    const int none[MaxPixelTypes] = {};
    auto uniform = latticeOf(3, 3, 1);
    EXPECT_EQ(movesOutOf(200, *uniform, 1, 1, 3, 3, -1, none, flat, 1), 0);
    // 1 x 2 lattice: neighbours 1 and 3 are the site itself, every other one is the other site.
    auto thin = latticeOf(1, 2, 0);
    thin->site[0][1] = 1;
    const int moved = movesOutOf(2000, *thin, 0, 0, 1, 2, -1, none, flat, 1);
    // The standard deviation is about 19, so the margin of 150 is more than seven of them.
    EXPECT_GT(moved, 1350);  // 6 of 8 neighbours swap: 1500 expected
    EXPECT_LT(moved, 1650);
}

TEST(FigureOutFinalSiteTypeTest, TableOfEnds) {
    // An end of -1 is open. With both ends set, a site of type A becomes B and any other type
    // becomes A. With one end set, a site already of that type gets a random one.
    const struct {
        int t, A, B;
        int expected;  // -2: a random type
    } cases[] = {{0, -1, -1, -2}, {1, 1, -1, -2}, {0, 1, -1, 1}, {2, -1, 2, -2},
                 {0, -1, 2, 2},   {1, 1, 2, 2},   {2, 1, 2, 1},  {0, 1, 2, 1}};
    for (const auto& c : cases) {
        // Copied anew for each case, because the cases before it may have advanced the shared
        // source.
        const Ran0 saved = fRan0Source();
        Ran0 copy = saved;
        const int got = fFigureOutFinalSiteType(c.t, c.A, c.B, 3);
        if (c.expected == -2) {
            EXPECT_EQ(got, copy.nextInt(3) - 1) << c.t << " " << c.A << " " << c.B;
        } else {
            EXPECT_EQ(got, c.expected) << c.t << " " << c.A << " " << c.B;
            // The next draws agree only if the call left the source where it was.
            EXPECT_EQ(fRan0Source().next(), copy.next()) << "no draw for a fixed target";
        }
    }
}

}  // namespace
}  // namespace quorlith
