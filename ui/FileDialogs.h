#pragma once
// The window's file dialogs behind one replaceable function, so that tests stand in for the
// person at the dialog (give a path, or cancel).

#include <QString>
#include <functional>

class QWidget;

namespace quorlith {

enum class FileDialogKind {
    OpenSystem,   ///< an existing system file (.quorlith)
    SaveSystem,   ///< where to save a system file
    SavePicture,  ///< where to save a PNG picture of the lattice
};

/// Asks for a path of that kind; an empty string means the person cancelled.
using FileDialogFunction = std::function<QString(FileDialogKind kind, QWidget* parent)>;

/// Replaces the dialog every file action opens (QFileDialog by default; an empty function
/// restores it). Returns the previous one. UI thread.
FileDialogFunction setFileDialog(FileDialogFunction dialog);

/// Runs the current dialog of that kind. UI thread.
QString askForPath(FileDialogKind kind, QWidget* parent);

/// `path` with ".suffix" appended unless its last suffix already is `suffix`, as a save dialog
/// restricted to one file type makes it.
QString withSuffix(const QString& path, const QString& suffix);

/// The file extension of system files, "quorlith".
QString systemFileSuffix();

}  // namespace quorlith
