// record_arguments: stands in for quorlith where a test opens a system in a new window. It writes
// its arguments, one a line, to the file that QUORLITH_RECORD_ARGUMENTS names: through a
// temporary file beside it and a rename, so that a reader finds the whole list or nothing.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const char* target = std::getenv("QUORLITH_RECORD_ARGUMENTS");  // NOLINT(concurrency-mt-unsafe)
    if (target == nullptr || *target == '\0') {
        std::fprintf(stderr, "record_arguments: QUORLITH_RECORD_ARGUMENTS is not set\n");
        return 2;
    }
    const std::string partial = std::string(target) + ".partial";
    {
        std::ofstream out(partial);
        for (int k = 1; k < argc; ++k) {
            out << argv[k] << '\n';
        }
        if (!out.flush()) {
            std::remove(partial.c_str());
            return 1;
        }
    }
    if (std::rename(partial.c_str(), target) != 0) {
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
