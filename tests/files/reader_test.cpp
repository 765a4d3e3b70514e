// The reader: files become the current system exactly, and every bad file is refused whole.

#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "engine/f_LMlattice.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "tests/support/file_test_support.h"
#include "tests/support/heap_model.h"
#include "tests/support/sample_systems.h"
#include "tests/support/wait_until.h"

namespace quorlith::testing {
namespace {

// A system with every kind of field: empty and blank-edged names, negative reals and a negative
// zero, masquerades, immobile types, wildcard ends, flips with facilitation, a disabled
// interaction rule and two interaction rules on one pair.
void buildEveryFieldKind(LatticeModel& m) {
    // Builds the system that RoundTripsEveryFieldKind saves and opens again. Rules get indices in
    // the order they are made, 0 for "grow" up to 5 for "parked", and the setters below name them
    // by those numbers, so inserting or moving a makeNewRule call means renumbering the calls
    // after it.
    m.initializeLatticeModel(4, 5, 3);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The formula puts all four types on the lattice: row i = 0 gets 0, 3, 2 and row i = 1
            // gets 3, 2, 1.
            m.setSiteValue(i, j, (i * 7 + j * 3) % 4);
        }
    }
    // Opening a file restarts the mobile history from the lattice it read. The history here is
    // restarted once the last site is set, so that the original and the reopened model start from
    // the same sites.
    for (int t = 0; t < 4; ++t) {
        m.reinitHistory(t);
    }
    m.setPixelName(0, "");
    m.setPixelName(1, "  Blank edged\t");
    m.setPixelName(2, "Wall");
    m.setPixelName(3, "Mimic");
    m.setPixelImmobile(2, 1);
    m.setPixelMasqueradeAs(3, 1);
    // 2/3 has no exact text of ten decimals. It is written as 0.6666666667 and comes back as that
    // slightly different double, which the round trip test has to allow for.
    m.setPixelColor(1, 0.125, 2.0 / 3.0, 1.0);
    m.setPixelPersistence(1, 0.95);
    m.setPixelAlpha(3, 0.4);
    m.setPixelField(1, -2.75);
    m.setPixelField(3, -0.0);

    m.makeNewRule("grow", RuleIrreversibleFlip, 0, 1);
    m.setRuleParam(0, 0.3);
    m.setRuleFacNum(0, 2);
    m.setRuleFacPixel(0, 1);
    m.makeNewRule("", RuleReversibleFlip, -1, 3);
    m.setRuleIgnoreEnergy(1, 1);
    // 1e-7 still fits in ten decimals, as 0.0000001000, so a small parameter is not lost as zero.
    m.setRuleParam(1, 1e-7);
    m.makeNewRule("hop", RuleSwap, 1, -1);
    m.setRuleParam(2, 1.0);
    // Rule 2 is a swap, not an interaction, yet this call sets its disabled flag too: the reopened
    // system must report 1 for it.
    m.setInteractionRuleDisabled(2, 1);
    m.makeNewRule("any-1", RuleInteraction, -1, 1);
    m.setRuleParam(3, 0.7);
    // Both calls get the same number. The file has one parameter line for a rule and the open
    // derives the pair constants from it, so a constant set to some other value here could not
    // come back.
    m.setInteractionParams(3, 0.7);
    // This rule overlaps the one before it: any-1 also covers the pair 1-1. It must be made
    // second, because the test expects the later rule's -2.0 to replace 0.7 on that pair.
    m.makeNewRule("1-1 wins", RuleInteraction, 1, 1);
    m.setRuleParam(4, -2.0);
    m.setInteractionParams(4, -2.0);
    m.makeNewRule("parked", RuleInteraction, 2, 3);
    m.setRuleParam(5, -3.5);
    m.setInteractionParams(5, -3.5);
    // Disabling comes after the parameter is set, so the pair 2-3 ends with 0.0 as its live
    // constant while -3.5 stays in the backup.
    m.setInteractionRuleDisabled(5, 1);
}

