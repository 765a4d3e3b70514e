// What a batch run measures, records and saves for a continuation: the CSV's energy and unlike
// columns against the saved lattice, the JSON record, exact restarts (also after a signal),
// --remake, and the conventional command line.

#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/f_ran0.h"
#include "files/Checkpoint.h"
#include "files/LineReaders.h"
#include "files/Sha256.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "model/Version.h"
#include "tests/batch/batch_fixture.h"
#include "tests/batch/spawned_batch.h"
#include "tests/support/heap_model.h"
#include "tests/support/observables_reference.h"
#include "tests/support/sample_systems.h"
#include "tests/support/wait_until.h"

namespace quorlith::testing {
namespace {

// Runs the batch program on small systems and compares its CSV rows, saved files, JSON records,
// exit statuses and messages with values computed in the test process or with those of another
// run. RestartRunner swaps the input for a system whose lattice and energy keep changing. The
// restart tests then set an uninterrupted run beside one split at a checkpoint and compare the two
// byte for byte. That works because the seed, settings and row interval go to the first half alone
// and the continuation must take them from the checkpoint. Files in dir_ carry the state from one
// run to the next, so the order of runs within a test matters.
const std::filesystem::path kExamples(QUORLITH_EXAMPLES_DIR);

/// Three types with fields, unlike-pair energies that differ by pair, a swap and a flip, so
/// that both the lattice and its energy change from sweep to sweep.
void buildFieldsAndUnlikePairs(LatticeModel& m) {
    // The lattice is 23 by 17 sites, so a mix-up of its two dimensions changes the result. Site
    // values run from 0 to 2, which the site change in RefusesWhatCannotContinueExactly relies on.
    m.initializeLatticeModel(3, 23, 17);
    m.setPixelName(0, "Empty");
    m.setPixelName(1, "Red");
    m.setPixelName(2, "Blue");
    // The energies have both signs, and one pair joins a type to itself. A bond 2-2 adds energy
    // without being an unlike pair, so neither column can stand in for the other.
    samples::addInteraction(m, 0, 1, 0.8);
    samples::addInteraction(m, 1, 2, -1.7);
    samples::addInteraction(m, 2, 2, 0.3);
    samples::addRule(m, RuleSwap, 1, 0, 1.0);
    samples::addRule(m, RuleReversibleFlip, 2, 0, 0.4);
    // The name goes to the rule added last, so this line must directly follow the flip's addRule.
    // settings() finds the rule by this name in "--set Grow=...".
    m.setRuleName(m.getNumRules() - 1, "Grow");
    m.setPixelField(1, 0.6);
    m.setPixelField(2, -1.1);
}

/// The numbers of a CSV row after its sweep.
std::vector<double> rowValues(const std::string& row) {
    // Takes a data row, not the header, since each cell after the first must read as a number. For
    // three types, "13,0.5,0.3,0.2,-1.25,0.4" gives five values: the first getline drops the 13,
    // then come the three type columns, the energy and the unlike column.
    std::vector<double> values;
    std::istringstream in(row);
    std::string cell;
    std::getline(in, cell, ',');
    while (std::getline(in, cell, ',')) {
        values.push_back(*fileReadDBLFromLine(cell));
    }
    return values;
}

// Each system is run for 13 sweeps, and the first and last rows are checked against observables
// that referenceObservables computes from the input and output files. The systems are independent
// of one another, so the unspecified order of the directory listing does no harm.
TEST_F(BatchRunner, EnergyAndUnlikeColumnsAreThoseOfTheSavedLattice) {
    auto handMade = heapModel(buildFieldsAndUnlikePairs);
    writeFileText(dir_ / "hand.quorlith", writeSystemText(*handMade).text);
    std::vector<std::filesystem::path> systems{dir_ / "hand.quorlith"};
    for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
        if (entry.path().extension() == ".quorlith") {
            systems.push_back(entry.path());
        }
    }
    // The hand-made system and at least five examples. Without this check an empty examples folder
    // would leave the loop with almost nothing to test and still pass.
    ASSERT_GE(systems.size(), 6u);
    for (const std::filesystem::path& system : systems) {
        SCOPED_TRACE(system.filename().string());
        // Rows at 0 and after sweep 13, the last: the input's lattice and the output's.
        const BatchRun r =
            run(quoted(system.string()) + " --sweeps 13 --every 20 --out " + path("out.quorlith"));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> rows = splitLines(r.out);
        // The header, sweep 0 and sweep 13. The interval of 20 is longer than the run, so no row
        // falls between the first and the last.
        ASSERT_EQ(rows.size(), 3u) << r.out;
        // Searching backwards from position 0 can match at position 0 alone, so this is a test for
        // a prefix. The comma keeps a row such as "130,..." from passing.
        EXPECT_EQ(rows[2].rfind("13,", 0), 0u);
        // Sweep 0 describes the lattice before anything has changed it, so its row belongs to the
        // input file; the last row belongs to the file written at the end.
        for (const auto& [row, file] :
             {std::pair{rows[1], system}, {rows[2], dir_ / "out.quorlith"}}) {
            auto model = heapModel();
            ASSERT_TRUE(openSystemFile(file, *model).opened);
            const std::vector<double> values = rowValues(row);
            // One column for each pixel type, then energy and unlike: three types give 5 values.
            // An ASSERT, because the lines below index from the end.
            ASSERT_EQ(values.size(), static_cast<size_t>(model->getNumPixelTypes()) + 2);
            const ReferenceObservables expected = referenceObservables(*model);
            // The CSV prints six decimals, so rounding alone can move a value by up to 5e-7:
            // 0.1234564 is printed as 0.123456, which is off by 4e-7.
            EXPECT_NEAR(values[values.size() - 2], expected.energy, 5e-7) << row;
            EXPECT_NEAR(values.back(), expected.unlike, 5e-7) << row;
        }
    }
}

// Puts the system of buildFieldsAndUnlikePairs in place of the fixture's usual input. Tests reach
// that file both as input_ and as path("in.quorlith").
class RestartRunner : public BatchRunner {
protected:
    // The base class goes first, so that the text written here is what input_ holds when the test
    // body starts.
    void SetUp() override {
        BatchRunner::SetUp();
        auto model = heapModel(buildFieldsAndUnlikePairs);
        writeFileText(input_, writeSystemText(*model).text);
    }

