/*
 * Draws a deterministic identicon: a SHA-256 of the seed picks one colour and a 5×5 grid of
 * 16-pixel cells, mirrored left to right, and the image is returned encoded as PNG bytes.
 */
#include "sim/avatar.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>

namespace chatsim {

QByteArray avatarPng(const QString& seed) {
    constexpr int cells = 5;
    constexpr int cell = 16;
    const QByteArray hash = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha256);
    const auto byteAt = [&hash](int i) { return static_cast<unsigned char>(hash.at(i % hash.size())); };
    // Byte 0 maps 0..255 onto hue 0..359 (128 gives 180), and byte 1 gives saturation 150..229.
    const QColor ink = QColor::fromHsv(byteAt(0) * 359 / 255, 150 + byteAt(1) % 80, 170);
    QImage image(cells * cell, cells * cell, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x <= cells / 2; ++x) {
            if ((byteAt(2 + y * cells + x) & 1) == 0)
                continue;
            for (int py = y * cell; py < (y + 1) * cell; ++py)
                for (int px = 0; px < cell; ++px) {
                    image.setPixelColor(x * cell + px, py, ink);
                    image.setPixelColor((cells - 1 - x) * cell + px, py, ink);
                }
        }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace chatsim
