// The quorlith-batch executable, run for real on files in a scratch folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/f_ran0.h"
#include "files/LineReaders.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "tests/batch/batch_fixture.h"
#include "tests/batch/spawned_batch.h"
#include "tests/support/file_test_support.h"
#include "tests/support/heap_model.h"
#include "tests/support/sample_systems.h"
#include "tests/support/wait_until.h"

namespace quorlith::testing {
namespace {

// The child is read line by line while it is still sweeping, then killed by a signal, once with
// SIGTERM and once with SIGINT. The 1000000000 sweeps keep it from finishing first, so the rows
// arrive from a live run and the signal lands in the middle of it. The folder is listed before and
// after the signal, which shows that neither the run nor its end adds a file.
TEST_F(BatchRunner, PrintsEachCsvLineAtOnceAndAnInterruptLeavesNothingBehind) {
    // About 0.2 s of sweeps between two lines here; held in a buffer, the first lines would come
    // out only after a minute or more.
    const std::filesystem::path ising =
        std::filesystem::path(QUORLITH_EXAMPLES_DIR) / "ising-ferromagnet-near-critical.quorlith";
    // Written once, before the loop: the second signal's round also relies on the first having
    // left this text alone.
    writeFileText(dir_ / "out.quorlith", "old contents\n");
    for (const int signal : {SIGTERM, SIGINT}) {
        SpawnedBatch batch({ising.string(), "--sweeps", "1000000000", "--every", "300", "--out",
                            (dir_ / "out.quorlith").string()},
                           dir_ / "stderr");
        EXPECT_EQ(batch.readLine(kPatience),
                  std::optional<std::string>("sweep,Up,Down,energy,unlike"));
        // rfind with position 0 can match only at the start, so it is a prefix test. A line that
        // does not come in time becomes "", which yields npos and fails the check without
        // dereferencing an empty optional.
        EXPECT_EQ(batch.readLine(kPatience).value_or("").rfind("0,", 0), 0u)
            << "the row before the first sweep";
        const std::optional<std::string> row = batch.readLine(kPatience);
        ASSERT_TRUE(row.has_value()) << "no row while the run goes on";
        EXPECT_EQ(row->rfind("300,", 0), 0u) << *row;
        // Fatal, because the checks below say something about an interrupted run only if the child
        // has not ended by itself.
        ASSERT_TRUE(batch.running());
        EXPECT_EQ(dir_.entries(),
                  (std::vector<std::string>{"in.quorlith", "out.quorlith", "stderr"}))
            << "no temporary file before the result is written";
        const int status = batch.interrupt(signal);
        // The process has to die of the signal itself. An ordinary exit, even with a nonzero code,
        // makes WIFSIGNALED false, and a calling shell could not tell that the run was
        // interrupted.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(dir_.entries(),
                  (std::vector<std::string>{"in.quorlith", "out.quorlith", "stderr"}))
            << "signal " << signal;
        EXPECT_EQ(readFileText(dir_ / "out.quorlith"), "old contents\n");
    }
}

TEST_F(BatchRunner, WritesToAFifoWithoutReplacingIt) {
    // The same run into a regular file gives the reference for both the CSV and the system. The
    // comparison works because equal arguments give equal results in a fresh process.
    const BatchRun expected =
        run(path("in.quorlith") + " --sweeps 3 --every 3 --out " + path("file.quorlith"));
    ASSERT_EQ(expected.status, 0) << expected.err;
    const std::string system = readFileText(dir_ / "file.quorlith");

    // A FIFO: its reader gets the system; the FIFO stays.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for reading blocks until a writer opens it, and the other way round, so the
    // reader needs its own thread, started before the run. No fatal assertion may stand between
    // here and the join: it would return from the test and destroy a joinable thread, which ends
    // the whole test program.
    std::thread reader([&] { received = readFileText(dir_ / "fifo"); });
    const BatchRun toFifo =
        run(path("in.quorlith") + " --sweeps 3 --every 3 --out " + path("fifo"));
    // A run that never opened the FIFO would leave the reader waiting: this open ends its wait.
    const int release = ::open((dir_ / "fifo").c_str(), O_WRONLY | O_NONBLOCK);
    // With O_NONBLOCK the open does not wait. If the reader is still blocked, it succeeds, and
    // closing at once gives the reader an end of file. If the reader has already finished, it
    // fails with ENXIO and there is nothing to close.
    if (release >= 0) {
        ::close(release);
    }
    reader.join();
    EXPECT_EQ(toFifo.status, 0) << toFifo.err;
    EXPECT_EQ(toFifo.out, expected.out);
    // Safe to read only after the join, since the reader's thread assigns the string.
    EXPECT_EQ(received, system);
    struct stat info {};
    ASSERT_EQ(::lstat((dir_ / "fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(BatchRunner, WritesToADeviceWithoutReplacingIt) {
    // A private node of the null device, which must stay one: a regression could replace only it.
    const std::filesystem::path device = dir_ / "null";
    // Creating a device node needs privileges, so without them the test is skipped, not failed.
    if (!makeNullDeviceNode(device)) {
        GTEST_SKIP() << "no device node can be made here (only root may); the machine's own "
                        "devices are never handed to the runner";
    }
    const BatchRun expected =
        run(path("in.quorlith") + " --sweeps 3 --every 3 --out " + path("file.quorlith"));
    ASSERT_EQ(expected.status, 0) << expected.err;
    const BatchRun toDevice =
        run(path("in.quorlith") + " --sweeps 3 --every 3 --out " + path("null"));
    EXPECT_EQ(toDevice.status, 0) << toDevice.err;
    EXPECT_EQ(toDevice.out, expected.out) << "the CSV is all that is kept";
    struct stat info {};
    // lstat looks at the entry itself and does not follow a link, so a link put in the node's
    // place would not pass for the device.
    ASSERT_EQ(::lstat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << device;
    // st_rdev is the device the node stands for; on Linux, character device 1, 3 is the null
    // device. Together with the type check this rules out a different device under the same name.
    EXPECT_EQ(info.st_rdev, makedev(1, 3));
}

TEST_F(BatchRunner, ReplacesTheFileALinkNamesAndKeepsTheLink) {
    std::filesystem::create_directory(dir_ / "real");
    writeFileText(dir_ / "real" / "kept.quorlith", "old contents\n");
    // A relative target is resolved from the folder that holds the link, so writing to
    // link-to-link passes through link and ends at real/kept.quorlith. The dangling link names a
    // file that does not exist yet, which the run has to create in real.
    std::filesystem::create_symlink("real/kept.quorlith", dir_ / "link");
    std::filesystem::create_symlink("link", dir_ / "link-to-link");
    std::filesystem::create_symlink("real/new.quorlith", dir_ / "dangling");
    for (const char* name : {"link-to-link", "dangling"}) {
        const BatchRun r = run(path("in.quorlith") + " --sweeps 2 --out " + path(name));
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link-to-link"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "dangling"));
    const std::string written = readFileText(dir_ / "real" / "kept.quorlith");
    EXPECT_NE(written, "old contents\n");
    // Both runs have the same input and sweeps, so the file reached through two links and the
    // newly created one must be identical.
    EXPECT_EQ(readFileText(dir_ / "real" / "new.quorlith"), written);
    auto model = heapModel();
    EXPECT_TRUE(readSystemText(written, *model).opened);
    // The names stdout and stderr come from running the program. Anything else beyond the links,
    // the input and real would be a leftover beside the links.
    EXPECT_EQ(dir_.entries(),
              (std::vector<std::string>{"dangling", "in.quorlith", "link", "link-to-link", "real",
                                        "stderr", "stdout"}));
}

TEST_F(BatchRunner, RefusesAnOutputItCannotWriteBeforeTheFirstSweep) {
    std::filesystem::create_directory(dir_ / "folder");
    std::filesystem::create_symlink("folder", dir_ / "to-folder");
    // The fault names what blocks the write: the folder itself, also when reached through a link,
    // or, for a missing path, the parent in which a file would have to be created.
    const struct {
        const char* out;
        std::string fault;
    } cases[] = {
        {"folder", "it is a folder"},
        {"to-folder", "it is a folder"},
        {"no/such/folder.quorlith",
         "cannot create a file in " + (dir_ / "no/such").string() + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        // A header would show that sweeps had begun.
        const BatchRun r =
            run(path("in.quorlith") + " --sweeps 100000 --every 1 --out " + path(c.out));
        EXPECT_EQ(r.status, 1) << c.out;
        // The message gives the path as it was passed, so the second case names the link to-folder
        // and not the folder behind it.
        EXPECT_EQ(r.err, "quorlith-batch: cannot write " + (dir_ / c.out).string() + ": " +
                             c.fault + "\n");
        EXPECT_EQ(r.out, "") << c.out;
    }
    // A folder given as output must not be taken as a place to put a file in.
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "folder"));
}

TEST_F(BatchRunner, WarnsAboutIgnoredTextInTheInput) {
    // The extra line follows the last rule, so the system before it is still complete: the run
    // goes ahead with status 0 and the ignored text is only reported.
    writeFileText(dir_ / "noted.quorlith", readFileText(input_) + "saved after the spring run\n");
    const BatchRun r = run(path("noted.quorlith") + " --sweeps 1 --out " + path("o.quorlith"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "quorlith-batch: warning: system file opened, ignoring 1 line after the last rule\n");
}

TEST_F(BatchRunner, IsDeterministicAndMatchesOpeningAndSweepingInProcess) {
    const BatchRun first =
        run(path("in.quorlith") + " --sweeps 30 --every 10 --out " + path("a.quorlith"));
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    // The same arguments in another order, with the input file in the middle, so the order must
    // not matter either.
    const BatchRun second =
        run("--out " + path("b.quorlith") + " --every 10 " + path("in.quorlith") + " --sweeps 30");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
    const std::string resultText = readFileText(dir_ / "a.quorlith");
    EXPECT_EQ(readFileText(dir_ / "b.quorlith"), resultText);
    // Without this, the comparisons would also hold for a program that copied its input and did no
    // sweeps.
    EXPECT_NE(resultText, readFileText(input_)) << "30 sweeps of a facilitated system change it";

    // A fresh process starts the random source fresh: replay that here.
    const Ran0 saved = fRan0Source();
    fRan0Source() = Ran0{};
    auto model = heapModel();
    ASSERT_TRUE(openSystemFile(input_, *model).opened);
    for (int sweep = 0; sweep < 30; ++sweep) {
        model->sweepOnce();
    }
    fRan0Source() = saved;
    // Compared as text, so the program and the engine in this process must agree on every
    // character of the written system after the same 30 sweeps.
    EXPECT_EQ(writeSystemText(*model).text, resultText);
}

TEST_F(BatchRunner, PrintsTheFractionOfEachTypeAfterEveryKthSweep) {
    const BatchRun r =
        run(path("in.quorlith") + " --sweeps 7 --every 3 --out " + path("out.quorlith"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = splitLines(r.out);
    auto result = heapModel();
    ASSERT_TRUE(openSystemFile(dir_ / "out.quorlith", *result).opened);
    const int n = result->getNumPixelTypes();
    // The names are joined here without quotes, which holds only while the sample's names contain
    // no comma or quote; quoting has its own test.
    std::string header = "sweep";
    for (int t = 0; t < n; ++t) {
        header += ',';
        header += result->getPixelName(t);
    }
    header += ",energy,unlike";
    // Before the first sweep, after every third, and after the last.
    ASSERT_EQ(rows.size(), 5u) << r.out;
    // With 7 sweeps and a row every 3, the rows are for sweeps 0, 3, 6 and 7: the last is printed
    // although 7 is not a multiple of 3. The header makes five lines.
    EXPECT_EQ(rows[0], header);
    EXPECT_EQ(rows[1].substr(0, 2), "0,");
    EXPECT_EQ(rows[2].substr(0, 2), "3,");
    EXPECT_EQ(rows[3].substr(0, 2), "6,");
    EXPECT_EQ(rows[4].substr(0, 2), "7,");

    // Rerun with 6 sweeps and check the row of sweep 6 against the lattice written then.
    const BatchRun six =
        run(path("in.quorlith") + " --sweeps 6 --every 6 --out " + path("six.quorlith"));
    ASSERT_EQ(six.status, 0);
    // This run prints the header, sweep 0 and sweep 6, so index 2 is sweep 6. It must equal the
    // row of the longer run, which ties that row to the lattice counted below.
    EXPECT_EQ(splitLines(six.out).at(2), rows[3]);
    auto atSix = heapModel();
    ASSERT_TRUE(openSystemFile(dir_ / "six.quorlith", *atSix).opened);
    std::vector<int> counts(n);
    for (int i = 0; i < atSix->getIMax(); ++i) {
        for (int j = 0; j < atSix->getJMax(); ++j) {
            ++counts[atSix->getSiteValue(i, j)];
        }
    }
    std::istringstream row(rows[3]);
    std::string cell;
    // Drops the sweep number, so that the next n cells are the fractions in type order. Energy and
    // unlike stay unread at the end of the row.
    std::getline(row, cell, ',');
    double total = 0.0;
    for (int t = 0; t < n; ++t) {
        ASSERT_TRUE(std::getline(row, cell, ','));
        const double fraction = *fileReadDBLFromLine(cell);
        // The lattice has 144 sites. The tolerance is half a unit in the sixth decimal: one site
        // is 1/144 = 0.00694444..., and 0.006944 is off by about 4.4e-7, which still passes.
        EXPECT_NEAR(fraction, counts[t] / 144.0, 5e-7) << "type " << t;
        total += fraction;
    }
    // Wider than the tolerance of one cell because the rounding errors add up: at 5e-7 each, up to
    // 20 types stay within 1e-5.
    EXPECT_NEAR(total, 1.0, 1e-5);
}

TEST_F(BatchRunner, ZeroSweepsRewritesTheFileAsItWas) {
    const BatchRun r = run(path("in.quorlith") + " --sweeps 0 --out " + path("out.quorlith"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << "no CSV without --every";
    // Equality to the character also needs an input that is already in the form the writer
    // produces.
    EXPECT_EQ(readFileText(dir_ / "out.quorlith"), readFileText(input_));
}

// Covers the three cases of CSV quoting: a plain name stays bare, a comma puts the name in quotes,
// and a quote inside a name is doubled as well, so say "hi" becomes "say ""hi""".
TEST_F(BatchRunner, QuotesNamesInTheCsvHeader) {
    auto model = heapModel();
    model->initializeLatticeModel(3, 4, 4);
    model->setPixelName(0, "plain");
    model->setPixelName(1, "a,b");
    model->setPixelName(2, "say \"hi\"");
    writeFileText(dir_ / "named.quorlith", writeSystemText(*model).text);
    const BatchRun r =
        run(path("named.quorlith") + " --sweeps 1 --every 1 --out " + path("o.quorlith"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(splitLines(r.out).at(0), "sweep,plain,\"a,b\",\"say \"\"hi\"\"\",energy,unlike");
}

TEST_F(BatchRunner, RefusesBadArgumentsWithOneMessage) {
    writeFileText(dir_ / "bad.quorlith", "2\n2\n3\n0\n7\n");
    // Status 2 stands for a fault in the arguments, with a pointer to --help; status 1 for an
    // input file that cannot be opened, with the reason.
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
        {path("in.quorlith") + " --sweeps 5 --sweeps 6 --out " + path("o.quorlith"), 2,
         "--sweeps given more than once (see --help)"},
        {path("in.quorlith") + " --sweeps 5 --out " + path("o.quorlith") + " --out " +
             path("p.quorlith"),
         2, "--out given more than once (see --help)"},
        {path("in.quorlith") + " --every 1 --sweeps 5 --every 1 --out " + path("o.quorlith"), 2,
         "--every given more than once (see --help)"},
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
        // The whole of stderr is compared, so a second message or a missing line end fails too.
        EXPECT_EQ(r.err, "quorlith-batch: " + c.message + "\n") << c.arguments;
        EXPECT_EQ(r.out, "") << c.arguments;
    }
    // One check after the loop is enough: the cases share the folder, so a file created by any of
    // them would still be there.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "o.quorlith"));
}

// Help counts as success: it goes to stdout with status 0, although the input, --sweeps and --out
// are missing, which is otherwise refused with status 2. Only the start of the text is fixed, so
// the rest can be reworded freely.
TEST_F(BatchRunner, HelpPrintsUsage) {
    const BatchRun r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: quorlith-batch IN.quorlith --sweeps N --out OUT.quorlith", 0),
              0u);
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace quorlith::testing
