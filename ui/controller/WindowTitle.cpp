// MainViewController, the window's title: the system's file name, or "Untitled" for a system not
// yet saved, and the mark of changes since it was opened or saved (Qt's "[*]" placeholder).
//
// A system counts as changed when what its file holds changes: a pixel type, a rule, the lattice
// (painting, sweeps, a remake). The paint type, pausing while painting, the speed, the resolution
// and the densities' choice are not part of a system file and change nothing.
#include <QFileInfo>
#include <QWidget>

#include "ui/MainViewController.h"
#include "ui/controller/ControllerHelpers.h"
#include "view/GraphicalLatticeModelGL.h"

namespace quorlith {

using namespace controller;

MainViewController::LatticeChanges MainViewController::latticeChanges() const {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    return {model.getSweepCount(), model.getPaintedSiteCount()};
}

void MainViewController::showSystemFile(const QString& path, LatticeChanges saved) {
    const QString name = path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).fileName();
    myWindow->setWindowFilePath(path);
    myWindow->setWindowTitle(QStringLiteral("%1[*] — Quorlith").arg(name));
    saved_ = saved;
    myWindow->setWindowModified(false);
    // A save while running: the sweeps since the file's lattice show at once.
    refreshSystemModified();
}

void MainViewController::systemEdited() {
    myWindow->setWindowModified(true);
}

void MainViewController::refreshSystemModified() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    if (myWindow->isWindowModified() || model.getState() == ModelStateNone) {
        return;
    }
    const LatticeChanges now = latticeChanges();
    if (now.sweeps != saved_.sweeps || now.paintedSites != saved_.paintedSites) {
        systemEdited();
    }
}

}  // namespace quorlith
