// The quorlith-batch executable, run for real on files in a scratch folder.

#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/f_ran0.h"
#include "file_test_support.h"
#include "files/LineReaders.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "sample_systems.h"

namespace quorlith::testing {
namespace {

// The tests start the batch executable through the shell on files in a temporary folder and judge
// it from outside, by its exit status, its two output streams and the files it writes. Before each
// test the fixture writes one facilitated system as input; the run helper sends both streams to
// files in that folder and reads them back into one result. Where a result needs a second opinion,
// the test opens the written system in process and sweeps it or counts its sites there.
struct BatchRun {
    int status = -1;
    std::string out, err;
};

class BatchRunner : public ::testing::Test {
protected:
    // The 12 gives a lattice of 12 by 12, and the fraction test divides its counts by the
    // resulting 144 sites, so the two numbers must change together.
    void SetUp() override {
        auto model = std::make_unique<LatticeModel>();
        samples::buildFacilitated(*model, 12);
        input_ = dir_ / "in.quorlith";
        writeFileText(input_, writeSystemText(*model).text);
    }

    // The arguments go into the command as they stand, so callers wrap file names with path().
    // Each run overwrites the stdout and stderr files, which is why both are read back before
    // returning.
    BatchRun run(const std::string& arguments) {
        const std::string command = std::string("'") + QUORLITH_BATCH_EXE + "' " + arguments +
                                    " >'" + (dir_ / "stdout").string() + "' 2>'" +
                                    (dir_ / "stderr").string() + "'";
        const int raw = std::system(command.c_str());
        BatchRun r;
        // std::system returns a wait status, not the exit code, so the code must be extracted. A
        // shell that did not exit normally gives -1, which matches no status expected here.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readFileText(dir_ / "stdout");
        r.err = readFileText(dir_ / "stderr");
        return r;
    }

    /// The path of `name` in the scratch folder, quoted for the shell.
    std::string path(const std::string& name) {
        // Single quotes keep the shell from splitting or expanding the path; the path itself must
        // hold no single quote.
        std::string quoted(1, '\'');
        quoted += (dir_ / name).string();
        return quoted + '\'';
    }

