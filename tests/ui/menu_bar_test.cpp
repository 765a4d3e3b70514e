// The menu bar of the real window, driven through its items (QActions) and keys: each item is
// enabled exactly when its button is and does what the button does; Open… once the window holds
// a system starts a new process for the file, whose start is seen from a real spawned helper;
// About names the version.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/file_test_support.h"
#include "tests/ui/window_fixture.h"

namespace quorlith::testing {
namespace {

class MenuBarTest : public WindowTest {
protected:
    /// Each item that stands for a button, with its button.
    std::vector<std::pair<QAction*, QPushButton*>> itemsWithButtons() const {
        return {{menuItem("File", "Save…"), c().buttonSaveSystem},
                {menuItem("File", "Save Picture…"), c().buttonSavePicture},
                {menuItem("View", "Full Screen"), c().buttonFullScreen}};
    }
    void expectItemsFollowTheirButtons(const char* when) const {
        for (const auto& [item, button] : itemsWithButtons()) {
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->isEnabled(), button->isEnabled())
                << item->text().toStdString() << " " << when;
        }
        for (QAction* always : {menuItem("File", "Open…"), menuItem("File", "Quit"),
                                menuItem("Help", "About Quorlith")}) {
            EXPECT_TRUE(always->isEnabled()) << always->text().toStdString() << " " << when;
        }
    }

    TempDir dir_;
    FileDialogStandIn dialogs_;
    LogCapture log_;
};

TEST_F(MenuBarTest, ItemsAreEnabledExactlyWhenTheirButtonsAre) {
    expectItemsFollowTheirButtons("before a system");
    EXPECT_FALSE(menuItem("File", "Save…")->isEnabled());
    initialise(2);
    expectItemsFollowTheirButtons("after Initialise");
    EXPECT_TRUE(menuItem("File", "Save…")->isEnabled());
    EXPECT_TRUE(menuItem("View", "Full Screen")->isEnabled());
    // A button disabled by its panel's own enabling code (here through its parent) takes its
    // item with it, and back.
    c().buttonSaveSystem->parentWidget()->setEnabled(false);
    expectItemsFollowTheirButtons("with the strip disabled");
    EXPECT_FALSE(menuItem("File", "Save…")->isEnabled());
    c().buttonSaveSystem->parentWidget()->setEnabled(true);
    expectItemsFollowTheirButtons("with the strip enabled again");
    EXPECT_TRUE(menuItem("File", "Save…")->isEnabled());
}

TEST_F(MenuBarTest, ItemsDoWhatTheirButtonsDo) {
    // Open… before a system opens it in this window.
    dialogs_.answer(QStringLiteral(QUORLITH_EXAMPLES_DIR "/forest-fire.quorlith"));
    menuItem("File", "Open…")->trigger();
    ASSERT_EQ(model().getState(), ModelStateReady);
    EXPECT_EQ(c().textStatusLine->text(), "Opened forest-fire.quorlith");

    dialogs_.answer(qpath(dir_ / "saved"));
    menuItem("File", "Save…")->trigger();
    dialogs_.answer(qpath(dir_ / "picture"));
    menuItem("File", "Save Picture…")->trigger();
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"picture.png", "saved.quorlith"}));
    EXPECT_EQ(dialogs_.asked(),
              (std::vector<FileDialogKind>{FileDialogKind::OpenSystem, FileDialogKind::SaveSystem,
                                           FileDialogKind::SavePicture}));

    // Full Screen does what its button does: the model goes full screen, the panel shows it
    // stopped.
    click(c().buttonRunModel);
    menuItem("View", "Full Screen")->trigger();
    EXPECT_EQ(model().getFullScreen(), 1);
    EXPECT_TRUE(c().buttonRunModel->isEnabled());
    EXPECT_FALSE(c().buttonStopModel->isEnabled());
    EXPECT_EQ(model().getState(), ModelStateRunning) << "full screen stopped the simulation";
    pressEscapeInFullScreen();

    menuItem("File", "Quit")->trigger();
    EXPECT_TRUE(processEventsUntil([&] { return !window_->isVisible(); })) << "Quit left it open";
}

TEST_F(MenuBarTest, AboutNamesTheProgramAndItsVersion) {
    menuItem("Help", "About Quorlith")->trigger();
    QMessageBox* about = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        about = window_->findChild<QMessageBox*>();
        return about != nullptr && about->isVisible();
    }));
    EXPECT_EQ(about->windowTitle(), "About Quorlith");
    EXPECT_TRUE(about->text().contains(QStringLiteral("Quorlith " QUORLITH_VERSION)))
        << about->text().toStdString();
    EXPECT_EQ(model().getState(), ModelStateNone);
    about->close();
    EXPECT_TRUE(processEventsUntil([&] { return window_->findChild<QMessageBox*>() == nullptr; }))
        << "a closed About box stayed";
}

/// Open… once the window holds a system: the file opens in a new process, never in this window.
class OpenInNewWindowTest : public MenuBarTest {
protected:
    void SetUp() override {
        MenuBarTest::SetUp();
        recorded_ = dir_ / "arguments";
        qputenv("QUORLITH_RECORD_ARGUMENTS", QByteArray::fromStdString(recorded_.string()));
        c().newWindowProgram = QStringLiteral(QUORLITH_RECORD_ARGUMENTS_PROGRAM);
        initialise(2);
    }
    void TearDown() override {
        qunsetenv("QUORLITH_RECORD_ARGUMENTS");
        MenuBarTest::TearDown();
    }
    std::filesystem::path recorded_;
};

TEST_F(OpenInNewWindowTest, StartsTheProgramWithTheFileAndLeavesThisWindowAsItWas) {
    const ModelSnapshot before = snapshotOf(model());
    // A name a shell or an option parser would take apart.
    const std::filesystem::path file = dir_ / "-x $(two) words;.quorlith";
    writeFileText(file, readFileText(QUORLITH_EXAMPLES_DIR "/forest-fire.quorlith"));
    dialogs_.answer(qpath(file));
    menuItem("File", "Open…")->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return std::filesystem::exists(recorded_); }))
        << "the program was not started";
    EXPECT_EQ(readFileText(recorded_), file.string() + "\n") << "not exactly the file's path";
    EXPECT_EQ(c().textStatusLine->text(), "Opening -x $(two) words;.quorlith in a new window");
    EXPECT_EQ(snapshotOf(model()), before) << "this window's system changed";
    EXPECT_EQ(model().getNumPixelTypes(), 2);
}

TEST_F(OpenInNewWindowTest, ACancelledDialogStartsNothing) {
    dialogs_.answer(QString());
    menuItem("File", "Open…")->trigger();
    EXPECT_EQ(log_.lines(), std::vector<std::string>{"readUsingOpenPanel cancelled"});
    QTest::qWait(300);
    EXPECT_FALSE(std::filesystem::exists(recorded_));
}

TEST_F(OpenInNewWindowTest, AProgramThatCannotStartSaysSoInTheStatusLine) {
    c().newWindowProgram = qpath(dir_ / "no-such-program");
    dialogs_.answer(QStringLiteral(QUORLITH_EXAMPLES_DIR "/forest-fire.quorlith"));
    menuItem("File", "Open…")->trigger();
    const QString status = c().textStatusLine->text();
    EXPECT_TRUE(status.startsWith("Not opened in a new window: forest-fire.quorlith: ") &&
                status.size() >
                    QString("Not opened in a new window: forest-fire.quorlith: ").size())
        << status.toStdString();
    EXPECT_EQ(model().getNumPixelTypes(), 2);
}

}  // namespace
}  // namespace quorlith::testing
