#include "document/store/chromakey.h"

#include "foundation/archive.h"
#include "imaging/keying.h"
#include "platform/prompt.h"

#include <algorithm>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const WORD kSchemaParameters = 0x0100; // a colour-parameter key
const WORD kSchemaProfile = 0x0200;    // a profile key
const WORD kSchemaSamples = 0x0300;    // a profile key with its samples as texts

// The place an unknown major version names in its message, the same in every build.
const char* const kBadSchemaFile = "chromakey";
const int kBadSchemaLine = 282;

const DWORD kKindParameters = 0;
const DWORD kKindProfile = 1;

bool SameParameters(const ChromaKey& a, const ChromaKey& b)
{
    return a.ColourWord == b.ColourWord && a.Param1 == b.Param1 && a.Param2 == b.Param2 && a.Param3 == b.Param3
        && a.Level1 == b.Level1 && a.Level2 == b.Level2;
}

// A decimal token as the engine's texts hold it; text that is no number is 0, and a number
// too large for a sample saturates.
LONG TokenValue(const std::string& token)
{
    const long long value = std::strtoll(token.c_str(), nullptr, 10);
    using Limits = std::numeric_limits<LONG>;
    return LONG(std::min<long long>(std::max<long long>(value, Limits::min()), Limits::max()));
}

} // namespace

bool operator==(const ChromaKey& a, const ChromaKey& b)
{
    if (a.Kind != b.Kind || a.IsOn != b.IsOn || a.Opaque != b.Opaque || a.Garbage != b.Garbage)
        return false;
    return a.Kind == kKindProfile ? a.Profile == b.Profile : SameParameters(a, b);
}

bool IsDefaultChromaKey(const ChromaKey& key)
{
    // A profile key without a profile keys nothing, but its regions are the user's work: a
    // key switched off keeps them for when it is switched on again.
    if (key.Kind == kKindProfile)
        return key.Profile.empty() && key.Opaque.isEmpty() && key.Garbage.isEmpty();
    const ChromaKey initial;
    return key.Kind == initial.Kind && key.IsOn == initial.IsOn && key.Opaque.isEmpty() && key.Garbage.isEmpty()
        && SameParameters(key, initial);
}

// 0x0100: u8 on | u32 colour word | u16 param 1 | u16 param 2 | u16 param 3 | f32 level 1 | f32 level 2
// 0x0200: u8 on | profile (8-bit text)
// 0x0300: u8 on | profile | opaque samples text | garbage samples text
Archive& operator<<(Archive& ar, const ChromaKey& key)
{
    const BYTE on = key.IsOn ? 1 : 0;
    if (!key.Opaque.isEmpty() || !key.Garbage.isEmpty()) {
        ar.WriteSchema(kSchemaSamples);
        ar << on << key.Profile << FormatChromaKeySamples(key.Opaque) << FormatChromaKeySamples(key.Garbage);
    } else if (key.Kind == kKindProfile) {
        ar.WriteSchema(kSchemaProfile);
        ar << on << key.Profile;
    } else {
        ar.WriteSchema(kSchemaParameters);
        ar << on << key.ColourWord << key.Param1 << key.Param2 << key.Param3 << key.Level1 << key.Level2;
    }
    return ar;
}

// Fields a form does not hold keep what the target held.
Archive& operator>>(Archive& ar, ChromaKey& key)
{
    const WORD major = ar.ReadSchema() >> 8;
    BYTE on = 0;
    if (major == kSchemaSamples >> 8 || major == kSchemaProfile >> 8) {
        key.Kind = kKindProfile;
        ar >> on;
        key.IsOn = on != 0;
        ar >> key.Profile;
        if (major == kSchemaSamples >> 8) {
            CStringA text;
            ar >> text;
            bool opaqueCut = false, garbageCut = false;
            key.Opaque = ParseChromaKeySamples(text, &opaqueCut);
            ar >> text;
            key.Garbage = ParseChromaKeySamples(text, &garbageCut);
            key.RegionsCut = opaqueCut || garbageCut;
        }
    } else if (major == kSchemaParameters >> 8) {
        key.Kind = kKindParameters;
        ar >> on;
        key.IsOn = on != 0;
        ar >> key.ColourWord >> key.Param1 >> key.Param2 >> key.Param3 >> key.Level1 >> key.Level2;
    } else {
        throw Archive::BadSchema(kBadSchemaFile, kBadSchemaLine);
    }
    return ar;
}

CStringA FormatChromaKeySamples(const QList<ChromaKeySample>& samples)
{
    CStringA text;
    for (const ChromaKeySample& s : samples) {
        char piece[64];
        std::snprintf(piece, sizeof piece, " %i %i %i %i %i", int(s[0]), int(s[1]), int(s[2]), int(s[3]), int(s[4]));
        text += piece;
    }
    return text;
}

// Groups of five numbers, each opening with 0 or 1; the first group that is not ends the
// list. A last group short of only its fifth number is completed with 0. Tokens are taken
// one at a time, so a damaged text costs no more than the regions kept.
QList<ChromaKeySample> ParseChromaKeySamples(const CStringA& text, bool* cut)
{
    if (cut)
        *cut = false;
    const char* const separators = "\r\n\t ";
    std::size_t at = 0;
    const auto nextToken = [&](std::string* token) {
        const std::size_t start = text.find_first_not_of(separators, at);
        if (start == CStringA::npos) {
            at = text.size();
            return false;
        }
        std::size_t end = text.find_first_of(separators, start);
        if (end == CStringA::npos)
            end = text.size();
        *token = text.substr(start, end - start);
        at = end;
        return true;
    };

    QList<ChromaKeySample> samples;
    for (;;) {
        ChromaKeySample sample{};
        std::size_t taken = 0;
        std::string token;
        while (taken < 5 && nextToken(&token))
            sample[taken++] = TokenValue(token);
        if (taken < 4 || (sample[0] != 0 && sample[0] != 1))
            break;
        if (samples.size() == ovuImage::kMaxKeyRegions) {
            if (cut)
                *cut = true;
            break;
        }
        samples.append(sample);
        if (taken < 5)
            break;
    }
    return samples;
}

void ReportChromaKeyCut(const CStringW& file, const CObjectID& image)
{
    const QString name = file.empty() ? image.toQString() : QString::fromStdU16String(file);
    AfxMessageBox(QStringLiteral("The chroma key of the image \"%1\" has more than %2 drawn regions of one kind. "
                                 "Only the first %2 of each kind are kept.")
                      .arg(name)
                      .arg(ovuImage::kMaxKeyRegions),
                  MB_OK | MB_ICONWARNING);
}
