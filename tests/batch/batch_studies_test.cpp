// What parameter studies need of quorlith-batch, run for real: seeds, --set, pictures, frames,
// and the progress line only on a terminal.

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "batch/LatticePictures.h"
#include "batch/SystemOverrides.h"
#include "engine/f_ran0.h"
#include "files/SystemFileReader.h"
#include "picture/LatticeImage.h"
#include "tests/batch/batch_fixture.h"
#include "tests/support/heap_model.h"
#include "tests/support/png_reading.h"

namespace quorlith::testing {
namespace {

/// Opens `input` as a fresh process with `seed` would and runs `sweeps` sweeps with the history,
/// as a run that draws pictures does; the process's random source is restored afterwards.
std::unique_ptr<LatticeModel> replay(const std::filesystem::path& input, unsigned seed,
                                     int sweeps) {
    // The random source belongs to the whole process, so its state is copied here and written back
    // before returning. Seeding comes before the file is opened, in the order a batch run follows;
    // the tests compare the two byte for byte.
    const Ran0 saved = fRan0Source();
    fRan0Reseed(seed);
    auto model = heapModel();
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. A failed
    // opening is therefore reported, and the replay goes on.
    EXPECT_TRUE(openSystemFile(input, *model).opened);
    for (int k = 0; k < sweeps; ++k) {
        model->sweepOnce();
    }
    fRan0Source() = saved;
    return model;
}

TEST_F(BatchRunner, TheSameSeedGivesTheSameBytesAnotherSeedAnotherRunAndSeed10IsTheDefault) {
    const std::string common = path("in.quorlith") + " --sweeps 40 --every 10 --scale 2";
    // Joins the CSV, the saved system and the PNG bytes into one string, so a single comparison
    // covers all three. The names differ from call to call, which keeps eleven.quorlith in place
    // for the replay at the end.
    const auto runWith = [&](const std::string& name, const std::string& seed) {
        const BatchRun r = run(common + seed + " --out " + path(name + ".quorlith") + " --png " +
                               path(name + ".png"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return r.out + "\n" + readFileText(dir_ / (name + ".quorlith")) + "\n" +
               readFileText(dir_ / (name + ".png"));
    };
    const std::string unseeded = runWith("none", "");
    // Giving the default seed explicitly must change nothing.
    EXPECT_EQ(runWith("ten", " --seed 10"), unseeded);
    const std::string eleven = runWith("eleven", " --seed 11");
    EXPECT_EQ(runWith("eleven-again", " --seed 11"), eleven);
    EXPECT_NE(eleven, unseeded);
    // 2147483646 is the largest seed that --seed takes; the run must accept it and differ from
    // seed 11's.
    EXPECT_NE(runWith("max", " --seed 2147483646"), eleven);

    // Seed 11 is the random source seeded with 11, from before the file is opened.
    const auto model = replay(input_, 11, 40);
    EXPECT_EQ(writeSystemText(*model).text, readFileText(dir_ / "eleven.quorlith"));
}

/// A system that holds every kind of thing --set names: a swap, enabled and disabled interaction
/// rules (one with a wildcard end), a flip whose name holds '=', and pixel types with fields.
void buildSettable(LatticeModel& model) {
    // The rules are numbered in the order they are made: Hop 0, A-B 1, "A-A off" 2, x=y 3 and
    // any-B 4. The cases of SetTest address them by these numbers, so a new rule belongs at the
    // end.
    model.initializeLatticeModel(3, 9, 7);
    model.setPixelName(0, "Vacancy");
    model.setPixelName(1, "A");
    model.setPixelName(2, "B");
    model.setPixelField(1, 0.5);
    model.makeNewRule("Hop", RuleSwap, 1, 0);
    model.makeNewRule("A-B", RuleInteraction, 1, 2);
    model.makeNewRule("A-A off", RuleInteraction, 1, 1);
    model.makeNewRule("x=y", RuleReversibleFlip, 1, 2);
    // The end given as -1 is the wildcard: the rule covers type 2 next to whatever type.
    model.makeNewRule("any-B", RuleInteraction, -1, 2);
    for (int r = 0; r < model.getNumRules(); ++r) {
        // Gives each rule its own value, 0.1 for Hop up to 0.5 for any-B, so a setting that lands
        // on the wrong rule leaves a different file. Interaction rules need the second call too,
        // which sets the constants that sweeps use.
        model.setRuleParam(r, 0.1 * (r + 1));
        if (model.getRuleType(r) == RuleInteraction) {
            model.setInteractionParams(r, 0.1 * (r + 1));
        }
    }
    // Rule 2 is "A-A off". It is disabled after the loop, once its constants have been set.
    model.setInteractionRuleDisabled(2, 1);
}

// Writes the system of buildSettable as the input, so that --set finds rules and pixel types by
// the names given there. SetTest and the refusal test both build on it.
class SetRunner : public BatchRunner {
protected:
    void SetUp() override {
        BatchRunner::SetUp();
        auto model = heapModel(buildSettable);
        writeFileText(input_, writeSystemText(*model).text);
    }

    /// The file that 20 sweeps with seed 4 write with these --set words: the interaction
    /// constants are not in the file, so only sweeps show that they changed.
    BatchRun setAndRun(const std::vector<std::string>& settings) {
        // The seed and the number of sweeps must match those in SetTest's runWith, or the two
        // files would differ for reasons that have nothing to do with the setting.
        std::string arguments =
            path("in.quorlith") + " --sweeps 20 --seed 4 --out " + path("out.quorlith");
        for (const std::string& s : settings) {
            // Quoted because names may hold spaces, as "A-A off=2" does; unquoted, it would reach
            // the program as two words.
            arguments += " --set " + quoted(s);
        }
        return run(arguments);
    }
};

// One change described in two ways: as words for --set and as calls on the model. SetTest runs
// both and expects the same file.
struct SetCase {
    const char* name;
    std::vector<std::string> settings;
    /// What the window's controls call for the same change: the rule inspector's parameter
    /// slider (setRuleParam, then setInteractionParams for an interaction rule) or the pixel
    /// panel's field slider (setPixelField).
    std::function<void(LatticeModel&)> control;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name when
// a test fails, in place of the bytes of the struct.
void PrintTo(const SetCase& c, std::ostream* out) {
    *out << c.name;
}

// Combines the fixture that writes the settable system with GoogleTest's parameter, so each
// SetCase becomes a test with a folder and input of its own.
class SetTest : public SetRunner, public ::testing::WithParamInterface<SetCase> {};

// The batch program gets the settings as text, while the test process opens the same file, applies
// the control's calls and sweeps with the same seed. Equal files mean that --set reached the same
// parameters, constants and fields as the calls did.
TEST_P(SetTest, ChangesExactlyWhatTheWindowsControlChanges) {
    const SetCase& c = GetParam();
    const BatchRun r = setAndRun(c.settings);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const auto runWith = [this](const std::function<void(LatticeModel&)>& change) {
        const Ran0 saved = fRan0Source();
        fRan0Reseed(4);
        auto model = heapModel();
        EXPECT_TRUE(openSystemFile(input_, *model).opened);
        // The change comes after opening, which would otherwise overwrite it, and before the first
        // sweep, so that all 20 sweeps run under it.
        change(*model);
        for (int k = 0; k < 20; ++k) {
            model->sweepOnce();
        }
        fRan0Source() = saved;
        return writeSystemText(*model).text;
    };
    const std::string expected = runWith(c.control);
    // Compares with a run that changes nothing. Without this check, a setting and a control that
    // both had no effect would agree and pass.
    EXPECT_NE(expected, runWith([](LatticeModel&) {})) << "the control changes the run";
    EXPECT_EQ(readFileText(dir_ / "out.quorlith"), expected);
}

// The rule and type numbers in the calls are those of buildSettable. Each interaction case makes
// two calls, because the parameter is what the file stores while the constants steer the sweeps.
INSTANTIATE_TEST_SUITE_P(
    Targets, SetTest,
    ::testing::Values(
        SetCase{
            "a swap's parameter", {"Hop=0.25"}, [](LatticeModel& m) { m.setRuleParam(0, 0.25); }},
        SetCase{"an interaction and its pair constants",
                {"A-B=-1.5"},
                [](LatticeModel& m) {
                    m.setRuleParam(1, -1.5);
                    m.setInteractionParams(1, -1.5);
                }},
        SetCase{"a disabled interaction: its backup constants",
                {"A-A off=2"},
                [](LatticeModel& m) {
                    // The rule stays disabled while it is set. Its parameter is written to the
                    // file all the same, so the result differs from the unchanged run even where
                    // the sweeps do not.
                    m.setRuleParam(2, 2.0);
                    m.setInteractionParams(2, 2.0);
                }},
        SetCase{"a wildcard interaction: every pair it covers",
                {"any-B=-0.75"},
                [](LatticeModel& m) {
                    // One call with the rule's number is enough for the wildcard: the pairs it
                    // covers are not listed here.
                    m.setRuleParam(4, -0.75);
                    m.setInteractionParams(4, -0.75);
                }},
        SetCase{"a name holding '=', split at the last one",
                {"x=y=0.125"},
                [](LatticeModel& m) { m.setRuleParam(3, 0.125); }},
        SetCase{"a pixel type's field",
                {"B=-3.5e0"},
                [](LatticeModel& m) { m.setPixelField(2, -3.5); }},
        SetCase{"a signed value and one too small to represent, as a file reads them",
                {"Hop=+0.5", "A-B=1e-400"},
                [](LatticeModel& m) {
                    // 1e-400 is below the smallest double and becomes 0, so the expected value is
                    // an exact zero and not a refusal.
                    m.setRuleParam(0, 0.5);
                    m.setRuleParam(1, 0.0);
                    m.setInteractionParams(1, 0.0);
                }},
        SetCase{"several, in order", {"A=2", "Hop=1", "A-B=0.5"}, [](LatticeModel& m) {
                    // The three settings reach a field, a swap and an interaction in one run, so
                    // none of them may undo or replace another.
                    m.setPixelField(1, 2.0);
                    m.setRuleParam(0, 1.0);
                    m.setRuleParam(1, 0.5);
                    m.setInteractionParams(1, 0.5);
                }}));

/// How a system file reads `spelling` as its one rule's parameter line: the value, or empty when
/// the file is refused or warns of text after the number.
std::optional<double> parameterReadFromFile(const std::string& spelling) {
    auto model = heapModel();
    // One site and two types keep the file short and the place of the parameter line easy to
    // count.
    model->initializeLatticeModel(2, 1, 1);
    model->makeNewRule("Hop", RuleSwap, 1, 0);
    // The parameter's index is 3 sizes + 1 site + 2 blocks of 9 lines + 1 rule count + 6 lines of
    // the rule = 29, counting from 0. A change to the file's layout must be followed here; at()
    // throws if the file has become too short.
    std::vector<std::string> lines = splitLines(writeSystemText(*model).text);
    // Imax, Jmax, N, one site, two pixel-type blocks, R, then the rule's name and five ints.
    lines.at(3 + 1 + 9 * 2 + 1 + 6) = spelling;
    const LogCapture quiet;
    // The text is read back into the model that produced it, so the parameter returned at the end
    // is the one from the edited line.
    const ReadOutcome read = readSystemText(joinLines(lines), *model);
    // A warning counts as a refusal because --set has no half-way answer: it takes a word whole or
    // rejects it.
    if (!read.opened || !read.warning.empty()) {
        return std::nullopt;
    }
    return model->getRuleParam(0);
}

// Holds three answers against each other for every spelling: the table's, the file reader's and
// parseOverride's. A change to how files read numbers shows up here as a disagreement, so that
// --set and files stay in step.
TEST(SetValueTest, AcceptsExactlyTheRealsASystemFileReads) {
    const struct {
        const char* spelling;
        std::optional<double> value;  ///< empty: refused
    } cases[] = {
        {"0.5", 0.5},
        {"+0.5", 0.5},
        {"-0.5", -0.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"007", 7.0},
        {"2.5E+2", 250.0},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {" 0.5", 0.5},
        {"0.5 ", 0.5},
        {"", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"1e999", std::nullopt},
        {"1.8e308", std::nullopt},
        {"0x10", std::nullopt},
        {"0,5", std::nullopt},
        {"0.5x", std::nullopt},
        {"2e", std::nullopt},
        {"1e-400x", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"+", std::nullopt},
        {"- 1", std::nullopt},
    };
    for (const auto& c : cases) {
        const batch::ParsedOverride parsed = batch::parseOverride(std::string("Hop=") + c.spelling);
        const std::optional<double> fromFile = parameterReadFromFile(c.spelling);
        // The table is checked against the file reader first, and the test stops there on a
        // mismatch, so that a wrong entry is not blamed on parseOverride.
        ASSERT_EQ(fromFile.has_value(), c.value.has_value())
            << "the table disagrees with the file reader on '" << c.spelling << "'";
        EXPECT_EQ(parsed.fault.empty(), c.value.has_value())
            << "'" << c.spelling << "': " << parsed.fault;
        if (c.value && parsed.fault.empty()) {
            // Compares bits because == treats 0.0 and -0.0 as equal. "-1e-400" underflows to a
            // negative zero, and its sign has to survive in both readers.
            EXPECT_EQ(bitsOf(parsed.value.value), bitsOf(*c.value)) << "'" << c.spelling << "'";
            EXPECT_EQ(bitsOf(parsed.value.value), bitsOf(*fromFile)) << "'" << c.spelling << "'";
            EXPECT_EQ(parsed.value.name, "Hop");
        }
    }
}

TEST_F(SetRunner, RefusesBadSettingsWithExit2AndWritesNothing) {
    // A second rule named like a pixel type, to make a name ambiguous.
    auto model = heapModel(buildSettable);
    // Type 2 is already called "B", so the name now fits a rule and a pixel type. The input is
    // written again because the program sees the file, not this model.
    model->makeNewRule("B", RuleReversibleFlip, 0, 2);
    writeFileText(input_, writeSystemText(*model).text);
    // Lists the names in the order the program prints them, rules first. The message for an
    // ambiguous name has another opening, so it takes this text from position 7 on, after "it has
    // ".
    const std::string names =
        "it has rules (parameter): 'Hop', 'A-B', 'A-A off', 'x=y', 'any-B', "
        "'B'; pixel types (field): 'Vacancy', 'A', 'B'";
    // Every case asks for all three kinds of output, so the folder listing below can show that
    // none of them was started.
    const std::string out = " --sweeps 5 --out " + path("out.quorlith") + " --png " +
                            path("out.png") + " --frames " + path("frames");
    // Names are matched by case, a repeated name is found even with another setting in between,
    // and numbers are tried just outside their ranges: 0 and 2147483647 for --seed, 0 and 9 for
    // --scale.
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"--set 'Jump=1'", "--set: the system has no rule or pixel type named 'Jump'; " + names},
        {"--set 'hop=1'", "--set: the system has no rule or pixel type named 'hop'; " + names},
        {"--set 'B=1'",
         "--set: 2 rules or pixel types are named 'B'; rename them in the file to "
         "tell them apart; the system has " +
             names.substr(7)},
        {"--set 'Hop=1' --set 'A=0' --set 'Hop=0.5'", "--set names 'Hop' twice"},
        {"--set 'Hop=nan'", "--set Hop needs a finite number, not 'nan' (see --help)"},
        {"--set 'Hop=inf'", "--set Hop needs a finite number, not 'inf' (see --help)"},
        {"--set 'Hop=1e999'", "--set Hop needs a finite number, not '1e999' (see --help)"},
        {"--set 'Hop=0.5x'", "--set Hop needs a finite number, not '0.5x' (see --help)"},
        {"--set 'Hop=0,5'", "--set Hop needs a finite number, not '0,5' (see --help)"},
        {"--set 'Hop='", "--set Hop needs a finite number, not '' (see --help)"},
        {"--set 'Hop'", "--set needs NAME=VALUE, not 'Hop' (see --help)"},
        {"--set '=1'", "--set needs NAME=VALUE, not '=1' (see --help)"},
        {"--set", "--set needs a value (see --help)"},
        {"--seed 0", "--seed needs a whole number 1 to 2147483646, not '0' (see --help)"},
        {"--seed 2147483647",
         "--seed needs a whole number 1 to 2147483646, not '2147483647' (see --help)"},
        {"--seed -3", "--seed needs a whole number 1 to 2147483646, not '-3' (see --help)"},
        {"--seed 4.5", "--seed needs a whole number 1 to 2147483646, not '4.5' (see --help)"},
        {"--seed 4 --seed 5", "--seed given more than once (see --help)"},
        {"--quiet --quiet", "--quiet given more than once (see --help)"},
        {"--scale 0", "--scale needs a whole number 1 to 8, not '0' (see --help)"},
        {"--scale 9", "--scale needs a whole number 1 to 8, not '9' (see --help)"},
        {"--frame-every 0", "--frame-every needs a whole number 1 or more, not '0' (see --help)"},
    };
    for (const auto& c : cases) {
        const BatchRun r = run(path("in.quorlith") + out + " " + c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_EQ(r.err, "quorlith-batch: " + c.message + "\n") << c.arguments;
        // Not even the CSV header may appear, so the refusal has to come before any output.
        EXPECT_EQ(r.out, "") << c.arguments;
        // What remains is the input and the two files that catch the program's output. The frames
        // folder must not have been created either.
        EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"in.quorlith", "stderr", "stdout"}))
            << c.arguments;
    }
    // These cases build their own command line: the shared one already has --png and --frames,
    // which would satisfy the first two cases and turn the others into repeated options.
    // "./out.quorlith" is another spelling of the --out path and must be recognised as the same
    // file.
    for (const auto& [arguments, message] :
         {std::pair<std::string, std::string>{"--frame-every 2 --png " + path("p.png"),
                                              "--frame-every needs --frames DIR (see --help)"},
          {"--scale 2", "--scale needs --png FILE or --frames DIR (see --help)"},
          {"--png ''", "--png needs a path, not '' (see --help)"},
          {"--png " + path("./out.quorlith"), "--png and --out name the same file (see --help)"}}) {
        const BatchRun r = run(path("in.quorlith") + " --sweeps 5 --out " + path("out.quorlith") +
                               " " + arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_EQ(r.err, "quorlith-batch: " + message + "\n") << arguments;
        EXPECT_FALSE(std::filesystem::exists(dir_ / "out.quorlith")) << arguments;
    }
}

// Uses an Ising lattice of 20 by 20 sites, so a picture at scale 3 measures 60 by 60 pixels.
class PictureRunner : public BatchRunner {
protected:
    void SetUp() override {
        BatchRunner::SetUp();
        // Translucent types with history that lasts, so that trails and overlaps show.
        auto model = heapModel(samples::buildIsing, 20);
        // Opacity and persistence reach the program through the file alone, and replay() opens
        // that same file, so both sides draw with the same values.
        model->setPixelAlpha(0, 0.8);
        model->setPixelPersistence(0, 0.9);
        model->setPixelPersistence(1, 0.6);
        writeFileText(input_, writeSystemText(*model).text);
    }
};

TEST_F(PictureRunner, ThePngIsTheFinalLatticeWithItsTrailsAsTheWindowDrawsIt) {
    for (const int scale : {1, 3}) {
        const BatchRun r =
            run(path("in.quorlith") + " --sweeps 12 --seed 3 --out " + path("out.quorlith") +
                " --png " + path("out.png") + " --scale " + std::to_string(scale));
        ASSERT_EQ(r.status, 0) << r.err;
        const RgbImage written = readPngFile(dir_ / "out.png");
        // Repeats the run in this process with the same seed and number of sweeps. Replaying
        // matters because trails depend on earlier sweeps, which the saved final lattice could not
        // supply.
        const auto model = replay(input_, 3, 12);
        const RgbImage expected = pictureOf(*model, scale);
        // The sizes are checked first, so that a mismatch is reported as two numbers and not as
        // two unequal pixel arrays.
        ASSERT_EQ(written.width, 20 * scale);
        ASSERT_EQ(written.height, 20 * scale);
        EXPECT_EQ(written.rgb, expected.rgb) << "scale " << scale;
        // The picture before any sweep must look different, or a PNG of the starting lattice would
        // pass.
        EXPECT_NE(written.rgb, pictureOf(*replay(input_, 3, 0), scale).rgb) << "sweeps change it";
    }
}

TEST_F(BatchRunner, ThePngDrawsColourComponentsClampedToZeroToOne) {
    // The middle of each 8-pixel cell shows its own type alone, at opacity 0.6 over black, every
    // component clamped first.
    auto model = heapModel(samples::buildIsing, 10);
    // Type 0 clamps to (1, 0, 0.25) and type 1 to (0, 1, 1), which covers values below 0, above 1
    // and in between.
    model->setPixelColor(0, 2.0, -1.0, 0.25);
    model->setPixelColor(1, -3.0, 1.5, 40.0);
    model->setPixelAlpha(0, 0.6);
    model->setPixelAlpha(1, 0.6);
    writeFileText(input_, writeSystemText(*model).text);
    // With no sweeps the lattice in the picture is still the one in this process's model, so the
    // model can tell which type to expect at each site.
    const BatchRun r = run(path("in.quorlith") + " --sweeps 0 --out " + path("out.quorlith") +
                           " --png " + path("out.png") + " --scale 8");
    ASSERT_EQ(r.status, 0) << r.err;
    const RgbImage written = readPngFile(dir_ / "out.png");
    ASSERT_EQ(written.width, 80);
    ASSERT_EQ(written.height, 80);
    // Clamped component times opacity 0.6 times 255: 1 gives 153, 0.25 gives 38.25 and so 38, and
    // 0 stays 0. Clamping after the opacity would differ: 2.0 times 0.6 is 1.2, which would end as
    // 255.
    const int shown[2][3] = {{153, 0, 38}, {0, 153, 153}};
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            const int* want = shown[model->getSiteValue(i, j)];
            // Adding 4 reaches the middle of the 8-pixel cell. Site rows count from the bottom and
            // PNG rows from the top: j = 0 lies at y = 75 and j = 9 at y = 3.
            const int x = 8 * i + 4;
            const int y = 80 - 1 - (8 * j + 4);  // the PNG's top row first
            // Pixels are stored row by row with three bytes each: site 0,0 at x = 4, y = 75 starts
            // at byte (75 * 80 + 4) * 3 = 18012.
            const uint8_t* got = &written.rgb[(static_cast<size_t>(y) * 80 + x) * 3];
            for (int c = 0; c < 3; ++c) {
                // One step of tolerance leaves room for rounding, as with 38.25.
                EXPECT_NEAR(got[c], want[c], 1) << "site " << i << "," << j << " channel " << c;
            }
        }
    }
}

