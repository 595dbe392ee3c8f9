/*
 * Reads heights from text, loads, shrinks and writes pictures, and makes random keys. The loaders
 * and ShrinkBitmap share one calculation, which turns a byte budget into a target size, and one
 * resampling step, whose method depends on a process-wide switch. Loading works the size out while
 * the picture is being read, whereas ShrinkBitmap works on a picture already in memory and leaves
 * the original alone. ShrinkBitmap answers the errors it expects with null, but the loaders let a
 * failure to create an engine picture reach the caller as an exception.
 */
#include "document/store/documentruntime.h"

#include "document/store/peopletypes.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "foundation/systemhelpers.h"
#include "imaging/ovuimage.h"
#include "platform/storage/storageapi.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Atomic so that it can be switched while other threads resample. Reduce reads it once per
// picture, so a change affects only the reductions that start later.
std::atomic<bool> resizeDraftOnly{false};

constexpr char16_t kKeyAlphabet[] = u"23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr int kKeyLength = 8;
constexpr qint64 kSinkChunk = 65536;

bool IsWideSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The leading integer as the C run time's _wtoi reads it; out-of-range values are clamped.
int LeadingInt(const CStringW& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsWideSpace(text[i]))
        ++i;
    bool negative = false;
    // At most one sign is consumed, so "+-5" stops at the second sign and reads as 0.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    // Limiting the value at each digit keeps a long row of digits from overflowing 64 bits. The
    // limit is one above INT_MAX so that "-2147483648" still reaches INT_MIN; the clamp below
    // brings a positive value back to INT_MAX.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<qint64>(value * 10 + (text[i] - u'0'), qint64(INT_MAX) + 1);
    value = negative ? -value : value;
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

// A character value less 32, as an unsigned 16-bit number.
int IndicatorValue(char16_t c)
{
    // 'A', which is 65, gives 33. A character below the space wraps round to the top of the range:
    // 31 gives 65535.
    return int(std::uint16_t(c - 32));
}

std::int32_t Wrap32(qint64 value)
{
    // Keeps the low 32 bits and reads them as signed, so 2147483648 becomes -2147483648. Going
    // through unsigned types avoids signed overflow.
    return std::int32_t(std::uint32_t(std::uint64_t(value)));
}

// A new, initialised picture of the engine.
ovuImage::ImagePtr NewPicture(std::shared_ptr<ovuImage::IImageExtended>* ext)
{
    ovuImage::ImagePtr picture;
    HRESULT hr = ovuImage::CreateImage(&picture);
    if (FAILED(hr))
        THROW_HR(hr);
    // The second interface refers to the same picture, so what is loaded through ext appears in
    // the picture returned. Initialize has to succeed before either is handed out.
    hr = ovuImage::QueryInterface(picture, ext);
    if (FAILED(hr))
        THROW_HR(hr);
    if (FAILED(hr = (*ext)->Initialize(0)))
        ThrowComError(hr, ovuImage::IID_IImageExtended);
    return picture;
}

