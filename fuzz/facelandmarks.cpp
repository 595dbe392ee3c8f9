// The 68-point landmark model file as the face engine reads it: the engine's own check of the
// file first, then dlib's deserialisation of a shape predictor. Bytes the check accepts must
// read in dlib, serialise to bytes that read and serialise again unchanged, and place a face's
// points near it on a picture; bytes it refuses never reach dlib, which would believe their
// counts and allocate for them.

#include "faces/landmarkmodel.h"

#include <QByteArray>

#include <dlib/array2d.h>
#include <dlib/image_processing/shape_predictor.h>
#include <dlib/serialize.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

std::string Serialised(const dlib::shape_predictor& predictor)
{
    std::ostringstream out;
    dlib::serialize(predictor, out);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    if (!FacesEngine::LandmarkModelFault(bytes).isEmpty())
        return 0;
    dlib::shape_predictor predictor;
    try {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        dlib::deserialize(predictor, in);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "a landmark model the check accepts does not read: %s\n", e.what());
        std::abort();
    }
    if (predictor.num_parts() != 68) {
        std::fprintf(stderr, "a landmark model the check accepts places %lu points\n", predictor.num_parts());
        std::abort();
    }
    // A face on a small picture of shades: every point the model places lies within reach.
    dlib::array2d<unsigned char> picture(64, 64);
    for (long y = 0; y < picture.nr(); ++y)
        for (long x = 0; x < picture.nc(); ++x)
            picture[y][x] = static_cast<unsigned char>((x * 7 + y * 13) & 0xFF);
    const dlib::full_object_detection face = predictor(picture, dlib::rectangle(8, 8, 55, 55));
    for (unsigned long i = 0; i < face.num_parts(); ++i) {
        const dlib::point& p = face.part(i);
        const long reach = 1L << 20;
        if (p.x() < -reach || p.x() > reach || p.y() < -reach || p.y() > reach) {
            std::fprintf(stderr, "a landmark model the check accepts places a point at %ld, %ld\n", p.x(), p.y());
            std::abort();
        }
    }
    const std::string first = Serialised(predictor);
    dlib::shape_predictor again;
    std::istringstream in(first);
    dlib::deserialize(again, in);
    if (Serialised(again) != first) {
        std::fprintf(stderr, "a landmark model serialises to other bytes once read back\n");
        std::abort();
    }
    return 0;
}