TEST_F(PictureRunner, ScaleTakesOneToEightPixelsASite) {
    const struct {
        int scale;
        int status;
    } cases[] = {{1, 0}, {8, 0}, {0, 2}, {9, 2}};
    for (const auto& c : cases) {
        const std::string scale = std::to_string(c.scale);
        // The refused scales come after accepted ones that wrote these files, so without the
        // removal the checks that nothing exists would find old output.
        std::filesystem::remove(dir_ / "out.png");
        std::filesystem::remove(dir_ / "out.quorlith");
        const BatchRun r = run(path("in.quorlith") + " --sweeps 1 --out " + path("out.quorlith") +
                               " --png " + path("out.png") + " --scale " + scale);
        EXPECT_EQ(r.status, c.status) << "--scale " << scale << ": " << r.err;
        if (c.status == 0) {
            const RgbImage written = readPngFile(dir_ / "out.png");
            EXPECT_EQ(written.width, 20 * c.scale) << "--scale " << scale;
            EXPECT_EQ(written.height, 20 * c.scale) << "--scale " << scale;
        } else {
            EXPECT_EQ(r.err, "quorlith-batch: --scale needs a whole number 1 to 8, not '" + scale +
                                 "' (see --help)\n");
            EXPECT_FALSE(std::filesystem::exists(dir_ / "out.png")) << "--scale " << scale;
            EXPECT_FALSE(std::filesystem::exists(dir_ / "out.quorlith")) << "--scale " << scale;
        }
    }
}

