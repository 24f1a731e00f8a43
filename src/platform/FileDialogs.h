#pragma once

#include <QString>

#include <functional>

class QWidget;

// The platform's dialog for choosing a file to open, started in the folder given. Empty when
// the user cancels.
QString ChooseFileToOpen(QWidget* parent, const QString& folder);

// Replaces the dialog (tests answer with a path, or empty for Cancel); an empty handler
// restores the real one.
void SetFileDialogHandler(std::function<QString(const QString& folder)> handler);

// The platform's dialog for choosing where to save a file, proposing the path given (its
// folder and name). Empty when the user cancels.
QString ChooseFileToSave(QWidget* parent, const QString& proposed);

// Replaces the save dialog as SetFileDialogHandler does the open dialog.
void SetSaveDialogHandler(std::function<QString(const QString& proposed)> handler);
