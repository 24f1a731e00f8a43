#pragma once

#include <QString>

#include <functional>

class QWidget;

// The program's message boxes, all captioned with its name.
enum class MessageIcon { Information, Warning };

// An OK box; returns when the user has closed it.
void ShowMessageBox(QWidget* parent, const QString& text,
                    MessageIcon icon = MessageIcon::Information);

// Replaces what ShowMessageBox does (tests record the texts instead of waiting for a user);
// an empty handler restores the real boxes.
void SetMessageBoxHandler(std::function<void(const QString&, MessageIcon)> handler);

// A question with Yes and No and the information icon; true for Yes.
bool AskYesNo(QWidget* parent, const QString& text);

// Replaces what AskYesNo does (tests answer it); an empty handler restores the real box.
void SetQuestionHandler(std::function<bool(const QString&)> handler);
