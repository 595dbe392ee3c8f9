// The chroma-key record over arbitrary bytes: its reader may refuse them only with the
// archive failures, and a key it read writes to bytes that read and write again unchanged.
// The same bytes as a samples text: the parse of any text succeeds, and the text formatted
// from its samples parses back to the same samples.

#include "document/store/chromakey.h"

#include "roundtrip.h"

#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void checkSamplesText(const uint8_t* data, size_t size)
{
    const CStringA text(reinterpret_cast<const char*>(data), size);
    const QList<ChromaKeySample> samples = ParseChromaKeySamples(text);
    if (ParseChromaKeySamples(FormatChromaKeySamples(samples)) != samples) {
        std::fprintf(stderr, "formatted samples do not parse back to the same samples\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CheckRecord<ChromaKey>(data, size);
    checkSamplesText(data, size);
    return 0;
}
