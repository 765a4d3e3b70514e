// quorlith-batch: opens a system file, checks that the output can be written, runs sweeps at full
// speed on this thread, optionally prints the fraction of each pixel type as CSV (each line as
// soon as it is known), and writes the resulting system file.

#include <cstdio>
#include <iostream>
#include <memory>

#include "BatchOptions.h"
#include "OutputTarget.h"
#include "SiteCensus.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "model/LatticeModel.h"
#include "model/Log.h"

namespace {

constexpr int kBadArguments = 2;
constexpr int kFileFailed = 1;

int complain(const std::string& message, int status) {
    std::cerr << "quorlith-batch: " << message << '\n';
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace quorlith;
    const batch::ParsedArguments parsed = batch::parseBatchArguments(argc, argv);
    if (parsed.options.help) {
        std::cout << batch::batchUsage();
        return 0;
    }
    if (!parsed.fault.empty()) {
        return complain(parsed.fault + " (see --help)", kBadArguments);
    }
    const batch::BatchOptions& options = parsed.options;

    // The outcomes carry what the log would say; one message on standard error says it instead.
    setLogSink([](const std::string&) {});

    // 5.6 MB of fixed arrays: too large for a thread's stack.
    const auto owned = std::make_unique<LatticeModel>();
    LatticeModel& model = *owned;
    const ReadOutcome read = openSystemFile(options.input, model);
    if (!read.opened) {
        return complain("cannot open " + options.input.string() + ": " + read.reason, kFileFailed);
    }
    if (!read.warning.empty()) {
        complain("warning: " + read.warning, 0);
    }
    batch::OutputTarget output(options.output);
    const auto cannotWrite = [&options](const std::string& fault) {
        return complain("cannot write " + options.output.string() + ": " + fault, kFileFailed);
    };
    if (!output.fault().empty()) {
        return cannotWrite(output.fault());
    }
    // From here on an interrupted run removes the temporary file it made; a return removes it
    // through `output`.
    batch::removeOnFatalSignal(output.temporaryPath());
    std::ios::sync_with_stdio(false);
    if (options.every > 0) {
        std::cout << batch::censusHeader(model) << '\n' << std::flush;
    }
    for (long long sweep = 1; sweep <= options.sweeps; ++sweep) {
        model.sweepOnce();
        if (options.every > 0 && sweep % options.every == 0) {
            std::cout << batch::censusRow(sweep, model) << '\n' << std::flush;
        }
    }
    const SystemText result = writeSystemText(model);
    const std::string fault = result.fault.empty() ? output.write(result.text) : result.fault;
    batch::disarmTemporaryRemoval();
    if (!fault.empty()) {
        return cannotWrite(fault);
    }
    return 0;
}
