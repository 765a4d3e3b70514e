// MainViewController, the system files and the picture: Save, Open (also from the command line,
// and in a new window once this one holds a system), Save Picture, each reported in the status
// line; and the About box.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <filesystem>

#include "files/AtomicFileWrite.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "model/Log.h"
#include "ui/DoubleSlider.h"
#include "ui/FileDialogs.h"
#include "ui/MainViewController.h"
#include "ui/controller/ControllerHelpers.h"
#include "view/GraphicalLatticeModelGL.h"

namespace quorlith {

namespace {

/// A path as the file system names it (Qt's encoding of file names).
std::filesystem::path filePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

using namespace controller;

void MainViewController::showStatus(const QString& message) {
    textStatusLine->setText(message);
}

void MainViewController::buttonSaveSystemClicked() {
    const QString chosen = askForPath(FileDialogKind::SaveSystem, myWindow);
    if (chosen.isEmpty()) {
        logLine("writeUsingSavePanel cancelled");
        return;
    }
    const QString path = withSuffix(chosen, systemFileSuffix());
    // Read before the writer reads the lattice: a sweep in between shows as a change, never the
    // other way round.
    const LatticeChanges before = latticeChanges();
    // The writer holds the model's lock while it reads, so a save during a run sees the system
    // between two sweeps.
    const SaveOutcome saved = saveSystemFile(*myGraphicalLatticeModel, filePath(path));
    if (!saved.saved) {
        showStatus(QStringLiteral("Not saved: %1: %2")
                       .arg(QFileInfo(path).fileName(), QString::fromStdString(saved.fault)));
        return;
    }
    showSystemFile(path, before);
    showStatus(QStringLiteral("Saved %1").arg(QFileInfo(path).fileName()));
}

QString MainViewController::askForSystemToOpen() {
    const QString path = askForPath(FileDialogKind::OpenSystem, myWindow);
    if (path.isEmpty()) {
        logLine("readUsingOpenPanel cancelled");
    }
    return path;
}

void MainViewController::buttonOpenSystemClicked() {
    const QString path = askForSystemToOpen();
    if (!path.isEmpty()) {
        openSystemPath(path);
    }
}

bool MainViewController::openSystemPath(const QString& path) {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const QString name = QFileInfo(path).fileName();
    // The reader ends a running loop itself and must not be called with the lock held.
    const ReadOutcome read = openSystemFile(filePath(path), model);
    if (!read.opened) {
        showStatus(
            QStringLiteral("Not opened: %1: %2").arg(name, QString::fromStdString(read.reason)));
        return false;
    }
    {
        const Lock hold(model);
        const int numTypes = model.getNumPixelTypes();
        const int iMax = model.getIMax();
        {
            const QSignalBlocker quiet(stepperNumPixelTypes.data());
            stepperNumPixelTypes->setValue(numTypes);
        }
        textNumPixelTypes->setText(QString::number(numTypes));
        // The slider holds 4..254; the text shows the lattice's own Imax.
        sliderWidthHeight->setDoubleValue(iMax);
        textWidthHeight->setText(QString::number(iMax));
        restartDensities();
        awakenControls();
        refreshLatticeSize();
        showSystemFile(path, latticeChanges());
    }
    model.update();
    showStatus(
        read.warning.empty()
            ? QStringLiteral("Opened %1").arg(name)
            : QStringLiteral("Opened %1 (%2)").arg(name, QString::fromStdString(read.warning)));
    return true;
}

void MainViewController::menuOpenSystemAction() {
    if (buttonOpenSystem->isEnabled()) {
        buttonOpenSystemClicked();
        return;
    }
    const QString path = askForSystemToOpen();
    if (!path.isEmpty()) {
        openInNewWindow(path);
    }
}

void MainViewController::openInNewWindow(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    QProcess process;
    process.setProgram(newWindowProgram.isEmpty() ? QCoreApplication::applicationFilePath()
                                                  : newWindowProgram);
    // Started directly, never through a shell; an absolute path, so that the new program reads
    // it as a file and never as an option.
    process.setArguments({QFileInfo(path).absoluteFilePath()});
    if (!process.startDetached()) {
        logLine("new window not started: " + process.errorString().toStdString());
        showStatus(
            QStringLiteral("Not opened in a new window: %1: %2").arg(name, process.errorString()));
        return;
    }
    showStatus(QStringLiteral("Opening %1 in a new window").arg(name));
}

void MainViewController::menuAboutAction() {
    auto* about = new QMessageBox(myWindow);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setWindowTitle(QStringLiteral("About Quorlith"));
    about->setIconPixmap(myWindow->windowIcon().pixmap(64, 64));
    about->setText(QStringLiteral("<b>Quorlith %1</b>").arg(QStringLiteral(QUORLITH_VERSION)));
    about->setInformativeText(
        QStringLiteral("An interactive simulator of stochastic two-dimensional lattice models."));
    about->setStandardButtons(QMessageBox::Close);
    // Window-modal and returning at once: the event loop, and with it the simulation's view, goes
    // on while the box is shown.
    about->open();
}

void MainViewController::buttonSavePictureClicked() {
    const QString chosen = askForPath(FileDialogKind::SavePicture, myWindow);
    if (chosen.isEmpty()) {
        return;
    }
    const QString path = withSuffix(chosen, QStringLiteral("png"));
    // One pixel a point, the unit the view's geometry is given in: the same file at any scale.
    const QImage picture = myGraphicalLatticeModel->pictureAtOnePixelAPoint();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    std::string fault;
    if (picture.isNull() || !picture.save(&buffer, "PNG")) {
        fault = "the view gave no picture";
    } else {
        fault = writeFileAtomically(filePath(path), std::string_view(png.constData(), png.size()));
    }
    if (!fault.empty()) {
        logLine("picture not saved: " + fault);
        showStatus(QStringLiteral("Picture not saved: %1: %2")
                       .arg(QFileInfo(path).fileName(), QString::fromStdString(fault)));
        return;
    }
    showStatus(QStringLiteral("Saved picture %1").arg(QFileInfo(path).fileName()));
}

}  // namespace quorlith