    /// A fresh run's settings: a seed, a remade lattice and a value that ten decimals cannot
    /// hold, as a computed setting gives.
    std::string settings() const { return " --seed 77 --remake --set Grow=0.123456789012345"; }
};

// Three runs for each case: "whole" makes 2000 sweeps at once, "first" stops at the split and
// saves a checkpoint, and "second" continues from it to 2000. Final files must match byte for byte
// and the CSV rows must fit together.
TEST_F(RestartRunner, AThousandAndAThousandSweepsAreTwoThousand) {
    const struct {
        std::string name;
        std::filesystem::path system;
        std::string settings;
        long long split;   ///< the checkpoint's sweep
        size_t continued;  ///< the continuation's lines: its header and its rows
    } cases[] = {
        {"fields and unlike pairs", input_, settings(), 1000, 9},  // 1050 to 1950 and 2000
        {"Ising example", kExamples / "ising-ferromagnet-near-critical.quorlith",
         " --seed 3 --set 'Up-Down bond=0.3333333333333'", 1000, 9},
        {"a checkpoint before the first sweep", input_, settings(), 0, 15},  // 150 to 2000
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole run and the first half share this text, so they start from the same lattice,
        // seed and settings. Any difference between them here would make the comparisons below
        // meaningless.
        const std::string in = quoted(c.system.string()) + c.settings;
        const BatchRun whole =
            run(in + " --sweeps 2000 --every 150 --out " + path("whole.quorlith"));
        ASSERT_EQ(whole.status, 0) << whole.err;
        const BatchRun first =
            run(in + " --sweeps " + std::to_string(c.split) + " --every 150 --out " +
                path("half.quorlith") + " --checkpoint " + path("ck.quorlith"));
        ASSERT_EQ(first.status, 0) << first.err;
        // Through a link, as a study's folder may name it: the state is beside the file.
        std::filesystem::remove(dir_ / "link.quorlith");
        // create_symlink throws when the name is taken, and the cases share dir_, which is why the
        // link of the case before is removed first.
        std::filesystem::create_symlink(dir_ / "ck.quorlith", dir_ / "link.quorlith");
        // Neither the seed, the settings nor --every is given again. The rows expected below, at
        // multiples of 150, appear only if the checkpoint has kept the interval too. --sweeps is
        // the total, not the number still to make.
        const BatchRun second = run("--resume " + path("link.quorlith") + " --sweeps 2000 --out " +
                                    path("rest.quorlith"));
        ASSERT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(readFileText(dir_ / "rest.quorlith"), readFileText(dir_ / "whole.quorlith"));
        // The checkpoint taken at the end of a run holds the same system text as its --out file.
        EXPECT_EQ(readFileText(dir_ / "half.quorlith"), readFileText(dir_ / "ck.quorlith"));
        // The continuation's header and its rows after the checkpoint's sweep are the whole
        // run's.
        const std::vector<std::string> all = splitLines(whole.out);
        std::vector<std::string> expected{all[0]};
        for (const std::string& row : all) {
            // The header begins with 's' and has to be ruled out first, since std::stol throws on
            // it. On a row, stol stops at the comma: "1050,0.3" gives 1050. The comparison is
            // strict because the row at the split itself belongs to the first run.
            if (row.front() != 's' && std::stol(row) > c.split) {
                expected.push_back(row);
            }
        }
        const std::vector<std::string> rest = splitLines(second.out);
        EXPECT_EQ(rest, expected);
        // For a split at 1000 the rows are 1050, 1200, 1350, 1500, 1650, 1800, 1950 and 2000,
        // which with the header makes 9 lines. For a split at 0 there are 13 multiples of 150 up
        // to 1950, then 2000 and the header: 15.
        EXPECT_EQ(expected.size(), c.continued);
        // Joined after the continuation's header, the two runs' rows hold each sweep once.
        std::vector<std::string> joined = splitLines(first.out);
        // Both must have a line before the header is skipped with begin() + 1 and the rows are
        // compared.
        ASSERT_FALSE(joined.empty() || rest.empty());
        joined.insert(joined.end(), rest.begin() + 1, rest.end());
        for (size_t k = 2; k < joined.size(); ++k) {
            EXPECT_LT(std::stol(joined[k - 1]), std::stol(joined[k])) << joined[k];
        }
    }
}

TEST_F(RestartRunner, ARunStoppedByASignalSavesItsStateAndContinuesExactly) {
    // About two seconds of sweeps, stopped within the first tenth; rows few enough that they
    // all fit in the pipe, so that the run never waits for the test to read them.
    const std::filesystem::path ising = kExamples / "ising-ferromagnet-near-critical.quorlith";
    // The same settings are written twice in this test: here as separate words for SpawnedBatch,
    // and below inside a command string, where the space in "Up-Down bond" needs quotes. The two
    // must agree, or the interrupted run is not a part of the whole one.
    const std::vector<std::string> settings{"--seed", "77", "--remake", "--set",
                                            "Up-Down bond=0.3333333333333"};
    // The whole run, the interrupted one and the continuation share this count, since the last has
    // to end at the same sweep as the first.
    const std::string sweeps = std::to_string(20000 / kSlowdown);
    const BatchRun whole =
        run(quoted(ising.string()) +
            " --seed 77 --remake --set 'Up-Down bond=0.3333333333333' --sweeps " + sweeps +
            " --every 50 --out " + path("whole.quorlith"));
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::vector<std::string> wholeRows = splitLines(whole.out);
    // Every signal gets a new run in the same folder, compared with the one uninterrupted run made
    // above.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::vector<std::string> arguments{ising.string(),
                                           "--sweeps",
                                           sweeps,
                                           "--every",
                                           "50",
                                           "--out",
                                           (dir_ / "out.quorlith").string(),
                                           "--checkpoint",
                                           (dir_ / "ck.quorlith").string(),
                                           "--checkpoint-every",
                                           "1000",
                                           "--record",
                                           (dir_ / "first.json").string()};
        arguments.insert(arguments.end(), settings.begin(), settings.end());
        SpawnedBatch batch(arguments, dir_ / "stderr");
        std::vector<std::string> rows;
        // Five lines are the header and the rows for sweeps 0, 50, 100 and 150. Waiting for them
        // makes sure that the run is sweeping, and not still starting, when the signal is sent.
        for (int k = 0; k < 5; ++k) {
            const std::optional<std::string> row = batch.readLine(kPatience);
            ASSERT_TRUE(row.has_value());
            rows.push_back(*row);
        }
        // The result is a wait status, so the process has ended by the time the loop below reads
        // the rows left in the pipe. The loop stops when readLine has no further line to give.
        const int status = batch.interrupt(signal);
        while (const std::optional<std::string> row = batch.readLine(kPatience)) {
            rows.push_back(*row);
        }
        // The run must catch the signal and exit by itself; a process killed by the signal would
        // fail here. Its status follows the shell's convention of 128 plus the signal's number:
        // 143 for SIGTERM, 130 for SIGINT, 129 for SIGHUP.
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "out.quorlith")) << "an unfinished run";
        const std::string said = readFileText(dir_ / "stderr");
        EXPECT_EQ(
            said.rfind(
                "quorlith-batch: stopped by signal " + std::to_string(signal) + " after sweep ", 0),
            0u)
            << said;
        const nlohmann::json record = nlohmann::json::parse(readFileText(dir_ / "first.json"));
        EXPECT_EQ(record["status"], "interrupted");
        EXPECT_EQ(record["exit_status"], 128 + signal);
        const long long stoppedAt = record["sweeps_done"];
        // The stop must come before the last sweep, or the test would be looking at a finished
        // run. The value is used again below to check where the continuation starts.
        EXPECT_LT(stoppedAt, 20000 / kSlowdown);
        // A full listing, so that a temporary file left by the interrupted save would show.
        // "stdout" and whole.quorlith come from the uninterrupted run.
        EXPECT_EQ(dir_.entries(),
                  (std::vector<std::string>{"ck.quorlith", "ck.quorlith.state", "first.json",
                                            "in.quorlith", "stderr", "stdout", "whole.quorlith"}))
            << "the checkpoint and the record, nothing else";

        const BatchRun rest =
            run("--resume " + path("ck.quorlith") + " --sweeps " + sweeps + " --out " +
                path("out.quorlith") + " --record " + path("second.json"));
        ASSERT_EQ(rest.status, 0) << rest.err;
        EXPECT_EQ(readFileText(dir_ / "out.quorlith"), readFileText(dir_ / "whole.quorlith"));
        // Rows up to the stop, then the continuation's after its header: the whole run's rows.
        std::vector<std::string> joined = rows;
        const std::vector<std::string> more = splitLines(rest.out);
        joined.insert(joined.end(), more.begin() + 1, more.end());
        // Equality also shows that stopping prints no row of its own. After a stop at sweep 173,
        // say, a row for 173 would appear in the joined rows but not in the whole run's.
        EXPECT_EQ(joined, wholeRows);
        const nlohmann::json second = nlohmann::json::parse(readFileText(dir_ / "second.json"));
        EXPECT_EQ(second["resumed_at_sweep"], stoppedAt);
        EXPECT_EQ(second["seed"], 77);
        EXPECT_EQ(second["remake"], true);
        EXPECT_EQ(second["set"], nlohmann::json::array({"Up-Down bond=0.3333333333333"}));
        // The next signal's run must find no out.quorlith, and the listing above must not show
        // second.json. The checkpoint and its state may stay: they are on the list and the next
        // run replaces them.
        std::filesystem::remove(dir_ / "out.quorlith");
        std::filesystem::remove(dir_ / "first.json");
        std::filesystem::remove(dir_ / "second.json");
    }
}

