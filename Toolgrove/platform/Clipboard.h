#pragma once

#include <QString>

// The desktop's clipboard, written the same way by every view.
namespace Clipboard {

// Clears the clipboard (so no richer format of an earlier copy lingers beside the text) and puts
// `text` on it as plain text.
void copyText(const QString& text);

} // namespace Clipboard
