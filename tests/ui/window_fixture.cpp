/*
 * Gives the UI tests a live main window and the means to drive it as a user would, with mouse
 * clicks, key presses and menu lookups. SetUp builds the window and waits for its first draw, and
 * the helpers then act on its controls and read the model back. File dialogs are answered from a
 * queue while a FileDialogStandIn exists. A fatal assertion in a helper ends only that helper, so
 * the calling test runs on unless it checks for the failure.
 */
#include "tests/ui/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QWindow>

#include "ui/DoubleSlider.h"

namespace quorlith::testing {

namespace {

/// Opens the model's protected speed field to the tests, legally, through a member pointer.
struct SpeedField : LatticeModel {
    static int of(const LatticeModel& model) {
        // Protected access is granted because the member is named through SpeedField, yet the
        // pointer's type belongs to the base class, so it applies to any LatticeModel and no
        // SpeedField is ever created.
        return (model.*&SpeedField::varDelayAfterCycle).load();
    }
};

}  // namespace

QColor colorOf(const LatticeModel& model, int t) {
    return QColor::fromRgbF(static_cast<float>(model.getPixelColorR(t)),
                            static_cast<float>(model.getPixelColorG(t)),
                            static_cast<float>(model.getPixelColorB(t)));
}

QStringList itemsOf(const QComboBox* list) {
    QStringList items;
    for (int k = 0; k < list->count(); ++k) {
        items << list->itemText(k);
    }
    return items;
}

QString qpath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

int modelSpeed(const LatticeModel& model) {
    return SpeedField::of(model);
}

FileDialogStandIn::FileDialogStandIn() {
    // The installed function holds this object's address, so the destructor must put the previous
    // function back before the queue is gone.
    previous_ = setFileDialog([this](FileDialogKind kind, QWidget*) {
        asked_.push_back(kind);
        if (answers_.empty()) {
            ADD_FAILURE() << "a file dialog opened that the test did not expect";
            // The empty path reads as a cancelled dialog, so the test is marked failed but the
            // code that asked can still return.
            return QString();
        }
        QString path = answers_.front();
        answers_.pop_front();
        return path;
    });
}

FileDialogStandIn::~FileDialogStandIn() {
    setFileDialog(previous_);
}

void WindowTest::SetUp() {
    window_ = std::make_unique<MainWindow>();
    ASSERT_TRUE(showUntilDrawn(*window_, model())) << "the window was not shown or never drew";
}

void WindowTest::TearDown() {
    window_.reset();
}

void WindowTest::setViewSize(int width, int height) {
    window_->resize(MainWindow::sizeForView(width, height));
    ASSERT_TRUE(processEventsUntil([&] {
        return model().getWidth() == width && model().getHeight() == height;
    })) << "the view did not draw at "
        << width << " x " << height << " (last " << model().getWidth() << " x "
        << model().getHeight() << ")";
}

void WindowTest::setResolution(int resolution) {
    c().sliderWidthHeight->setDoubleValue(resolution);
    c().sliderWidthHeightChanged();
}

void WindowTest::click(QWidget* button) {
    ASSERT_TRUE(button->isEnabled()) << button->accessibleName().toStdString() << " is disabled";
    QTest::mouseClick(button, Qt::LeftButton);
}

void WindowTest::initialise(int types) {
    c().stepperNumPixelTypes->setValue(types);
    click(c().buttonInitialiseModel);
    ASSERT_EQ(model().getState(), ModelStateReady);
}

}  // namespace quorlith::testing

namespace quorlith::testing {

void WindowTest::choose(QComboBox* list, int index) {
    ASSERT_TRUE(list->isEnabled()) << list->accessibleName().toStdString() << " is disabled";
    ASSERT_LT(index, list->count()) << list->accessibleName().toStdString();
    list->setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is sent by hand.
    emit list->activated(index);
}

void WindowTest::type(QLineEdit* field, const QString& text) {
    ASSERT_TRUE(field->isEnabled()) << field->accessibleName().toStdString() << " is disabled";
    field->setFocus();
    field->selectAll();
    // Deleting the selection first means that an empty text still clears the field, since
    // keyClicks would then type nothing.
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace quorlith::testing

namespace quorlith::testing {

namespace {

QString withoutAccessKey(QString text) {
    return text.remove(QLatin1Char('&'));
}

}  // namespace

QAction* WindowTest::menuItem(const QString& menu, const QString& item) const {
    for (QAction* title : window_->menuBar()->actions()) {
        // Only direct items of a menu are searched; submenus are not entered.
        if (title->menu() == nullptr || withoutAccessKey(title->text()) != menu) {
            continue;
        }
        for (QAction* action : title->menu()->actions()) {
            if (withoutAccessKey(action->text()) == item) {
                return action;
            }
        }
    }
    ADD_FAILURE() << "no menu item " << menu.toStdString() << " > " << item.toStdString();
    return nullptr;
}

void WindowTest::pressEscapeInFullScreen() {
    QWidget* fullScreen = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && (w->windowState() & Qt::WindowFullScreen)) {
            fullScreen = w;
        }
    }
    ASSERT_NE(fullScreen, nullptr) << "no window is full screen";
    QWidget* focus = fullScreen->focusWidget();
    // With no focus widget the key goes to the window itself.
    QTest::keyClick(focus != nullptr ? focus : fullScreen, Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([this] { return model().getFullScreen() == 0; }))
        << "Escape left the model full screen";
}

QString WindowTest::shownTitle() const {
    // QWidget::windowTitle would still contain the raw "[*]". The native handle exists only once
    // the window has been created, which SetUp ensures by showing it.
    return window_->windowHandle()->title();
}

}  // namespace quorlith::testing
