#pragma once

// PNG files of every kind written by libpng, for the imaging tests: Qt's writer makes only
// 8-bit files and no transparent colours.

#include <QByteArray>
#include <QImage>

#include <png.h>

#include <csetjmp>
#include <vector>

namespace pngtest {

// A PNG file's picture: samples of `depth` bits in the colour type's order (grey; grey,
// alpha; red, green, blue; red, green, blue, alpha; or a palette index), row by row.
struct PngFields {
    int width = 0;
    int height = 0;
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha; // a tRNS chunk of the palette
    bool transparentColour = false;     // a tRNS chunk of one colour
    png_color_16 transparent{};
    std::vector<std::vector<unsigned>> samples;
};

inline int Channels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

inline void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), int(length));
}

inline QByteArray PngFile(const PngFields& fields)
{
    // The rows packed as the format packs them: high bits first, 16 bits big-endian.
    const int channels = Channels(fields.colourType);
    const std::size_t rowBytes = (std::size_t(fields.width) * channels * fields.depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(std::size_t(fields.height), std::vector<png_byte>(rowBytes, 0));
    for (int y = 0; y < fields.height; ++y)
        for (int i = 0; i < fields.width * channels; ++i) {
            const unsigned v = fields.samples[std::size_t(y)][std::size_t(i)];
            png_byte* row = rows[std::size_t(y)].data();
            if (fields.depth == 16) {
                row[2 * i] = png_byte(v >> 8);
                row[2 * i + 1] = png_byte(v);
            } else if (fields.depth == 8) {
                row[i] = png_byte(v);
            } else {
                const int perByte = 8 / fields.depth;
                row[i / perByte] |= png_byte(v << (8 - fields.depth * (i % perByte + 1)));
            }
        }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());

    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return QByteArray();
    }
    png_set_write_fn(png, &bytes, AppendBytes, nullptr);
    // Indices past the palette are written as asked: files made to be refused.
    png_set_check_for_invalid_index(png, 0);
    png_set_IHDR(png, info, png_uint_32(fields.width), png_uint_32(fields.height), fields.depth, fields.colourType,
                 fields.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!fields.palette.empty())
        png_set_PLTE(png, info, fields.palette.data(), int(fields.palette.size()));
    if (!fields.paletteAlpha.empty())
        png_set_tRNS(png, info, fields.paletteAlpha.data(), int(fields.paletteAlpha.size()), nullptr);
    if (fields.transparentColour) {
        png_color_16 colour = fields.transparent;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    png_set_interlace_handling(png);
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

} // namespace pngtest