// Copies into a freshly initialised picture, so that later changes to the copy leave the source
// alone. Failures are thrown as CMyException or _com_error, the two types ShrinkBitmap catches.
ovuImage::ImagePtr NewCopyOf(const ovuImage::ImagePtr& picture)
{
    ovuImage::ImagePtr copy;
    if (FAILED(ovuImage::CreateImage(&copy)) || !copy)
        THROW_MY(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP");
    std::shared_ptr<ovuImage::IImageExtended> ext;
    HRESULT hr = ovuImage::QueryInterface(copy, &ext);
    if (FAILED(hr))
        THROW_MY(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP");
    if (FAILED(hr = ext->Initialize(0)))
        ThrowComError(hr, ovuImage::IID_IImageExtended);
    if (FAILED(hr = copy->CopyFrom(picture.get())))
        ThrowComError(hr, ovuImage::IID_IImage);
    return copy;
}

// The size ShrinkBitmap gives a picture of width x height, and whether that reduces it.
struct Reduction {
    LONG width = 0;
    LONG height = 0;
    bool reduce = false;
};

// The budget is the number of bytes the uncompressed pixels may take, and 0 means no limit. A 4000
// x 3000 picture at 3 bytes a pixel needs 36,000,000 bytes; with a budget of 9,000,000 the factor
// is the root of 0.25, so it becomes 2000 x 1500.
Reduction ReductionFor(LONG w, LONG h, DWORD budget, int bytesPerPixel)
{
    Reduction r{w, h, false};
    if (budget == 0)
        return r;
    const std::int32_t product = Wrap32(qint64(w) * h * bytesPerPixel);
    // An empty picture (or a product past 32 bits) has nothing to reduce.
    if (product > 0) {
        // The square root is taken because the factor applies to both sides, and the area shrinks
        // by its square.
        const double factor = std::sqrt(double(budget) / double(product));
        if (factor < 1) {
            r.width = LONG(w * factor);
            r.height = LONG(h * factor);
            // Truncation can turn a picture that is not square into a square one. At factor 0.5,
            // 101 x 100 would give 50 x 50; the longer side gets its pixel back and the result is
            // 51 x 50. This can exceed the budget by one row or column.
            if (r.width == r.height && w != h) {
                if (w > h)
                    ++r.width;
                else
                    ++r.height;
            }
        }
    }
    r.reduce = r.width < w && r.height < h;
    return r;
}

// Resamples the picture in place, so a caller that must keep the original has to pass a copy.
HRESULT Reduce(const ovuImage::ImagePtr& picture, const Reduction& r, int depth)
{
    return GetResizeDraftOnly() ? picture->ResampleAlt(r.width, r.height, depth)
                                : picture->Resample(r.width, r.height, depth);
}

// False when the stream can tell its length and holds nothing from its position on.
bool HasBytes(IStream* stream)
{
    ULONGLONG position = 0, size = 0;
    if (SUCCEEDED(stream->Seek(0, STREAM_SEEK_CUR, &position)) && SUCCEEDED(stream->Seek(0, STREAM_SEEK_END, &size))) {
        // Puts the stream back where the caller left it; without this the loader would start at
        // the end and find nothing.
        stream->Seek(LONGLONG(position), STREAM_SEEK_SET, nullptr);
        if (size == 0)
            return false;
    }
    // A stream that cannot seek counts as having bytes, and the loader decides whether they are
    // usable.
    return true;
}

// The load callback receives a chooser that it calls with the full size once that is known. The
// chooser answers with the target size and also records it, so that the step after loading can
// resample to exactly that size. If the chooser is not called, the reduction keeps its defaults
// and the picture is returned as loaded.
template <class Load>
ovuImage::ImagePtr LoadReduced(DWORD budget, int bytesPerPixel, int depth, Load&& load)
{
    std::shared_ptr<ovuImage::IImageExtended> ext;
    ovuImage::ImagePtr picture = NewPicture(&ext);
    Reduction reduction;
    // Captures locals by reference, so the loader may use it during the load but must not keep it.
    const ovuImage::SizeChooser chooser = [&](const QSize& full) {
        reduction = ReductionFor(full.width(), full.height(), budget, bytesPerPixel);
        return QSize(reduction.width, reduction.height);
    };
    if (FAILED(load(*ext, chooser)))
        return nullptr;
    if (reduction.reduce && FAILED(Reduce(picture, reduction, depth)))
        return nullptr;
    return picture;
}

// Removes the file on every way out of the scope. It cannot be copied, since each copy would try
// to remove the same file.
class TemporaryFileRemover {
public:
    explicit TemporaryFileRemover(const QString& path) : m_path(path) {}
    ~TemporaryFileRemover() { QFile::remove(m_path); }
    TemporaryFileRemover(const TemporaryFileRemover&) = delete;
    TemporaryFileRemover& operator=(const TemporaryFileRemover&) = delete;

private:
    QString m_path;
};

// A new picture that the loader fills from the stream; null for an empty stream or bytes
// the loader refuses.
ovuImage::ImagePtr PictureFromStream(IStream* stream, HRESULT (ovuImage::IImageExtended::*load)(IStream*, LONG))
{
    if (!stream || !HasBytes(stream))
        return nullptr;
    std::shared_ptr<ovuImage::IImageExtended> ext;
    ovuImage::ImagePtr picture = NewPicture(&ext);
    if (FAILED(((*ext).*load)(stream, 0)))
        return nullptr;
    return picture;
}

} // namespace

int ParseHeight(const CStringW& text)
{
    // Accepts feet followed by apostrophes or hyphens, then optional inches. 5'10" is 70 inches or
    // 177.8 cm and gives 177; 6' alone has empty inches, read as 0, and gives 182. Text without
    // this pattern is taken as a plain number, so "178" stays 178.
    static const QRegularExpression feetAndInches(QStringLiteral("[ ]?([0-9]+)['-]+([ ]?[0-9]+)?[\"]?"));
    const QRegularExpressionMatch match = feetAndInches.match(QString::fromStdU16String(text));
    if (!match.hasMatch())
        return LeadingInt(text);
    const qint64 feet = LeadingInt(match.captured(1).toStdU16String());
    const qint64 inches = LeadingInt(match.captured(2).toStdU16String());
    const double centimetres = double(feet * 12 + inches) * 2.54;
    // Clamped while still a double, because converting a value outside the range of int is
    // undefined.
    return int(std::clamp(std::trunc(centimetres), double(INT_MIN), double(INT_MAX)));
}

int HeightFromText(const CStringW& text, const HeightSettings& settings)
{
    if (text.empty())
        return 0;
    const bool usable = settings.IndicatorCode1 != 0 && settings.IndicatorCode2 != 0 &&
                        !settings.IndicatorHeight1.empty() && !settings.IndicatorHeight2.empty();
    // A single character is read as an indicator only when both codes and both heights are set;
    // even "5" is then an indicator and not a number. Longer text is parsed as a height.
    if (text.size() != 1 || !usable)
        return ParseHeight(text);
    const int h1 = ParseHeight(settings.IndicatorHeight1);
    const int h2 = ParseHeight(settings.IndicatorHeight2);
    // The two code and height pairs must define a sloping line. An unreadable height parses as 0
    // and also ends here, and equal codes would make the division below divide by zero.
    if (h1 == 0 || h2 == 0 || h1 == h2 || settings.IndicatorCode1 == settings.IndicatorCode2)
        return 0;
    const int c = IndicatorValue(text[0]);
    const int code1 = IndicatorValue(settings.IndicatorCode1);
    const int code2 = IndicatorValue(settings.IndicatorCode2);
    // 32-bit arithmetic as the height indicators always used, without its overflow traps.
    const std::int32_t product = Wrap32(qint64(c - code1) * Wrap32(qint64(h2) - h1));
    // The height follows the line through the two points. With 'A' at 100 and 'K' at 200, 'F' lies
    // 5 of 10 steps along: 5 * 100 / 10 is 50, which gives 150. Characters outside the two codes
    // extend the same line, so 'M' gives 220.
    const std::int32_t span = code2 - code1;
    // Dividing the smallest 32-bit number by -1 overflows, so that divisor is handled as a
    // negation in 64 bits.
    const qint64 quotient = span == -1 ? Wrap32(-qint64(product)) : product / span;
    return Wrap32(qint64(h1) + quotient);
}

void SetResizeDraftOnly(bool on)
{
    resizeDraftOnly.store(on);
}

bool GetResizeDraftOnly()
{
    return resizeDraftOnly.load();
}

// Without alwaysCopy, a picture that already fits comes back as the same object, shared with the
// caller, who must not change it as if it were a copy. With alwaysCopy a non-null result is a
// separate picture, even when nothing was reduced.
ovuImage::ImagePtr ShrinkBitmap(const ovuImage::ImagePtr& picture, DWORD budget, int bytesPerPixel, int depth,
                                bool alwaysCopy)
{
    try {
        if (!picture)
            return nullptr;
        if (budget == 0)
            return alwaysCopy ? NewCopyOf(picture) : picture;
        LONG w = 0, h = 0;
        if (FAILED(picture->GetWidth(&w)) || FAILED(picture->GetHeight(&h)))
            return nullptr;
        const Reduction reduction = ReductionFor(w, h, budget, bytesPerPixel);
        const bool reduce = reduction.reduce;
        if (!reduce && !alwaysCopy)
            return picture;
        // Copied before reducing, because Reduce would otherwise change the caller's picture.
        ovuImage::ImagePtr copy = NewCopyOf(picture);
        if (reduce && FAILED(Reduce(copy, reduction, depth)))
            return nullptr;
        return copy;
    } catch (const CMyException&) {
        return nullptr; // shrinking is best effort: the caller goes on without the picture
    } catch (const _com_error&) {
        return nullptr;
    }
}

ovuImage::ImagePtr ShrinkBitmapRgb24(const ovuImage::ImagePtr& picture, DWORD budget, bool alwaysCopy)
{
    // Three bytes and 24 bits a pixel: a budget of 3,000,000 bytes leaves room for a 1000 x 1000
    // picture. The gray variant fits three times as many pixels in the same budget.
    return ShrinkBitmap(picture, budget, 3, 24, alwaysCopy);
}

ovuImage::ImagePtr ShrinkBitmapGray8(const ovuImage::ImagePtr& picture, DWORD budget, bool alwaysCopy)
{
    return ShrinkBitmap(picture, budget, 1, 8, alwaysCopy);
}

ovuImage::ImagePtr LoadImageFromStream(IStream* stream)
{
    return PictureFromStream(stream, &ovuImage::IImageExtended::LoadFromStream);
}

ovuImage::ImagePtr ReadImageFromStream(IStream* stream)
{
    return PictureFromStream(stream, &ovuImage::IImageExtended::LoadEncodedFromStream);
}

bool WriteImageToStream(const ovuImage::ImagePtr& picture, IStream* stream, int quality)
{
    std::shared_ptr<ovuImage::IImageExtended> ext;
    if (!stream || FAILED(ovuImage::QueryInterface(picture, &ext)))
        return false;
    // The quality goes to the encoder unchanged here, whereas WriteImageToSink raises it by one.
    return SUCCEEDED(ext->SaveEncodedToStream(stream, ovuImage::FILETYPE_JPEG, 0, quality));
}

bool WriteMaskToStream(const ovuImage::ImagePtr& picture, IStream* stream)
{
    std::shared_ptr<ovuImage::IImageExtended> ext;
    if (!stream || FAILED(ovuImage::QueryInterface(picture, &ext)))
        return false;
    return SUCCEEDED(ext->SaveEncodedToStream(stream, ovuImage::FILETYPE_MASK, 8, 0));
}

ovuImage::ImagePtr LoadImageFromStream(IStream* stream, DWORD budget, int bytesPerPixel, int depth)
{
    // Tested before LoadReduced so that no engine picture is created for a stream with nothing to
    // read.
    if (!stream || !HasBytes(stream))
        return nullptr;
    return LoadReduced(budget, bytesPerPixel, depth, [stream](ovuImage::IImageExtended& picture, const auto& chooser) {
        return picture.LoadFromStreamReduced(stream, chooser);
    });
}

ovuImage::ImagePtr LoadImageFromFile(const QString& path, DWORD budget, int bytesPerPixel, int depth)
{
    if (path.isEmpty())
        return nullptr;
    return LoadReduced(budget, bytesPerPixel, depth, [&path](ovuImage::IImageExtended& picture, const auto& chooser) {
        return picture.LoadFileReduced(path, chooser);
    });
}

bool WriteImageToSink(const ovuImage::ImagePtr& picture, IStream* stream, int quality)
{
    if (!picture || !stream)
        return false;
    // Quality 0 asks for PNG. A picture with transparency also becomes PNG whatever the quality,
    // because JPEG has no alpha channel; if the transparency cannot be determined, the picture
    // counts as opaque.
    bool lossless = quality == 0;
    if (!lossless) {
        bool transparent = false;
        lossless = SUCCEEDED(picture->HasTransparency(&transparent)) && transparent;
    }
    const LONG fileType = lossless ? ovuImage::FILETYPE_PNG : ovuImage::FILETYPE_JPEG;
    const LONG qualityValue = lossless ? 0 : quality + 1;

    QString path;
    if (!GetTempFileName(QDir::tempPath(), QStringLiteral("~ov"), 0, path))
        return false;
    // Declared before the QFile below, so the file is closed before it is removed; Windows does
    // not delete a file that is still open.
    const TemporaryFileRemover remover(path);
    if (FAILED(picture->SaveFile(path, fileType, 24, qualityValue)))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray chunk(int(kSinkChunk), '\0');
    // Ends with true only after the whole file has been copied. A failure part way leaves the
    // earlier chunks in the stream, so the caller must discard what was written when the answer is
    // false.
    for (;;) {
        const qint64 got = file.read(chunk.data(), kSinkChunk);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        // A stream that takes fewer bytes than it was given has lost the picture.
        ULONG written = 0;
        if (FAILED(stream->Write(chunk.constData(), ULONG(got), &written)) || written != ULONG(got))
            return false;
    }
}

namespace {

// Random draws for RandomIntOf, filled many at a time: a call to the system's source costs
// more than making a key.
class Draws {
public:
    // At least four values are held, because with an empty buffer Next would read past its end
    // even after a refill.
    explicit Draws(std::size_t expected) : m_values(std::max<std::size_t>(expected, 4)) { Refill(); }
    std::int32_t Next()
    {
        if (m_next == m_values.size())
            Refill();
        return m_values[m_next++];
    }

private:
    void Refill()
    {
        FillRandom(m_values.data(), m_values.size() * sizeof(std::int32_t));
        m_next = 0;
    }
    std::vector<std::int32_t> m_values;
    std::size_t m_next = 0;
};

// A key from its random units: each picks a character; a run of letters holding a vowel is
// broken by a random character, drawn as RandomInt draws (draw() gives its bytes).
template <class Draw>
CStringW KeyOfUnits(const char16_t* units, Draw&& draw)
{
    CStringW key(kKeyLength, u'2');
    // The low five bits choose among the 32 characters, so each is equally likely. A unit of 40
    // leaves 8 and gives 'A'.
    for (int i = 0; i < kKeyLength; ++i)
        key[std::size_t(i)] = kKeyAlphabet[units[i] & 0x1F];

    // Counts the letters in a row and, among them, those that are not A, E or U. The two numbers
    // differ exactly when the run holds a vowel.
    int run = 0, hard = 0;
    for (int i = 0; i < kKeyLength; ++i) {
        const char16_t c = key[std::size_t(i)];
        if (c < u'A') {
            run = hard = 0;
            continue;
        }
        ++run;
        if (c != u'A' && c != u'E' && c != u'U')
            ++hard;
        // Four letters in a row with a vowel are broken, as in ABCD, where run is 4 and hard is 3.
        // BCDF has 4 and 4 and stays.
        if (run > 3 && hard != run) {
            // Counted back from the current character, so the replaced place lies inside the run:
            // at index 5 with back 2 it is index 3.
            const int back = RandomIntOf(draw(), run - 1);
            key[std::size_t(i - back)] = kKeyAlphabet[RandomIntOf(draw(), 8, true)];
            run = hard = 0;
            // Scan again from the start: the replacement may itself be "A" and join a
            // run, and no run holding a vowel may survive (RandomUserKey does the same).
            i = -1;
        }
    }
    return key;
}

} // namespace

CStringW MakeRandomKey()
{
    // One fill supplies the eight units; the system's source is asked again only when a run has to
    // be broken.
    char16_t units[kKeyLength];
    FillRandom(units, sizeof units);
    return KeyOfUnits(units, [] {
        std::int32_t drawn = 0;
        FillRandom(&drawn, sizeof drawn);
        return drawn;
    });
}

// Fills the units for the whole batch in one call, eight to a key. The keys are not compared with
// each other, so a caller that needs distinct ones must check. A count of 0 gives an empty list.
std::vector<CStringW> MakeRandomKeys(std::size_t count)
{
    std::vector<char16_t> units(count * kKeyLength);
    FillRandom(units.data(), units.size() * sizeof(char16_t));
    // About two runs a key are broken, each by two draws.
    Draws draws(count * 4);
    std::vector<CStringW> keys;
    keys.reserve(count);
    // The draws are shared by reference, so each key continues where the previous one stopped and
    // no drawn value is used twice.
    for (std::size_t i = 0; i < count; ++i)
        keys.push_back(KeyOfUnits(&units[i * kKeyLength], [&draws] { return draws.Next(); }));
    return keys;
}