TEST(SystemFileReader, OpensTheBondedPair) {
    auto model = heapModel();
    LogCapture log;
    const ReadOutcome outcome = readSystemText(bondedPairText(), *model);
    ASSERT_TRUE(outcome.opened) << outcome.reason;
    // An open without ignored text or lines leaves the log empty; a warning or a refusal would
    // show here.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(model->getState(), ModelStateReady);
    EXPECT_EQ(model->getPixelName(1), "Atom");
    EXPECT_EQ(model->getPixelPersistence(1), 0.9);
    EXPECT_EQ(model->getSiteValue(0, 1), 1);
    EXPECT_EQ(model->getSiteValue(1, 1), 0);
    EXPECT_EQ(model->getPixelIntConstant(1, 1), -1.5);
    EXPECT_EQ(model->getPixelIntConstant(0, 1), 0.0);
    // Site (0, 1) holds type 1, so type 1's history starts at 1.0 there and at 0.0 on site (0, 0).
    EXPECT_EQ(model->getMobileHistory(1, 0, 1), 1.0) << "history restarted from the file's lattice";
    EXPECT_EQ(model->getMobileHistory(1, 0, 0), 0.0);

    // The same system built through the model's own calls must give an equal snapshot. This covers
    // the snapshot's values that the single checks above do not name.
    auto built = heapModel(buildBondedPair);
    EXPECT_EQ(snapshotOf(*model), snapshotOf(*built));
}

TEST(SystemFileReader, RoundTripsEveryFieldKind) {
    auto original = heapModel(buildEveryFieldKind);
    const SystemText written = writeSystemText(*original);
    // Checked first, because the text is worth comparing only if the writer reported no fault.
    ASSERT_EQ(written.fault, "");

    auto reopened = heapModel();
    ASSERT_TRUE(readSystemText(written.text, *reopened).opened);
    // Equal text alone would not reveal a field that writer and reader both leave out, hence the
    // snapshot comparison further down.
    EXPECT_EQ(writeSystemText(*reopened).text, written.text);
    // Every real comes back as the value of its ten-decimal text (the random colours of types 2
    // and 3 among them).
    ModelSnapshot expected = snapshotOf(*original);
    // The expected snapshot is the original with each real passed through the file's text form.
    // Without this step 2/3 would differ from 0.6666666667 in its last bits and the comparison
    // would fail.
    for (auto* reals : {&expected.reals, &expected.live, &expected.backup}) {
        for (uint64_t& bits : *reals) {
            // The longest finite double has 309 digits before the point; with sign, point, ten
            // decimals and the closing NUL that makes 322 characters, so 400 are enough.
            char text[400];
            std::snprintf(text, sizeof text, "%.10f", std::bit_cast<double>(bits));
            // Reals are compared as bit patterns, which keeps -0.0 apart from 0.0.
            bits = bitsOf(std::strtod(text, nullptr));
        }
    }
    EXPECT_EQ(snapshotOf(*reopened), expected);
    EXPECT_EQ(reopened->getPixelColorG(1), 0.6666666667);

    // EXPECT_EQ cannot check this, since -0.0 == 0.0 holds; only the sign bit tells them apart.
    EXPECT_TRUE(std::signbit(reopened->getPixelField(3))) << "-0.0000000000 keeps its sign";
    EXPECT_EQ(reopened->getPixelName(0), "");
    EXPECT_EQ(reopened->getPixelName(1), "  Blank edged\t");
    EXPECT_EQ(reopened->getRuleDisabled(2), 1);
    EXPECT_EQ(reopened->getAccessibleRuleCount(3), 2) << "the reversible flip from A = any and B";
    // Interaction constants come from the rules in file order.
    EXPECT_EQ(reopened->getPixelIntConstant(1, 1), -2.0) << "the later rule wins the shared pair";
    // The end point -1 of rule 3 stands for any type, so its 0.7 reaches the pairs 0-1 and 3-1
    // alike.
    EXPECT_EQ(reopened->getPixelIntConstant(0, 1), 0.7);
    EXPECT_EQ(reopened->getPixelIntConstant(3, 1), 0.7);
    EXPECT_EQ(reopened->getPixelIntConstant(2, 3), 0.0) << "a disabled rule leaves the live pair";
    // The backup is read in both orders because a pair constant must be symmetric, while the file
    // gives the pair only once, as 2 and 3.
    EXPECT_EQ(reopened->getPixelIntConstantBCK(2, 3), -3.5);
    EXPECT_EQ(reopened->getPixelIntConstantBCK(3, 2), -3.5);
}