TEST_F(RestartRunner, TheRecordSaysWhatRanOnWhatAndHowItEnded) {
    const BatchRun r = run(path("in.quorlith") + settings() + " --sweeps 30 --every=10 --out " +
                           path("out.quorlith") + " --record=" + path("run.json"));
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json record = nlohmann::json::parse(readFileText(dir_ / "run.json"));
    EXPECT_EQ(record["program"], "quorlith-batch");
    EXPECT_EQ(record["version"], std::string(kVersion));
    EXPECT_EQ(record["input"]["path"], input_.string());
    // A run leaves its input as it was, so the hash taken afterwards is that of the bytes the run
    // read.
    EXPECT_EQ(record["input"]["sha256"], sha256Hex(readFileText(input_)));
    EXPECT_EQ(record["seed"], 77);
    EXPECT_EQ(record["set"], nlohmann::json::array({"Grow=0.123456789012345"}));
    EXPECT_EQ(record["remake"], true);
    EXPECT_EQ(record["sweeps"], 30);
    EXPECT_EQ(record["every"], 10);
    EXPECT_EQ(record["sweeps_done"], 30);
    EXPECT_EQ(record["status"], "done");
    EXPECT_EQ(record["exit_status"], 0);
    EXPECT_EQ(record["message"], "");
    // The words are the program, the input, --seed, 77, --remake, --set, its value, --sweeps, 30,
    // --every=10, --out, its path and --record=PATH. An option joined to its value by an equals
    // sign counts as one word.
    EXPECT_EQ(record["command_line"].size(), 13u);
    EXPECT_EQ(record["command_line"][0], QUORLITH_BATCH_EXE);
    EXPECT_FALSE(record["host"].get<std::string>().empty());
    EXPECT_GT(record["wall_seconds"].get<double>(), 0.0);
    EXPECT_NEAR(record["sweeps_per_second"].get<double>(),
                30 / record["wall_seconds"].get<double>(), 1e-6);
    // The times have a fixed width and run from year to millisecond, so comparing them as text
    // compares them as times.
    EXPECT_LE(record["start"].get<std::string>(), record["end"].get<std::string>());
    EXPECT_EQ(record["start"].get<std::string>().size(), 24u) << "2027-01-04T21:30:05.123Z";

    // A failure after the arguments are read is recorded too, with its message and status.
    const BatchRun refused = run(path("in.quorlith") + " --set Jump=1 --sweeps 30 --out " +
                                 path("out.quorlith") + " --record " + path("refused.json"));
    ASSERT_EQ(refused.status, 2);
    const nlohmann::json failed = nlohmann::json::parse(readFileText(dir_ / "refused.json"));
    EXPECT_EQ(failed["status"], "failed");
    EXPECT_EQ(failed["exit_status"], 2);
    // The record holds the bare message; standard error adds the program's name before it and a
    // newline after it.
    EXPECT_EQ("quorlith-batch: " + failed["message"].get<std::string>() + "\n", refused.err);
}

