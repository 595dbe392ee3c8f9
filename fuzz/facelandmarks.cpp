// The 68-point landmark model file as the face engine reads it: the engine's own check of the
// file first, then dlib's deserialisation of a shape predictor. Bytes the check accepts must
// read in dlib and serialise to bytes that read and serialise again unchanged; bytes it
// refuses never reach dlib, which would believe their counts and allocate for them.

#include "faces/landmarkmodel.h"

#include <QByteArray>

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
