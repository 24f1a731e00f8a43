#pragma once

#include <QString>

// Replaces the clipboard's content with the text.
void SetClipboardText(const QString& text);