TEST_F(RestartRunner, RefusesWhatCannotContinueExactly) {
    // Leaves two files of the same lattice after 40 sweeps: ck.quorlith with its state file, and
    // o.quorlith without one. The cases below use the second to ask for a continuation that has no
    // state.
    ASSERT_EQ(run(path("in.quorlith") + " --sweeps 40 --out " + path("o.quorlith") +
                  " --checkpoint " + path("ck.quorlith"))
                  .status,
              0);
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir_ / "folder");
    // A relative target is resolved from the link's own folder, so to-ck leads to the checkpoint
    // beside it.
    std::filesystem::create_symlink("ck.quorlith", dir_ / "to-ck");
    const std::string resume = "--resume " + path("ck.quorlith") + " --out " + path("r.quorlith");
    const std::string state = (dir_ / "ck.quorlith.state").string();
    // Status 2 goes with arguments that contradict each other or the checkpoint, and status 1 with
    // files that cannot be written or resumed. The --sweeps 39 case falls just below the 40 sweeps
    // already made.
    const struct {
        std::string arguments;
        int status;
        std::string message;
    } cases[] = {
        {resume + " --sweeps 90 --seed 4", 2,
         "--seed cannot be given with --resume: a continued run keeps its checkpoint's seed (see "
         "--help)"},
        {resume + " --sweeps 90 --set Grow=1", 2,
         "--set cannot be given with --resume: a continued run keeps its checkpoint's settings "
         "(see --help)"},
        {resume + " --sweeps 90 --remake", 2,
         "--remake cannot be given with --resume: a continued run keeps its checkpoint's lattice "
         "(see --help)"},
        {resume + " --sweeps 90 " + path("in.quorlith"), 2,
         "--resume FILE takes the place of the input file '" + input_.string() + "' (see --help)"},
        {resume + " --sweeps 39", 2,
         "--sweeps 39 is fewer than the 40 sweeps the checkpoint has made (--sweeps counts all)"},
        {path("in.quorlith") + " --sweeps 5 --out " + path("r.quorlith") + " --checkpoint-every 2",
         2, "--checkpoint-every needs --checkpoint FILE (see --help)"},
        {path("in.quorlith") + " --sweeps 5 --out " + path("r.quorlith") + " --checkpoint " +
             path("in.quorlith"),
         2, "--checkpoint names the input file (see --help)"},
        {path("in.quorlith") + " --sweeps 5 --out " + path("r.quorlith") + " --checkpoint " +
             path("fifo"),
         1,
         "cannot write " + (dir_ / "fifo").string() + ": " + (dir_ / "fifo").string() +
             " is not a regular file"},
        {path("in.quorlith") + " --sweeps 5 --out " + path("r.quorlith") + " --record " +
             path("folder"),
         1, "cannot write " + (dir_ / "folder").string() + ": it is a folder"},
        {"--resume " + path("o.quorlith") + " --sweeps 50 --out " + path("r.quorlith"), 1,
         "cannot resume: " + (dir_ / "o.quorlith.state").string() +
             ": missing, unreadable or larger than any state"},
        // Neither file of the checkpoint resumed may be replaced but by its own new version.
        {path("ck.quorlith.state") + " --sweeps 5 --out " + path("r.quorlith") + " --checkpoint " +
             path("ck.quorlith"),
         2, "--checkpoint's state names the input file (see --help)"},
        {"--resume " + path("ck.quorlith") + " --sweeps 90 --out " + path("ck.quorlith.state"), 2,
         "--out names the input's state file (see --help)"},
        {resume + " --sweeps 90 --png " + path("ck.quorlith.state"), 2,
         "--png names the input's state file (see --help)"},
        {"--resume " + path("to-ck") + " --out " + path("r.quorlith") + " --sweeps 90 --record " +
             path("ck.quorlith.state"),
         2, "--record names the input's state file (see --help)"},
        {resume + " --sweeps 90 --checkpoint " + path("ck.quorlith.state"), 2,
         "--checkpoint names the input's state file (see --help)"},
        {"--resume " + path("ck.quorlith.state") + " --out " + path("r.quorlith") +
             " --sweeps 90 --checkpoint " + path("ck.quorlith"),
         2, "--checkpoint's state names the input file (see --help)"},
    };
    for (const auto& c : cases) {
        const BatchRun r = run(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments;
        EXPECT_EQ(r.err, "quorlith-batch: " + c.message + "\n") << c.arguments;
        // No case may create r.quorlith, so the cases need no cleaning up between them, and a
        // failure here can also show in the cases after it.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "r.quorlith")) << c.arguments;
    }
    // Several cases named the state file as an output. Its first line is still the checkpoint's
    // own, so none of them wrote a system, picture or record over it.
    EXPECT_EQ(readFileText(dir_ / "ck.quorlith.state").rfind("quorlith-checkpoint 1\n", 0), 0u);

    // A continuation may replace the checkpoint it continues, through a link too.
    const BatchRun again = run("--resume " + path("to-ck") + " --sweeps 45 --out " +
                               path("p.quorlith") + " --checkpoint " + path("ck.quorlith"));
    ASSERT_EQ(again.status, 0) << again.err;
    // The newlines on both sides make this match a whole line, so "sweeps 450" would not pass for
    // 45.
    EXPECT_NE(readFileText(dir_ / "ck.quorlith.state").find("\nsweeps 45\n"), std::string::npos);

    // A state kept beside another system file than its own: one site changed.
    auto changed = heapModel();
    ASSERT_TRUE(openSystemFile(dir_ / "ck.quorlith", *changed).opened);
    // Adding 1 modulo 3 always gives a different value that is still a valid type: 0 becomes 1, 1
    // becomes 2 and 2 becomes 0. The state file is left alone, so the hash in it no longer fits
    // the system file.
    changed->setSiteValue(0, 0, (changed->getSiteValue(0, 0) + 1) % 3);
    writeFileText(dir_ / "ck.quorlith", writeSystemText(*changed).text);
    const BatchRun r = run(resume + " --sweeps 90 --record " + path("run.json"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorlith-batch: cannot resume: " + state +
                         ": it belongs to another system file than " +
                         (dir_ / "ck.quorlith").string() + " (the SHA-256 differs)\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "r.quorlith"));
    // A refusal to resume is recorded as well, with the same status as the process.
    EXPECT_EQ(nlohmann::json::parse(readFileText(dir_ / "run.json"))["exit_status"], 1);
}

TEST_F(RestartRunner, RemakeRefillsTheLatticeAsTheWindowsRemakeDoesAfterTheSeed) {
    // With no sweeps the output is the lattice as it stands after opening and any remake. The
    // lambda checks with EXPECT because ASSERT returns without a value, which a function returning
    // a string cannot do.
    const auto lattice = [this](const std::string& arguments) {
        const BatchRun r =
            run(path("in.quorlith") + " --sweeps 0 --out " + path("o.quorlith") + " " + arguments);
        EXPECT_EQ(r.status, 0) << r.err;
        return readFileText(dir_ / "o.quorlith");
    };
    const std::string input = readFileText(input_);
    EXPECT_EQ(lattice(""), input);
    EXPECT_EQ(lattice("--seed 5"), input) << "a seed alone keeps the file's lattice";
    const std::string five = lattice("--remake --seed 5");
    EXPECT_NE(five, input);
    EXPECT_NE(five, lattice("--remake --seed 6"));
    // The order of the two options makes no difference: the seed is in force before the lattice is
    // filled either way.
    EXPECT_EQ(five, lattice("--seed 5 --remake"));

    // In process: seed, open, then the window's Remake (a new random lattice of the same size).
    const Ran0 saved = fRan0Source();
    // The order of seed, open and remake matters: a random number drawn at another point would
    // shift the sequence that fills the lattice, and the text would differ from the batch run's.
    fRan0Reseed(5);
    auto model = heapModel();
    ASSERT_TRUE(openSystemFile(input_, *model).opened);
    model->initializeLatticeModel(-1, model->getIMax(), model->getJMax());
    // fRan0Source() is shared by the whole process, so it is put back for whatever uses it next.
    fRan0Source() = saved;
    EXPECT_EQ(writeSystemText(*model).text, five);
}

TEST_F(BatchRunner, TakesValuesAfterAnEqualsSignAndAnswersHelpAndVersion) {
    // The same run twice, with the input file before the options and then after them.
    const BatchRun spaced =
        run(path("in.quorlith") + " --sweeps 9 --every 3 --seed 4 --out " + path("a.quorlith"));
    const BatchRun joined = run("--sweeps=9 --every=3 --seed=4 --out=" + path("b.quorlith") + " " +
                                path("in.quorlith"));
    ASSERT_EQ(spaced.status, 0) << spaced.err;
    ASSERT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(joined.out, spaced.out);
    EXPECT_EQ(readFileText(dir_ / "b.quorlith"), readFileText(dir_ / "a.quorlith"));

    const BatchRun help = run("-h");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, run("--help").out);
    EXPECT_NE(help.out.find("  --resume FILE\n"), std::string::npos) << help.out;
    const BatchRun version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quorlith-batch " + std::string(kVersion) + "\n");
    EXPECT_EQ(version.err, "");

    // Each fault ends the run with status 2 and a pointer to --help. "--checkpoint" stands last on
    // the command line, so there is no word left to serve as its value.
    const struct {
        std::string arguments, message;
    } cases[] = {
        {"--quiet=yes", "--quiet takes no value"},
        {"-x", "unknown option '-x'"},
        {"--out=", "--out needs a path, not ''"},
        {"--checkpoint", "--checkpoint needs a value"},
    };
    for (const auto& c : cases) {
        const BatchRun r = run(path("in.quorlith") + " --sweeps 1 " + c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_EQ(r.err, "quorlith-batch: " + c.message + " (see --help)\n") << c.arguments;
    }
}

}  // namespace
}  // namespace quorlith::testing
