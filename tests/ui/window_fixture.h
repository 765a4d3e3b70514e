#pragma once
// A main window shown on the display, drawn at least once, with helpers that drive and read it.

#include <gtest/gtest.h>

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <memory>
#include <vector>

#include "tests/support/qt_waits.h"
#include "ui/FileDialogs.h"
#include "ui/MainViewController.h"
#include "ui/MainWindow.h"
#include "view/GraphicalLatticeModelGL.h"

class QAction;
class QComboBox;
class QLineEdit;

namespace quorlith::testing {

/// A path as the file dialogs give it.
QString qpath(const std::filesystem::path& path);

/// The model's speed setting, read from its field (no getter exists).
int modelSpeed(const LatticeModel& model);

/// Pixel type t's colour as the window shows it.
QColor colorOf(const LatticeModel& model, int t);

/// The titles of a pop-up's items, in order.
QStringList itemsOf(const QComboBox* list);

/// Stands in for the person at the file dialogs while it lives: each dialog is answered with the
/// next queued path (an empty one cancels); a dialog with nothing queued fails the test.
class FileDialogStandIn {
public:
    FileDialogStandIn();
    ~FileDialogStandIn();
    FileDialogStandIn(const FileDialogStandIn&) = delete;
    FileDialogStandIn& operator=(const FileDialogStandIn&) = delete;
    void answer(const QString& path) { answers_.push_back(path); }
    /// The kinds of dialog opened, in order.
    const std::vector<FileDialogKind>& asked() const { return asked_; }

private:
    std::deque<QString> answers_;
    std::vector<FileDialogKind> asked_;
    FileDialogFunction previous_;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    MainViewController& c() const { return window_->controller(); }
    GraphicalLatticeModelGL& model() const { return window_->latticeView(); }
    /// Resizes the window so that the view is width x height, and waits for a draw at that size.
    void setViewSize(int width, int height);
    /// Sets the resolution slider as a user would leave it (the value and the slider's action).
    void setResolution(int resolution);
    /// Presses a button with the mouse.
    void click(QWidget* button);
    /// Initialise with `types` pixel types on a view of the window's current size.
    void initialise(int types = 2);
    /// Chooses item `index` of a pop-up as a user does: selects it and sends its action.
    void choose(QComboBox* list, int index);
    /// Types `text` into a field after clearing it, and presses Return.
    void type(QLineEdit* field, const QString& text);
    /// The item `item` of the menu `menu` of the window's menu bar, by their texts without their
    /// access keys ("File", "Save…"); fails the test and returns null when there is none.
    QAction* menuItem(const QString& menu, const QString& item) const;
    /// Presses Escape in the full-screen window, at its widget with the focus, and waits until
    /// the model has left full screen.
    void pressEscapeInFullScreen();
    /// The title the window shows (the placeholder "[*]" resolved), as the display gets it.
    QString shownTitle() const;

    std::unique_ptr<MainWindow> window_;
};

}  // namespace quorlith::testing