TEST(SystemFileReader, RoundTripsEverySampleSystem) {
    for (const auto& sample : samples::allSystems()) {
        auto original = heapModel(sample.build, 17);
        const std::string text = writeSystemText(*original).text;
        auto reopened = heapModel();
        ASSERT_TRUE(readSystemText(text, *reopened).opened) << sample.name;
        EXPECT_EQ(writeSystemText(*reopened).text, text) << sample.name;
        // Only sites, lists and live values are compared bit by bit. The other reals may lose
        // digits past the tenth decimal, as random colours do, so for them the equal text above is
        // the check.
        const ModelSnapshot a = snapshotOf(*original), b = snapshotOf(*reopened);
        EXPECT_EQ(a.sites, b.sites) << sample.name;
        EXPECT_EQ(a.lists, b.lists) << sample.name;
        EXPECT_EQ(a.live, b.live) << sample.name;
    }
}

TEST(SystemFileReader, ReadsCrlfFilesWithTheReturnInEachName) {
    std::string text;
    for (const char c : bondedPairText()) {
        // Both branches must have one type for the conditional, so the single character is wrapped
        // in a string as well.
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    auto model = heapModel();
    LogCapture log;
    ASSERT_TRUE(readSystemText(text, *model).opened);
    EXPECT_TRUE(log.lines().empty()) << "a carriage return after a number is white space";
    // A name is its whole line up to the line feed, blanks included, so the return stays part of
    // it. Number lines end at the number, and the same character changes nothing there.
    EXPECT_EQ(model->getPixelName(0), "Vacancy\r");
    EXPECT_EQ(model->getRuleName(0), "Bond\r");
    EXPECT_EQ(model->getPixelColorB(1), 0.75);
    EXPECT_EQ(model->getPixelIntConstant(1, 1), -1.5);
}

TEST(SystemFileReader, IgnoresTextAfterNumbersAndLinesAfterTheLastRule) {
    std::vector<std::string> lines = splitLines(bondedPairText());
    // Indices are one below the line numbers: 0 is Imax, 25 the rule count and 32 the parameter of
    // rule 0. These are the three lines the warning counts.
    lines[0] += " rows";
    // Blanks before a number are skipped and are not reported; only the text after it counts.
    lines[25] = "  1 rule follows";
    lines[32] = "-1.5e0 is the bond";
    lines.push_back("anything at all");
    // An empty line after the last rule counts too, which makes two ignored lines together with
    // the one above.
    lines.push_back("");
    auto model = heapModel();
    LogCapture log;
    const ReadOutcome outcome = readSystemText(joinLines(lines), *model);
    ASSERT_TRUE(outcome.opened);
    const std::string warning =
        "system file opened, ignoring 2 lines after the last rule and the text after the number "
        "on 3 lines";
    EXPECT_EQ(outcome.warning, warning);
    EXPECT_EQ(log.lines(), std::vector<std::string>{warning});
    EXPECT_EQ(model->getIMax(), 2);
    EXPECT_EQ(model->getNumRules(), 1);
    EXPECT_EQ(model->getRuleParam(0), -1.5);
    // What was ignored is not kept: saving the opened system gives the plain bonded pair again,
    // with -1.5e0 back in ten-decimal form.
    EXPECT_EQ(writeSystemText(*model).text, bondedPairText());
}

TEST(SystemFileReader, OneIgnoredLineIsNamedInTheSingular) {
    auto model = heapModel();
    LogCapture log;
    // The added line feed makes one empty line after the last rule. The feed that ends the last
    // rule's own line is not counted, and the part about text after numbers is absent because
    // there is none.
    EXPECT_EQ(readSystemText(bondedPairText() + "\n", *model).warning,
              "system file opened, ignoring 1 line after the last rule");
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(SystemFileReader, AFacilitationTypeOfAnyCountsAsTheModelCycleDoes) {
    std::vector<std::string> lines = splitLines(bondedPairText());
    // The last line is the facilitation type of rule 0. Here -1 is the lowest value accepted; -2
    // is refused in the FacPixelBelowAny case below.
    lines.back() = "-1";
    auto model = heapModel();
    ASSERT_TRUE(readSystemText(joinLines(lines), *model).opened);
    EXPECT_EQ(model->getRuleFacPixel(0), -1);
    EXPECT_EQ(writeSystemText(*model).text, joinLines(lines));
}

TEST(SystemFileReader, RefusesAFileLargerThanAnySystemBeforeReadingIt) {
    TempDir dir;
    const auto huge = dir / "huge.quorlith";
    writeFileText(huge, bondedPairText());
    // One byte over the bound, 67108864 + 1 = 67108865, is the smallest size that must be refused.
    // The start of the file is a valid system, so the size alone is the cause.
    std::filesystem::resize_file(huge, kMaxSystemFileBytes + 1);  // sparse: nothing is written
    auto model = heapModel(buildBondedPair);
    // The model already holds a system, so the comparison after the refusal shows that it was left
    // as it was.
    const ModelSnapshot before = snapshotOf(*model);
    LogCapture log;
    const ReadOutcome outcome = openSystemFile(huge, *model);
    EXPECT_FALSE(outcome.opened);
    const std::string reason =
        "the file is larger than 67108864 bytes, more than any system "
        "needs (67108865 bytes or more)";
    EXPECT_EQ(outcome.reason, reason);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"system file refused: " + reason});
    EXPECT_EQ(snapshotOf(*model), before);

    // At the bound the file is read: its NUL bytes form one line after the last rule.
    std::filesystem::resize_file(huge, kMaxSystemFileBytes);
    // The bound itself is allowed. The padding contains no line feed, so millions of NUL bytes
    // still count as a single line.
    EXPECT_EQ(openSystemFile(huge, *model).warning,
              "system file opened, ignoring 1 line after the last rule");
}

