/*
 * Routes each request for a path through one replaceable function held in currentDialog(). Until
 * setFileDialog() puts another there, askForPath() runs askWithFileDialog(), a modal QFileDialog
 * set up for the kind asked. The suffix from systemFileSuffix() serves both the name filter and
 * the default suffix, so the two agree.
 */
#include "ui/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace quorlith {

namespace {

QString askWithFileDialog(FileDialogKind kind, QWidget* parent) {
    const bool picture = kind == FileDialogKind::SavePicture;
    QFileDialog dialog(parent);
    dialog.setNameFilter(picture
                             ? QStringLiteral("PNG pictures (*.png)")
                             : QStringLiteral("Quorlith systems (*.%1)").arg(systemFileSuffix()));
    // Added by the dialog when the person types a name without a suffix.
    dialog.setDefaultSuffix(picture ? QStringLiteral("png") : systemFileSuffix());
    if (kind == FileDialogKind::OpenSystem) {
        dialog.setWindowTitle(QStringLiteral("Open System"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setWindowTitle(picture ? QStringLiteral("Save Picture")
                                      : QStringLiteral("Save System"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

// The function-local static is built at the first call, so it is ready whatever the order in which
// other files initialise.
FileDialogFunction& currentDialog() {
    static FileDialogFunction dialog = askWithFileDialog;
    return dialog;
}

}  // namespace

FileDialogFunction setFileDialog(FileDialogFunction dialog) {
    // Moving out leaves the stored function unspecified; the next line always gives it a callable
    // one.
    FileDialogFunction previous = std::move(currentDialog());
    currentDialog() = dialog ? std::move(dialog) : FileDialogFunction(askWithFileDialog);
    return previous;
}

QString askForPath(FileDialogKind kind, QWidget* parent) {
    return currentDialog()(kind, parent);
}

QString withSuffix(const QString& path, const QString& suffix) {
    // Only the part after the last dot counts: "run.v2" becomes "run.v2.quorlith".
    if (QFileInfo(path).suffix() == suffix) {
        return path;
    }
    return path + QLatin1Char('.') + suffix;
}

QString systemFileSuffix() {
    return QStringLiteral("quorlith");
}

}  // namespace quorlith
