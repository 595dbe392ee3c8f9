#pragma once

// The entropy-coded data of a common JPEG file (sequential Huffman, 8-bit, one scan of every
// component) decoded at a reduced scale on all cores: the pixels libjpeg-turbo gives at that
// scale, where each component's reduced inverse transform already has the output's size
// (private to the imaging library).

#include <QImage>

#include <cstdint>

namespace ovuImage {

// What a file's header tells the decoder, read by libjpeg (jpegdecoder.cpp), and the data.
struct JpegEntropyLayout {
    struct Huffman {
        bool present = false;
        uint8_t bits[17] = {}; // bits[l]: how many codes are l bits long
        uint8_t values[256] = {};
    };
    struct Component {
        int h = 1, v = 1; // sampling factors
        // Samples a block gives each way at the output scale: 1, 2 or 4.
        int scaled = 8;
        uint16_t quant[64] = {}; // natural order
        int dcTable = 0, acTable = 0;
    };
    int width = 0, height = 0;             // the picture's full size
    int outputWidth = 0, outputHeight = 0; // its size at the scale
    int components = 0;                    // 1 (grey) or 3 (YCbCr)
    Component component[3];
    int scanOrder[3] = {0, 1, 2}; // the components in the order the scan codes their blocks
    Huffman dc[4], ac[4];
    int restartInterval = 0; // in MCUs; 0: no restart markers
    // The entropy-coded data up to the end of the file.
    const uchar* data = nullptr;
    qint64 size = 0;
};

// The first 0xFF in [at, end) that a byte other than 0 follows: a marker, or a fill byte before
// one (entropy-coded data holds none: each 0xFF in it is followed by a stuffed zero); end
// where there is none. Sixteen bytes a step: data of a pattern has a 0xFF every few bytes,
// where a search for 0xFF alone stops at each.
const uchar* NextJpegMarker(const uchar* at, const uchar* end);

// Whether data of so many bytes (or a file of so many) is long enough to be cut into chunks
// unasked: a shorter one costs more to start and join than it saves.
bool JpegWorthChunks(qint64 bytes);

// The pixels at the layout's output size (Format_RGB32 for colour, Format_Grayscale8 for
// grey) decoded in `chunks` chunks of the data on the pictures' pool (0: as many as suit the
// data and the free threads). Null for anything out of the ordinary (a marker inside the data,
// data that ends early or holds a code no table has, a table libjpeg would refuse, values its
// fast paths would round differently, no memory): libjpeg then says what the file is.
QImage DecodeJpegEntropy(const JpegEntropyLayout& layout, int chunks = 0);

} // namespace ovuImage
