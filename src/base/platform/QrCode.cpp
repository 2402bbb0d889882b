/*
 * Encodes bytes with libqrencode and writes the dark modules as unit squares of a single SVG path.
 */
#include "platform/QrCode.h"

#include <qrencode.h>

#include <memory>

QByteArray QrCodeSvg(const QByteArray& Text)
{
    // Version 0 lets the library take the smallest code that fits; the pointer frees it on every
    // return.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(int(Text.size()), reinterpret_cast<const unsigned char*>(Text.constData()), 0, QR_ECLEVEL_M),
        QRcode_free);
    if (!code)
        return QByteArray();
    constexpr int kQuiet = 4;
    // A code 21 modules wide gives a side of 29, in viewBox units and in millimetres alike.
    const int width = code->width, side = width + 2 * kQuiet;
    QByteArray path;
    // The dark module at column 0, row 0 becomes "M4 4h1v1h-1z".
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x)
            if (code->data[y * width + x] & 1)
                path += "M" + QByteArray::number(x + kQuiet) + " " + QByteArray::number(y + kQuiet) + "h1v1h-1z";
    const QByteArray n = QByteArray::number(side);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + n +
           " " + n + "\" width=\"" + n + "mm\" height=\"" + n + "mm\" shape-rendering=\"crispEdges\">" +
           "<rect width=\"" + n + "\" height=\"" + n + "\" fill=\"#fff\"/><path fill=\"#000\" d=\"" + path +
           "\"/></svg>\n";
}
