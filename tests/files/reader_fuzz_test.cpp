// Mutated files (cuts, changed bytes, huge or out-of-range numbers, lost and doubled lines) never
// crash the reader or reach outside the model: each is refused and changes nothing, or is opened
// within every limit and runs. Built with AddressSanitizer in CI.

#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "engine/f_LMlattice.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "tests/support/file_test_support.h"
#include "tests/support/heap_model.h"
#include "tests/support/sample_systems.h"

namespace quorlith::testing {
namespace {

// Mutants of three sample files are read one after another into the same model. A refused mutant
// must leave the model as its snapshot shows it and log one line. An opened one must keep its
// sizes, types and rule numbers in range, come through writing and reading again unchanged, and
// still be in range after a sweep. The mutator draws its edits from a generator with a fixed seed,
// so a failing iteration can be repeated.
void expectWithinLimits(const LatticeModel& m) {
    const int n = m.getNumPixelTypes();
    ASSERT_TRUE(m.getIMax() >= 1 && m.getIMax() <= MaxLatticeSide);
    ASSERT_TRUE(m.getJMax() >= 1 && m.getJMax() <= MaxLatticeSide);
    ASSERT_TRUE(n >= 1 && n <= MaxPixelTypes);
    ASSERT_TRUE(m.getNumRules() >= 0 && m.getNumRules() <= MaxRules);
    for (int i = 0; i < m.getIMax(); ++i) {
        for (int j = 0; j < m.getJMax(); ++j) {
            ASSERT_TRUE(m.getSiteValue(i, j) >= 0 && m.getSiteValue(i, j) < n);
        }
    }
    for (int t = 0; t < n; ++t) {
        ASSERT_TRUE(m.getPixelMasqueradeAs(t) >= -1 && m.getPixelMasqueradeAs(t) < n);
        ASSERT_LE(m.getAccessibleRuleCount(t), MaxAccessibleRules);
        for (int k = 0; k < m.getAccessibleRuleCount(t); ++k) {
            ASSERT_TRUE(m.getAccessibleRule(t, k) >= 0 &&
                        m.getAccessibleRule(t, k) < m.getNumRules());
        }
    }
    for (int r = 0; r < m.getNumRules(); ++r) {
        ASSERT_TRUE(m.getRuleType(r) >= 0 && m.getRuleType(r) <= 3);
        ASSERT_TRUE(m.getRulePixelA(r) >= -1 && m.getRulePixelA(r) < n);
        ASSERT_TRUE(m.getRulePixelB(r) >= -1 && m.getRulePixelB(r) < n);
        ASSERT_TRUE(m.getRuleFacNum(r) >= 0 && m.getRuleFacNum(r) <= 8);
        ASSERT_TRUE(m.getRuleFacPixel(r) >= -1 && m.getRuleFacPixel(r) < n);
    }
}

// Applies one to three random edits to a text. The seed fixes the sequence of mutants for a given
// standard library; another library may turn the same random bits into other picks.
class Mutator {
public:
    explicit Mutator(unsigned seed) : random_(seed) {}

