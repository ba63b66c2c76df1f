#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Text as quillet-cli prints it for a terminal: what a save file or a file
// name holds must not move the cursor, clear the screen or start a line.
namespace quillet::cli {

// Each control character (C0, DEL and C1) as "\xNN"; everything else as is.
QString escapeControls(QStringView text);

// A file name's bytes as UTF-8, with each byte that is not part of valid
// UTF-8 and each control character as "\xNN": a name in any encoding prints
// as one line that shows its bytes.
QString fileNameText(const QByteArray& name);

} // namespace quillet::cli