TEST(SystemFileReader, OpeningWhileRunningEndsTheLoopBeforeBuilding) {
    TempDir dir;
    writeFileText(dir / "we.quorlith", bondedPairText());
    auto model = heapModel(samples::buildIsing, 64);
    // Atomic because the hook raises it from the run loop while the test reads it.
    std::atomic<int> redraws{0};
    model->setRedrawHook([&redraws] { redraws.fetch_add(1); });
    model->setSimulationSpeed(1);  // a pause of seconds follows the first sweep
    for (int round = 0; round < 3; ++round) {
        // The count is read before the loop starts; read afterwards, it could already include the
        // first redraw and the wait would last until a later one.
        const int before = redraws.load();
        model->runLatticeModel();
        // Waiting for a redraw makes sure the open meets a loop that is in its pause, not one that
        // has yet to begin its first sweep.
        waitUntil([&] { return redraws.load() != before; });
        ASSERT_EQ(model->activeRunLoops(), 1) << "the first sweep is done, its pause under way";
        ASSERT_TRUE(openSystemFile(dir / "we.quorlith", *model).opened);
        EXPECT_EQ(model->activeRunLoops(), 0) << "the loop has returned, its pause cut short";
        EXPECT_EQ(model->getState(), ModelStateReady);
        // The saved text must be the file's own. A sweep finishing after the open could have moved
        // the pair, and one from the old loop would act on the new lattice.
        EXPECT_EQ(writeSystemText(*model).text, bondedPairText()) << "no sweep afterwards";
        EXPECT_EQ(model->getMobileHistory(1, 0, 1), 1.0) << "no history update afterwards";
    }
    model->setSimulationSpeed(INT_MAX);
    model->runLatticeModel();
    EXPECT_EQ(model->getState(), ModelStateRunning) << "a new loop starts after an open";
    // The loop must end before the test returns, and before the hook is cleared. The hook refers
    // to the local counter, which is destroyed before the model because it was declared after it.
    model->shutdownRunLoop();
    model->setRedrawHook({});
    // Over all four runs there was at most one loop at a time, so each open had really ended the
    // old loop before the next run began.
    EXPECT_EQ(model->peakConcurrentRunLoops(), 1);
}

TEST(SystemFileReader, ReadsAFileWithoutTheFinalLineFeed) {
    std::string text = bondedPairText();
    // Dropping the last byte leaves the final number ended by the end of the text, and it must
    // still be read as 0.
    text.pop_back();
    auto model = heapModel();
    ASSERT_TRUE(readSystemText(text, *model).opened);
    EXPECT_EQ(model->getRuleFacPixel(0), 0);
}

