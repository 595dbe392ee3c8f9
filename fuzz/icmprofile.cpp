// A job's stored colour profile as the program reads it: the tag walk for its texts (as the
// colour management dialog shows them, with and without the source filter), then LittleCMS
// opening it from memory and, when it takes it, converting a few pixels through it. A
// refusal is expected; a crash, a read outside the input or a leak is a finding.

#include "foundation/icc.h"
#include "imaging/icm/colorspace.h"
#include "imaging/icm/icmtransform.h"
#include "imaging/icm/profiledescription.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <new>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Deep copies, so that a read past the input is one past a heap block of its size.
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    try {
        icc::MemorySource source(bytes.constData(), std::size_t(bytes.size()));
        ProfileDescription texts;
        ReadProfileDescription(source, RgbSourceFilter(), texts);
        ReadProfileDescription(source, {}, texts);

        QString error;
        if (const ColorSpacePtr space = ColorSpace::FromProfileBytes(bytes, &error)) {
            for (int intent = 0; intent <= 3; ++intent) {
                if (const auto transform = IcmTransform::Get(space, ColorSpace::SRgbDevice(), intent, &error)) {
                    QImage image(4, 2, QImage::Format_ARGB32);
                    image.fill(qRgba(200, 100, 50, 128));
                    transform->Apply(image);
                }
            }
            // Fuzzed profiles are all different: the cache would only grow.
            IcmTransform::ClearCache();
        } else if (error.isEmpty()) {
            __builtin_trap();
        }
    } catch (const std::bad_alloc&) {
        // A huge declared size may not be had; that is a refusal too.
    }
    return 0;
}
