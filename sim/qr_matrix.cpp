/*
 * Encodes text as a QR symbol and turns the module grid into rows of '0' and '1' characters.
 */
#include "sim/qr_matrix.h"

#include <qrencode.h>

#include <memory>

namespace chatsim {

QStringList qrModules(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return {};
    QStringList rows;
    for (int y = 0; y < code->width; ++y) {
        QString row(code->width, QLatin1Char('0'));
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                row[x] = QLatin1Char('1');
        rows.append(row);
    }
    return rows;
}

} // namespace chatsim
