// Under a locale whose decimal point is a comma (as a Qt application sets from the user's
// settings), files are still written and read with a full stop.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <memory>

#include <gtest/gtest.h>

#include "files/LineReaders.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "tests/support/file_test_support.h"
#include "tests/support/heap_model.h"

namespace quorlith::testing {
namespace {

// Machines here often carry only the C locales, so the suite builds a German one (comma decimal
// point) from glibc's locale sources into a folder of its own and points LOCPATH at it.
class CommaLocale : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempDir;
        // Its chatter goes to a file of the suite's folder, not to a device.
        const std::string command = "localedef -i de_DE -f ISO-8859-1 '" +
                                    (folder_->path() / "de_DE").string() + "' >'" +
                                    (folder_->path() / "localedef.log").string() + "' 2>&1";
        built_ = std::system(command.c_str()) == 0;
        ::setenv("LOCPATH", folder_->path().c_str(), 1);
    }
    static void TearDownTestSuite() {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override {
        if (!built_ || std::setlocale(LC_ALL, "de_DE") == nullptr) {
            GTEST_SKIP() << "no comma locale: localedef could not build de_DE here (Debian's "
                            "'locales' package holds its sources)";
        }
        char printed[16];
        std::snprintf(printed, sizeof printed, "%.1f", 0.5);
        ASSERT_STREQ(printed, "0,5") << "the locale must really use a comma";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    static inline TempDir* folder_ = nullptr;
    static inline bool built_ = false;
};

TEST_F(CommaLocale, WritesFullStops) {
    auto model = heapModel(buildBondedPair);
    model->setPixelField(0, -1234.5);
    std::vector<std::string> expected = splitLines(bondedPairText());
    expected[15] = "-1234.5000000000";
    EXPECT_EQ(writeSystemText(*model).text, joinLines(expected));
}

TEST_F(CommaLocale, ReadsFullStops) {
    EXPECT_EQ(fileReadDBLFromLine("0.25"), 0.25);
    EXPECT_EQ(fileReadDBLFromLine("1,5"), 1.0);
    EXPECT_EQ(fileReadDBLFromLine("-2.5e-1"), -0.25);
    auto model = heapModel();
    ASSERT_TRUE(readSystemText(bondedPairText(), *model).opened);
    EXPECT_EQ(model->getPixelColorG(1), 0.5);
    EXPECT_EQ(model->getPixelPersistence(1), 0.9);
    EXPECT_EQ(model->getPixelIntConstant(1, 1), -1.5);
}

}  // namespace
}  // namespace quorlith::testing