    TempDir dir_;
    std::filesystem::path input_;
};

// The two runs get the same options in a different order and must agree byte for byte, in the CSV
// and in the result file. The same 30 sweeps in this process must then give that file too.
TEST_F(BatchRunner, IsDeterministicAndMatchesOpeningAndSweepingInProcess) {
    const BatchRun first =
        run(path("in.quorlith") + " --sweeps 30 --every 10 --out " + path("a.quorlith"));
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    const BatchRun second =
        run("--out " + path("b.quorlith") + " --every 10 " + path("in.quorlith") + " --sweeps 30");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
    const std::string resultText = readFileText(dir_ / "a.quorlith");
    EXPECT_EQ(readFileText(dir_ / "b.quorlith"), resultText);
    EXPECT_NE(resultText, readFileText(input_)) << "30 sweeps of a facilitated system change it";

    // A fresh process starts the random source fresh: replay that here.
    const Ran0 saved = fRan0Source();
    // The reset comes before the model is made and the file opened, so that a random number drawn
    // in either step would count here as it does in a new process. The saved state goes back after
    // the sweeps, for the tests that follow.
    fRan0Source() = Ran0{};
    auto model = std::make_unique<LatticeModel>();
    ASSERT_TRUE(openSystemFile(input_, *model).opened);
    for (int sweep = 0; sweep < 30; ++sweep) {
        model->sweepOnce();
    }
    fRan0Source() = saved;
    EXPECT_EQ(writeSystemText(*model).text, resultText);
}

TEST_F(BatchRunner, PrintsTheFractionOfEachTypeAfterEveryKthSweep) {
    const BatchRun r =
        run(path("in.quorlith") + " --sweeps 7 --every 3 --out " + path("out.quorlith"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = splitLines(r.out);
    auto result = std::make_unique<LatticeModel>();
    ASSERT_TRUE(openSystemFile(dir_ / "out.quorlith", *result).opened);
    const int n = result->getNumPixelTypes();
    std::string header = "sweep";
    for (int t = 0; t < n; ++t) {
        header += ',';
        header += result->getPixelName(t);
    }
    // The header and the rows for sweeps 3 and 6: the last sweep, 7, is no multiple of 3 and gets
    // none. This is an ASSERT because the lines below index the rows.
    ASSERT_EQ(rows.size(), 3u) << r.out;
    EXPECT_EQ(rows[0], header);
    EXPECT_EQ(rows[1].substr(0, 2), "3,");
    EXPECT_EQ(rows[2].substr(0, 2), "6,");

    // The last row is sweep 6; one more sweep gives the output file. Rerun with 6 sweeps and
    // check the row against the lattice written then.
    const BatchRun six =
        run(path("in.quorlith") + " --sweeps 6 --every 6 --out " + path("six.quorlith"));
    ASSERT_EQ(six.status, 0);
    // Comparing the two runs is fair because each process starts with the same random source, so
    // sweep 6 is the same lattice in both.
    EXPECT_EQ(splitLines(six.out).at(1), rows[2]);
    auto atSix = std::make_unique<LatticeModel>();
    ASSERT_TRUE(openSystemFile(dir_ / "six.quorlith", *atSix).opened);
    std::vector<int> counts(n);
    for (int i = 0; i < atSix->getIMax(); ++i) {
        for (int j = 0; j < atSix->getJMax(); ++j) {
            ++counts[atSix->getSiteValue(i, j)];
        }
    }
    std::istringstream row(rows[2]);
    std::string cell;
    // Drops the sweep number, so that the loop starts at the cell of type 0.
    std::getline(row, cell, ',');
    double total = 0.0;
    for (int t = 0; t < n; ++t) {
        ASSERT_TRUE(std::getline(row, cell, ','));
        const double fraction = *fileReadDBLFromLine(cell);
        // The tolerance is half a unit of the sixth decimal: 1/144 = 0.0069444... written as
        // 0.006944 is off by about 4.4e-7 and passes.
        EXPECT_NEAR(fraction, counts[t] / 144.0, 5e-7) << "type " << t;
        total += fraction;
    }
    // The rounding errors of the cells add up, hence a wider tolerance than for one cell.
    EXPECT_NEAR(total, 1.0, 1e-5);
}

// Equality can be asked for because the input itself came from writeSystemText, so opening and
// writing it again must lose nothing.
TEST_F(BatchRunner, ZeroSweepsRewritesTheFileAsItWas) {
    const BatchRun r = run(path("in.quorlith") + " --sweeps 0 --out " + path("out.quorlith"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << "no CSV without --every";
    EXPECT_EQ(readFileText(dir_ / "out.quorlith"), readFileText(input_));
}

// A name with a comma or a quote is put in quotes and its inner quotes are doubled; a plain name
// stays bare.
TEST_F(BatchRunner, QuotesNamesInTheCsvHeader) {
    auto model = std::make_unique<LatticeModel>();
    model->initializeLatticeModel(3, 4, 4);
    model->setPixelName(0, "plain");
    model->setPixelName(1, "a,b");
    model->setPixelName(2, "say \"hi\"");
    writeFileText(dir_ / "named.quorlith", writeSystemText(*model).text);
    const BatchRun r =
        run(path("named.quorlith") + " --sweeps 1 --every 1 --out " + path("o.quorlith"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(splitLines(r.out).at(0), "sweep,plain,\"a,b\",\"say \"\"hi\"\"\"");
}

TEST_F(BatchRunner, RefusesBadArgumentsWithOneMessage) {
    writeFileText(dir_ / "bad.quorlith", "2\n2\n3\n0\n7\n");
    // Status 2 goes with a fault in the command line, 1 with an input file that cannot be opened.
    // The messages leave out the program's name and the line end, which the loop adds.
    const struct {
        std::string arguments;
        int status;
        std::string message;
    } cases[] = {
        {"--sweeps 5 --out " + path("o.quorlith"), 2, "no input file (see --help)"},
        {path("in.quorlith") + " --out " + path("o.quorlith"), 2,
         "--sweeps N is missing (see --help)"},
        {path("in.quorlith") + " --sweeps 5", 2, "--out PATH is missing (see --help)"},
        {path("in.quorlith") + " --sweeps -1 --out " + path("o.quorlith"), 2,
         "--sweeps needs a whole number 0 or more, not '-1' (see --help)"},
        {path("in.quorlith") + " --sweeps 5x --out " + path("o.quorlith"), 2,
         "--sweeps needs a whole number 0 or more, not '5x' (see --help)"},
        {path("in.quorlith") + " --sweeps 5 --every 0 --out " + path("o.quorlith"), 2,
         "--every needs a whole number 1 or more, not '0' (see --help)"},
        {path("in.quorlith") + " --sweeps 5 --fast --out " + path("o.quorlith"), 2,
         "unknown option '--fast' (see --help)"},
        {path("in.quorlith") + " --sweeps", 2, "--sweeps needs a value (see --help)"},
        {path("bad.quorlith") + " --sweeps 5 --out " + path("o.quorlith"), 1,
         "cannot open " + (dir_ / "bad.quorlith").string() +
             ": line 5: site (0, 1): 7 is outside 0..2"},
        {path("none.quorlith") + " --sweeps 5 --out " + path("o.quorlith"), 1,
         "cannot open " + (dir_ / "none.quorlith").string() +
             ": missing, unreadable or not a regular file"},
    };
    for (const auto& c : cases) {
        const BatchRun r = run(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments;
        EXPECT_EQ(r.err, "quorlith-batch: " + c.message + "\n") << c.arguments;
        EXPECT_EQ(r.out, "") << c.arguments;
    }
    // Checked after the whole loop: no refused run may leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "o.quorlith"));
}

TEST_F(BatchRunner, ReportsAnUnwritableOutput) {
    const BatchRun r =
        run(path("in.quorlith") + " --sweeps 1 --out " + path("no/such/folder.quorlith"));
    EXPECT_EQ(r.status, 1);
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text; what follows is left open.
    EXPECT_EQ(
        r.err.rfind("quorlith-batch: cannot write " + (dir_ / "no/such/folder.quorlith").string() +
                        ": cannot create a file in ",
                    0),
        0u)
        << r.err;
}

TEST_F(BatchRunner, HelpPrintsUsage) {
    const BatchRun r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: quorlith-batch IN.quorlith --sweeps N --out OUT.quorlith", 0),
              0u);
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace quorlith::testing
