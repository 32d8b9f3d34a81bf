#pragma once

#include <QString>
#include <QStringList>

namespace chatsim {

// The module rows of a QR code for the text, one string of '1' (dark) and '0' (light) per
// row, without the quiet zone; empty when the text cannot be encoded.
QStringList qrModules(const QString& text);

} // namespace chatsim
