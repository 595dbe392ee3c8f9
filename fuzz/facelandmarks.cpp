// The 68-point landmark model file as the face engine reads it (dlib's deserialisation of a
// shape predictor). Bytes that are no such model are refused with dlib's serialisation error
// or a standard exception; a model that reads must serialise to bytes that read and
// serialise again unchanged.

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
    dlib::shape_predictor predictor;
    try {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        dlib::deserialize(predictor, in);
    } catch (const std::exception&) {
        return 0;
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