TEST_F(PictureRunner, FramesAreNumberedFromTheStartAndEachIsTheLatticeAfterItsSweep) {
    const BatchRun r =
        run(path("in.quorlith") + " --sweeps 25 --seed 8 --out " + path("out.quorlith") +
            " --frames " + path("movie/frames") + " --frame-every 10 --scale 2 --every 5");
    ASSERT_EQ(r.status, 0) << r.err;
    // The header and the rows for sweeps 0, 5, 10, 15, 20 and 25.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 7) << "CSV goes on beside frames";
    const std::vector<std::string> frames = {"frame-000000.png", "frame-000001.png",
                                             "frame-000002.png"};
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "movie/frames")) {
        listed.push_back(entry.path().filename().string());
    }
    // A directory listing has no guaranteed order, so it is sorted before the comparison.
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, frames) << "one frame per 10 sweeps and sweep 0, nothing else";
    for (int k = 0; k < 3; ++k) {
        const RgbImage frame = readPngFile(dir_ / "movie/frames" / frames[k]);
        // Frame k belongs to sweep 10 * k, so the three frames show sweeps 0, 10 and 20. Sweep 25
        // ends the run but is no multiple of 10 and gets no frame.
        EXPECT_EQ(frame.rgb, pictureOf(*replay(input_, 8, 10 * k), 2).rgb) << frames[k];
        EXPECT_EQ(frame.width, 40) << frames[k];
    }

    // A folder that holds frames already is refused before the first sweep, and kept as it was.
    const BatchRun again = run(path("in.quorlith") + " --sweeps 25 --out " +
                               path("again.quorlith") + " --frames " + path("movie/frames"));
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "quorlith-batch: cannot write " + (dir_ / "movie/frames").string() + ": " +
                             (dir_ / "movie/frames").string() +
                             " already holds frames (frame-000000.png); give each run a folder "
                             "of its own\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "again.quorlith"));
    // Counts the entries again: the refused run has neither added a frame nor removed one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "movie/frames"),
                            std::filesystem::directory_iterator()),
              3);

    // So is a path that is no folder.
    const BatchRun file = run(path("in.quorlith") + " --sweeps 2 --out " + path("f.quorlith") +
                              " --frames " + path("in.quorlith"));
    EXPECT_EQ(file.status, 1);
    EXPECT_NE(file.err.find("is not a folder"), std::string::npos) << file.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "f.quorlith"));
}

