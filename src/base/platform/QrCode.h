#pragma once

#include <QByteArray>

// The QR code of Text (its bytes as they are, error correction M) as an SVG picture: dark modules
// on white, with the quiet zone of four modules a reader needs. Empty when the text is too long
// for any QR code.
QByteArray QrCodeSvg(const QByteArray& Text);