TEST(SystemFileReader, MissingUnreadableAndNonAsciiFilesLogNoLines) {
    TempDir dir;
    writeFileText(dir / "accent.quorlith", "2\n2\n2\n0\n1\n1\n0\nCaf\xC3\xA9\n");
    std::filesystem::create_directory(dir / "folder.quorlith");
    auto model = heapModel(buildBondedPair);
    const ModelSnapshot before = snapshotOf(*model);
    for (const char* name : {"absent.quorlith", "accent.quorlith", "folder.quorlith"}) {
        LogCapture log;
        EXPECT_FALSE(openSystemFile(dir / name, *model).opened) << name;
        // These three cases log this one line and no "system file refused" message, unlike files
        // whose text could be read.
        EXPECT_EQ(log.lines(), std::vector<std::string>{"zAryOfLines count = 0"}) << name;
    }
    EXPECT_EQ(snapshotOf(*model), before);
}

TEST(SystemFileReader, OpensAFileFromDisk) {
    TempDir dir;
    writeFileText(dir / "we.quorlith", bondedPairText());
    auto model = heapModel();
    ASSERT_TRUE(openSystemFile(dir / "we.quorlith", *model).opened);
    EXPECT_EQ(writeSystemText(*model).text, bondedPairText());
}

// A malformed variant of the bonded pair: line `line` (1-based) replaced by `text`, or the file
// cut after `keep` lines (with or without its last line feed).
struct Malformed {
    // Also serves as the name of the test case, so it must be unique in the list and made of
    // letters and digits only.
    const char* label;
    // 0 replaces no line, as in the cases that only cut the file.
    int line;
    const char* text;
    // -1 keeps the whole file, and 0 leaves an empty one.
    int keep;
    // The expected reason, word for word; the log shows it after "system file refused: ".
    const char* fault;
};

// GoogleTest finds this by argument lookup and prints the label in its messages instead of the raw
// bytes of the struct.
void PrintTo(const Malformed& m, std::ostream* out) {
    *out << m.label;
}

std::string malformedText(const Malformed& m) {
    std::vector<std::string> lines = splitLines(bondedPairText());
    if (m.line > 0) {
        // The line number is turned into an index here, and at() throws if a case names a line
        // past the end of the bonded pair.
        lines.at(m.line - 1) = m.text;
    }
    if (m.keep >= 0) {
        lines.resize(m.keep);
    }
    return joinLines(lines);
}