// The width of the number follows from the last frame and holds for the whole sequence, so names
// sort in the order of the frames. 999999 sweeps with a frame at each end at number 999999, which
// fits six digits. 2000000 sweeps with a frame at every second one give 1000001 frames; the last
// is number 1000000, so frame 42 gets seven digits too.
TEST(FrameSequenceTest, NamesAMillionFramesOrMoreWithMoreDigits) {
    EXPECT_EQ(batch::FrameSequence("f", 1, 999999).framePath(42), "f/frame-000042.png");
    const batch::FrameSequence many("f", 2, 2000000);
    EXPECT_EQ(many.frameCount(), 1000001);
    EXPECT_EQ(many.framePath(42), "f/frame-0000042.png");
    EXPECT_EQ(many.framePath(1000000), "f/frame-1000000.png");
}

/// quorlith-batch run on a pseudo-terminal, standard output and error both on it, as a user at
/// a terminal runs it; returns everything it wrote there.
std::string runOnTerminal(const std::vector<std::string>& arguments, int& status) {
    int terminal = -1;
    // The child starts with the new terminal as its standard input, output and error, while the
    // parent holds the other end in `terminal`.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // execv wants an array of writable strings closed by a null pointer. The pointers lead
        // into `exe` and `words`, which live until the child's program is replaced; `words` is a
        // copy because the arguments are const.
        std::vector<char*> argv;
        std::string exe = QUORLITH_BATCH_EXE;
        argv.push_back(exe.data());
        std::vector<std::string> words = arguments;
        for (std::string& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    std::string seen;
    if (pid < 0) {
        status = -1;
        return seen;
    }
    char buffer[4096];
    // Reads until the run closes the terminal, and only then waits for it to end. In the other
    // order, a run with more output than the terminal buffers would block and neither side would
    // go on.
    for (;;) {
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n > 0) {
            seen.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            // A read interrupted by a signal has lost nothing and is tried again; treating it as
            // the end would cut the output short.
            continue;
        } else {
            break;  // EIO once the run has closed its end
        }
    }
    ::close(terminal);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    // A run ended by a signal has no exit status and is reported as -1, like a failed fork.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return seen;
}

