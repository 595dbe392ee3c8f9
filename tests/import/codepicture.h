#pragma once

// A code as libzint draws it (Code 128, QR, ...), for the pictures of the import tests to
// carry.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <zint.h>

#include <cstring>
#include <stdexcept>

namespace importtest {

// The symbol of the text, `scale` pixels a module; `height` (rows of a linear code) 0 keeps
// libzint's own.
inline QImage CodeImage(const QString& text, int symbology, int scale, int height = 0)
{
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = symbology;
    symbol->scale = float(scale);
    if (height > 0)
        symbol->height = float(height);
    const QByteArray bytes = text.toUtf8();
    if (ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(), 0) >= 5) {
        ZBarcode_Delete(symbol);
        throw std::runtime_error("zint refused the code");
    }
    QImage code(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
    for (int y = 0; y < symbol->bitmap_height; ++y)
        std::memcpy(code.scanLine(y), symbol->bitmap + std::size_t(y) * symbol->bitmap_width * 3,
                    std::size_t(symbol->bitmap_width) * 3);
    ZBarcode_Delete(symbol);
    return code;
}

} // namespace importtest