class MalformedFile : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedFile, IsRefusedNamingItsLineAndChangesNothing) {
    auto model = heapModel(buildBondedPair);
    // The new name makes the model differ from the bonded pair in the text. Were the valid lines
    // ahead of the fault applied, the name would change back and the snapshot would show it.
    model->setPixelName(0, "Earlier system");
    const ModelSnapshot before = snapshotOf(*model);
    std::string text = malformedText(GetParam());
    // The pass with the line feed must come first, because the second pass shortens the same
    // string.
    for (const bool finalLineFeed : {true, false}) {
        // The zero-length case has nothing to remove, and pop_back on an empty string is
        // undefined.
        if (!finalLineFeed && !text.empty()) {
            text.pop_back();
        }
        LogCapture log;
        const ReadOutcome outcome = readSystemText(text, *model);
        EXPECT_FALSE(outcome.opened);
        EXPECT_EQ(outcome.reason, GetParam().fault);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"system file refused: " +
                                                        std::string(GetParam().fault)});
        EXPECT_EQ(snapshotOf(*model), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BondedPairVariants, MalformedFile,
    ::testing::Values(
        Malformed{"ZeroLength", 0, "", 0, "line 1: Imax: not an integer"},
        Malformed{"ImaxZero", 1, "0", -1, "line 1: Imax: 0 is outside 1..256"},
        Malformed{"ImaxTooLarge", 1, "257", -1, "line 1: Imax: 257 is outside 1..256"},
        // An integer too long for an int is out of range, not "not an integer"; one longer than
        // a message should quote is named by its length.
        Malformed{"ImaxBeyondInt", 1, "99999999999", -1,
                  "line 1: Imax: 99999999999 is outside 1..256"},
        Malformed{"SiteOf30Digits", 5, "123456789012345678901234567890", -1,
                  "line 5: site (0, 1): 123456789012345678901234567890 is outside 0..1"},
        Malformed{"RuleCountOf30DigitsWithText", 26, "\t+100000000000000000000000000000 rules", -1,
                  "line 26: number of rules: +100000000000000000000000000000 is outside 0..50"},
        Malformed{"EndABelowInt", 31, "-2147483649", -1,
                  "line 31: rule 0 end point A: -2147483649 is outside -1..1"},
        Malformed{"TypeCountOf41Digits", 3, "10000000000000000000000000000000000000000", -1,
                  "line 3: number of pixel types: an integer of 41 characters is outside 1..10"},
        Malformed{"JmaxWord", 2, "two", -1, "line 2: Jmax: not an integer"},
        Malformed{"NoTypes", 3, "0", -1, "line 3: number of pixel types: 0 is outside 1..10"},
        Malformed{"ElevenTypes", 3, "11", -1, "line 3: number of pixel types: 11 is outside 1..10"},
        Malformed{"SiteTypeNotInUse", 5, "2", -1, "line 5: site (0, 1): 2 is outside 0..1"},
        Malformed{"NegativeSite", 7, "-1", -1, "line 7: site (1, 1): -1 is outside 0..1"},
        Malformed{"SiteBlank", 6, " ", -1, "line 6: site (1, 0): not an integer"},
        Malformed{"ImmobileTwo", 9, "2", -1,
                  "line 9: pixel type 0 immobile flag: 2 is outside 0..1"},
        Malformed{"MasqueradeTooLarge", 19, "2", -1,
                  "line 19: pixel type 1 masquerade-as type: 2 is outside -1..1"},
        Malformed{"MasqueradeBelowNone", 10, "-2", -1,
                  "line 10: pixel type 0 masquerade-as type: -2 is outside -1..1"},
        Malformed{"NanColour", 11, "nan", -1, "line 11: pixel type 0 red: not a finite number"},
        Malformed{"InfinitePersistence", 23, "inf", -1,
                  "line 23: pixel type 1 history persistence: not a finite number"},
        Malformed{"OverflowingField", 25, "1e999", -1,
                  "line 25: pixel type 1 field: not a finite number"},
        Malformed{"CommaDecimal", 24, ",5", -1, "line 24: pixel type 1 alpha: not a finite number"},
        Malformed{"TooManyRules", 26, "51", -1, "line 26: number of rules: 51 is outside 0..50"},
        Malformed{"NegativeRuleCount", 26, "-1", -1,
                  "line 26: number of rules: -1 is outside 0..50"},
        Malformed{"DisabledTwo", 28, "2", -1, "line 28: rule 0 disabled flag: 2 is outside 0..1"},
        Malformed{"IgnoreEnergyMinusOne", 29, "-1", -1,
                  "line 29: rule 0 ignore-energy flag: -1 is outside 0..1"},
        Malformed{"RuleTypeFour", 30, "4", -1, "line 30: rule 0 type: 4 is outside 0..3"},
        Malformed{"EndANotInUse", 31, "2", -1, "line 31: rule 0 end point A: 2 is outside -1..1"},
        Malformed{"EndBBelowAny", 32, "-2", -1, "line 32: rule 0 end point B: -2 is outside -1..1"},
        Malformed{"ParameterWord", 33, "strong", -1,
                  "line 33: rule 0 parameter: not a finite number"},
        Malformed{"FacNumNine", 34, "9", -1,
                  "line 34: rule 0 facilitation count: 9 is outside 0..8"},
        Malformed{"FacPixelBelowAny", 35, "-2", -1,
                  "line 35: rule 0 facilitation pixel type: -2 is outside -1..1"},
        Malformed{"CutInLattice", 0, "", 5,
                  "line 6: site (1, 0): missing, the file ends before it"},
        Malformed{"CutInPixelType", 0, "", 20,
                  "line 21: pixel type 1 green: missing, the file ends before it"},
        Malformed{"CutBeforeRuleCount", 0, "", 25,
                  "line 26: number of rules: missing, the file ends before it"},
        Malformed{"CutLastLine", 0, "", 34,
                  "line 35: rule 0 facilitation pixel type: missing, the file ends before it"},
        Malformed{"MoreRulesThanBlocks", 26, "2", -1,
                  "line 36: rule 1 name: missing, the file ends before it"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SystemFileReader, RefusesALatticeLongerThanTheFile) {
    auto model = heapModel();
    LogCapture log;
    // The sizes are the largest allowed and ask for 65536 site lines, but only one follows. The
    // refusal names the first absent site, and the model stays without a lattice.
    EXPECT_FALSE(readSystemText("256\n256\n2\n0\n", *model).opened);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "system file refused: line 5: site (0, 1): missing, the file ends "
                               "before it"});
    EXPECT_EQ(model->getState(), ModelStateNone);
}

}  // namespace
}  // namespace quorlith::testing