TEST_F(BatchRunner, ShowsProgressOnlyOnATerminalAndNeverInsideACsvLine) {
    // About two seconds of sweeps: long enough for a few redraws of the line.
    const std::string ising =
        (std::filesystem::path(QUORLITH_EXAMPLES_DIR) / "ising-ferromagnet-near-critical.quorlith")
            .string();
    const long long sweeps = 20000 / kSlowdown;
    // A fifth of the run gives rows at sweep 0 and at five later points. The number of sweeps must
    // be divisible by 5, or the final row would not fall on a multiple of this interval as the
    // check below expects.
    const long long every = sweeps / 5;
    int status = -1;
    const std::string screen =
        runOnTerminal({ising, "--sweeps", std::to_string(sweeps), "--every", std::to_string(every),
                       "--out", (dir_ / "t.quorlith").string()},
                      status);
    ASSERT_EQ(status, 0) << screen;
    const std::regex progress("sweep \\d+ of " + std::to_string(sweeps) +
                              ", \\d+ sweeps/s, [0-9.]+ s left");
    EXPECT_TRUE(std::regex_search(screen, progress)) << screen;
    // Each CSV line stands whole at the start of a line once the progress line is cleared.
    std::string plain;
    // Replaces each "\r\x1b[K", a return to the line's start followed by erasing it, with a '|'.
    // The sequence is four bytes long, hence the step of 4. When no more is found, substr takes
    // the rest of the text and the loop ends.
    for (size_t at = 0; at < screen.size();) {
        const size_t clear = screen.find("\r\x1b[K", at);
        plain += screen.substr(at, clear - at);
        if (clear == std::string::npos) {
            break;
        }
        plain += '|';  // where a clear stood
        at = clear + 4;
    }
    std::istringstream lines(plain);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();  // the terminal's line ending
        }
        // Whatever stood before the last clear in a line has been wiped from the screen, so only
        // the text after it counts. "|sweep 9 of 20, ...|8,0.5" leaves the row "8,0.5".
        const size_t lastClear = line.rfind('|');
        const std::string text = lastClear == std::string::npos ? line : line.substr(lastClear + 1);
        if (!text.empty()) {
            rows.push_back(text);
        }
    }
    // The header and six rows. A progress text left uncleared would either add a line here or
    // spoil a row for the patterns below.
    ASSERT_EQ(rows.size(), 7u) << plain;
    EXPECT_EQ(rows[0], "sweep,Up,Down,energy,unlike");
    for (size_t k = 1; k < rows.size(); ++k) {
        // Row k belongs to sweep (k - 1) * every. After it come the fractions of Up and Down, the
        // energy, which alone may be negative, and the unlike column, each with six decimals.
        EXPECT_TRUE(std::regex_match(
            rows[k], std::regex(std::to_string(every * static_cast<long long>(k - 1)) +
                                R"((,\d\.\d{6}){2},-?\d+\.\d{6},\d\.\d{6})")))
            << rows[k];
    }
    const size_t lastClear = plain.rfind('|');
    ASSERT_NE(lastClear, std::string::npos) << "the progress line is cleared at the end";
    // Nothing after the last clear may be progress text, so the user's prompt returns on a clean
    // line.
    EXPECT_EQ(plain.substr(lastClear).find("sweeps/s"), std::string::npos)
        << "the last progress line is cleared at the end";

    const std::string quiet = runOnTerminal({ising, "--sweeps", std::to_string(sweeps), "--quiet",
                                             "--out", (dir_ / "q.quorlith").string()},
                                            status);
    EXPECT_EQ(status, 0);
    // Standard output and standard error share this terminal, so an empty capture shows that
    // --quiet silenced both.
    EXPECT_EQ(quiet, "");

    // Standard error not a terminal: nothing there, on as long a run.
    const BatchRun piped =
        run(quoted(ising) + " --sweeps " + std::to_string(sweeps) + " --out " + path("p.quorlith"));
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
}

}  // namespace
}  // namespace quorlith::testing
