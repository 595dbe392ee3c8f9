#pragma once

// JPEG files written by libjpeg itself, for the imaging tests: Qt's writer samples the colour
// one way only and writes no restart markers.

#include <QByteArray>
#include <QImage>

#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <cstdlib>

#include <jpeglib.h>

namespace jpegtest {

// A file libjpeg writes of pictures of `components` samples a pixel in the input colour
// space: setUp(info) sets what it will after the defaults; row(y) gives row y's samples.
template <class SetUp, class Row>
QByteArray LibjpegFile(int width, int height, int components, J_COLOR_SPACE input, SetUp setUp, Row row)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = input;
    jpeg_set_defaults(&info);
    setUp(info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row(int(info.next_scanline))};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), int(size));
    std::free(out);
    return bytes;
}

// The colour pixels (Format_RGB32) as libjpeg writes them at quality 92 with the luma sampled
// lumaWide by lumaHigh times as often as the colour, and a restart marker every so many rows
// of MCUs (0: none); Huffman or arithmetic coded.
inline QByteArray SampledJpeg(const QImage& image, int lumaWide, int lumaHigh, int restartRows = 0,
                              bool arithmetic = false)
{
    return LibjpegFile(
        image.width(), image.height(), 4, JCS_EXT_BGRX,
        [&](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, 92, TRUE);
            info.comp_info[0].h_samp_factor = lumaWide;
            info.comp_info[0].v_samp_factor = lumaHigh;
            info.restart_in_rows = restartRows;
            info.arith_code = arithmetic;
        },
        [&](int y) { return const_cast<JSAMPROW>(image.constScanLine(y)); });
}

} // namespace jpegtest