    std::string mutate(std::string text) {
        const int count = pick(1, 3);
        // An edit can leave nothing, for instance a cut at 0. The loop stops then, since picking a
        // byte or a line needs at least one to pick from.
        for (int k = 0; k < count && !text.empty(); ++k) {
            text = mutateOnce(std::move(text));
        }
        return text;
    }

private:
    // Both ends are included and lo must not exceed hi, so index picks pass size - 1 as the upper
    // end.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    std::string mutateOnce(std::string text) {
        // Numbers at and beyond the ends of int and double, words and notations that are not plain
        // numbers, blank lines, and a number with text after it.
        static const char* const odd[] = {"99999999999999999999",
                                          "-2147483649",
                                          "2147483647",
                                          "1e999",
                                          "-1e-999",
                                          "nan",
                                          "inf",
                                          "256",
                                          "257",
                                          "-1",
                                          "-2",
                                          "10",
                                          "11",
                                          "50",
                                          "51",
                                          "8",
                                          "9",
                                          "",
                                          " ",
                                          "\r",
                                          "0x7fffffff",
                                          "1e308",
                                          "-0",
                                          "+1",
                                          "1.0e1",
                                          "4 trailing"};
        std::vector<std::string> lines = splitLines(text);
        // Reads the size of lines at each call and needs at least one line.
        const auto line = [&] { return static_cast<std::size_t>(pick(0, int(lines.size()) - 1)); };
        // The first two cases work on the raw text and return at once; the others edit whole
        // lines, which are joined again at the end.
        switch (pick(0, 6)) {
            case 0:
                // Both ends can occur: 0 leaves an empty file and the full size changes nothing.
                return text.substr(0, pick(0, int(text.size())));
            case 1: {
                // One byte in ten on average lies outside ASCII; the rest can be control
                // characters too, including NUL and the line feed, which splits a line.
                const int byte = pick(0, 9) == 0 ? pick(128, 255) : pick(0, 127);
                text[pick(0, int(text.size()) - 1)] = static_cast<char>(byte);
                return text;
            }
            case 2:
                lines[line()] = odd[pick(0, std::size(odd) - 1)];
                break;
            case 3:
                lines.erase(lines.begin() + line());
                // Losing or doubling a line shifts all that follow, so later values are read in
                // the place of their neighbours.
                break;
            case 4: {
                const std::size_t at = line();
                // The inserted value refers into the vector that is growing; vector::insert has to
                // handle this, so no copy is taken first.
                lines.insert(lines.begin() + at, lines[at]);
                break;
            }
            case 5:
                lines[line()] = std::to_string(pick(-3, 300));
                break;
            default:
                lines.insert(lines.begin() + line(), odd[pick(0, std::size(odd) - 1)]);
                break;
        }
        return joinLines(lines);
    }

    std::mt19937 random_;
};

TEST(SystemFileReaderFuzz, MutatedFilesAreRefusedOrOpenedWithinTheLimits) {
    // With three seeds, iteration % 3 gives each of them 1000 of the 3000 mutants.
    std::vector<std::string> seeds = {bondedPairText()};
    for (const auto& build : {samples::buildManyRules, samples::buildFacilitated}) {
        auto source = heapModel(build, 4);
        seeds.push_back(writeSystemText(*source).text);
    }

    Mutator mutator(20240611);
    // The model is kept from one iteration to the next, so once a mutant has opened, later ones
    // meet its content: a refusal must preserve it and an opening must replace it.
    auto model = heapModel();
    auto again = heapModel();
    int opened = 0, refused = 0;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const std::string text = mutator.mutate(seeds[iteration % seeds.size()]);
        const ModelSnapshot before = snapshotOf(*model);
        // Made anew in each iteration, so the log counts below concern this mutant alone. In the
        // opened branch they also cover the writing, the second reading and the sweep.
        LogCapture log;
        const ReadOutcome outcome = readSystemText(text, *model);
        if (outcome.opened) {
            ++opened;
            expectWithinLimits(*model);
            const SystemText written = writeSystemText(*model);
            ASSERT_EQ(written.fault, "");
            ASSERT_TRUE(readSystemText(written.text, *again).opened);
            // The second writing is compared with the first, not with the mutant, which may hold
            // ignored text or numbers in another notation.
            ASSERT_EQ(writeSystemText(*again).text, written.text);
            // Running the rules on the opened values shows whether one that passed the reader
            // leads outside the arrays.
            model->sweepOnce();
            expectWithinLimits(*model);
            // At most the one warning about ignored text.
            EXPECT_EQ(log.lines(), outcome.warning.empty()
                                       ? std::vector<std::string>{}
                                       : std::vector<std::string>{outcome.warning});
        } else {
            ++refused;
            ASSERT_EQ(log.lines().size(), 1u);
            ASSERT_NE(outcome.reason, "");
            ASSERT_EQ(snapshotOf(*model), before) << outcome.reason;
        }
        // A failed ASSERT inside expectWithinLimits returns only from that function, so the loop
        // has to look for it here. The mutant is printed to make the case repeatable.
        if (::testing::Test::HasFatalFailure()) {
            FAIL() << "on the mutant of iteration " << iteration << ":\n" << text;
        }
    }
    // Both outcomes must be reached often, or the mutations test too little.
    EXPECT_GT(opened, 300);
    // More than a tenth of the mutants must end each way.
    EXPECT_GT(refused, 300);
}

}  // namespace
}  // namespace quorlith::testing
