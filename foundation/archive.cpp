/*
 * Turns values into a byte sequence and back: numbers in little-endian order, texts and byte
 * blocks behind a length, safe arrays behind their shape, variants behind their type word. The
 * typed operators are built on Read and Write, which ArchiveMemory carries out on a buffer and
 * ArchiveStream on an IStream. Apart from the variants' and arrays' type words the data does not
 * say what it holds, so values must be read in the order and with the types they were written.
 * Failures leave as exceptions, and the readers mostly build a value aside and assign it only when
 * it is complete.
 */
#include "foundation/archive.h"

#include "foundation/archivetext.h"

#include "platform/ansi.h"
#include "platform/hresult.h"
#include "platform/safearray.h"
#include "platform/storage/storageapi.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace archivetext;

// Ends the text of each archive exception built here, since what() returns the stored text and not
// the wording of the standard library's base class.
const char* const kStreamError = "iostream stream error";

// Arrays of strings, variants and the like keep only their shape on the archive; a shape
// with more cells than this is taken as damaged data rather than allocated.
constexpr quint64 kMaxCellsWithoutBody = 0x10000;
// Cell counts are multiplied up to this cap only (beyond it nothing can be allocated).
constexpr quint64 kCellLimit = quint64(1) << 40;

// Where the text of an archive failure names its source: the name after the last
// backslash, and after the last slash for the paths of this platform.
std::string baseName(const char* file)
{
    // A null file name becomes an empty one, because building a std::string from null is
    // undefined.
    const std::string path = file ? file : "";
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string locatedText(const std::string& message, const char* file, int line)
{
    // For "End of file" raised in src/a.cpp at 12 the text is "Archive Exception [End of file]", a
    // line feed, then "a.cpp(12): iostream stream error".
    return "Archive Exception [" + message + "]\n" + baseName(file) + "(" + std::to_string(line) + "): " + kStreamError;
}

// The system's text of a code: at most 511 bytes, one final line feed dropped (the
// carriage return before it stays), "Unknown error" when there is none.
std::string messageOf(HRESULT hr)
{
    if (IsItfCodeFrom200(hr))
        return "Unknown error";
    std::string text = ansi::toStd(HResultMessage(hr));
    // The cut comes before the line feed is dropped, so a long text loses its final line feed only
    // if that falls on byte 511.
    if (text.size() > 511)
        text.resize(511);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text.empty() ? std::string("Unknown error") : text;
}

// Element types whose bytes are stored with a safe array, and their sizes.
DWORD storedElementSize(VARTYPE vt)
{
    // A size of 0 tells the callers that only the shape of such an array is archived. The writer
    // and the reader both ask here, so a type added to this list changes the stored form for both.
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_BOOL:
    case VT_UI2:
        return 2;
    case VT_I4:
    case VT_R4:
    case VT_ERROR:
    case VT_UI4:
        return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return 8;
    default:
        return 0;
    }
}

// Lays the element runs of an array out in the stored order: for every combination of
// the indices of dimensions 2 to d (dimension 2 advancing first), the run of dimension 1.
// `visit` gets the run's first element and its byte length.
template <typename Visit>
void forEachRun(SAFEARRAY* array, Visit visit)
{
    const UINT d = SafeArrayGetDim(array);
    std::vector<LONGLONG> lower(d), upper(d);
    for (UINT k = 0; k < d; ++k) {
        LONG lb = 0;
        SafeArrayGetLBound(array, k + 1, &lb);
        lower[k] = lb;
        // The bounds lie in the array in reverse order, so with two dimensions the count of
        // dimension 1 is in rgsabound[1]. The sum is made in 64 bits, as a high lower bound plus
        // the count can pass the range of LONG.
        upper[k] = LONGLONG(lb) + LONGLONG(array->rgsabound[d - 1 - k].cElements) - 1;
        if (upper[k] < lower[k])
            return; // an empty dimension: no elements at all
    }
    // Dimension 1 is contiguous in memory and is handed over whole: three 4-byte elements make a
    // run of 12 bytes.
    const DWORD runBytes = DWORD(array->cbElements * (upper[0] - lower[0] + 1));
    std::vector<LONGLONG> index(lower);
    std::vector<LONG> at(d);
    for (;;) {
        // Index 0 stays at its lower bound throughout, so the address obtained is that of the
        // start of a run.
        for (UINT k = 0; k < d; ++k)
            at[k] = LONG(index[k]);
        void* first = nullptr;
        const HRESULT hr = SafeArrayPtrOfIndex(array, at.data(), &first);
        if (FAILED(hr))
            THROW_ARCHIVE_HR(hr);
        visit(static_cast<BYTE*>(first), runBytes);
        // Counts like an odometer from dimension 2 up: a dimension that passes its upper bound
        // goes back to its lower one and carries into the next. An array of 2 x 3 gives three runs
        // of two elements.
        UINT k = 1;
        for (; k < d; ++k) {
            if (++index[k] <= upper[k])
                break;
            index[k] = lower[k];
        }
        // The carry ran out of the last dimension, so each combination has been visited. With one
        // dimension this holds right after the single run.
        if (k >= d)
            return;
    }
}

// Holds an array locked while its elements are read or written.
class ArrayLock {
public:
    explicit ArrayLock(SAFEARRAY* array) : m_array(array)
    {
        // When locking fails the constructor throws, the destructor does not run, and no unlock is
        // made for a lock that was never taken.
        const HRESULT hr = SafeArrayLock(array);
        if (FAILED(hr))
            THROW_ARCHIVE_HR(hr);
    }
    ~ArrayLock() { SafeArrayUnlock(m_array); }
    // A copy would unlock the same array a second time.
    ArrayLock(const ArrayLock&) = delete;
    ArrayLock& operator=(const ArrayLock&) = delete;

private:
    // Borrowed: the array must outlive the lock, which never destroys it.
    SAFEARRAY* m_array;
};

} // namespace

// ---- Exceptions -----------------------------------------------------------------------

Archive::Exception::Exception(HRESULT hr, const char* file, int line)
    : Exception(messageOf(hr), file, line)
{
}

// The text is held by a shared pointer, so copying the exception while it is thrown or caught
// shares it and allocates nothing.
Archive::Exception::Exception(const std::string& message, const char* file, int line)
    : std::ios_base::failure(message, std::io_errc::stream),
      m_text(std::make_shared<const std::string>(locatedText(message, file, line)))
{
}

// The form without a source position: "End of file" becomes "End of file: iostream stream error".
Archive::Exception::Exception(const std::string& message)
    : std::ios_base::failure(message, std::io_errc::stream),
      m_text(std::make_shared<const std::string>(message + ": " + kStreamError))
{
}

const char* Archive::Exception::what() const noexcept
{
    return m_text->c_str();
}

Archive::EndOfFile::EndOfFile() : Exception("End of file") {}

Archive::EndOfFile::EndOfFile(const char* file, int line) : Exception("End of file", file, line) {}

Archive::BadSchema::BadSchema(const char* file, int line) : Exception("Bad schema", file, line) {}

// ---- Base operations ------------------------------------------------------------------

Archive::~Archive() = default;

void Archive::Truncate()
{
    // A seek by 0 from the current position moves nothing and only returns the position, which
    // becomes the new size.
    SetSize(DWORD(Seek(0, 1)));
}

void Archive::Clear()
{
    // Going to the start first matters: SetSize of a memory archive leaves the position alone, and
    // a later write at the old position would fill the space before it with zeros.
    SetSize(DWORD(Seek(0, 0)));
}

void Archive::ReadExact(void* destination, DWORD n)
{
    // Read may deliver fewer bytes than asked for; here that is an error. The bytes it did deliver
    // are consumed, and the position is not put back.
    if (Read(destination, n) < n)
        throw EndOfFile();
}

void Archive::WriteBytes(const void* source, DWORD n)
{
    Write(source, n);
}

// ---- Fixed-size values ------------------------------------------------------------------

namespace {

// Puts the number together by shifts, so the result does not depend on the byte order of the
// machine: the bytes 02 01 give 0x0102. The parameter is a reference to an array of exactly the
// value's size, so a buffer of another length does not compile.
template <typename T>
T fromLittleEndian(const unsigned char (&b)[sizeof(T)])
{
    std::uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= std::uint64_t(b[i]) << (8 * i);
    T out;
    // The number is first narrowed to an integer of the value's own size. Copying straight from
    // the 64-bit one would take its high bytes on a big-endian machine. The copy keeps the bit
    // pattern, which is what signed and floating types need.
    if constexpr (sizeof(T) == 1) {
        const std::uint8_t x = std::uint8_t(v);
        std::memcpy(&out, &x, 1);
    } else if constexpr (sizeof(T) == 2) {
        const std::uint16_t x = std::uint16_t(v);
        std::memcpy(&out, &x, 2);
    } else if constexpr (sizeof(T) == 4) {
        const std::uint32_t x = std::uint32_t(v);
        std::memcpy(&out, &x, 4);
    } else {
        std::memcpy(&out, &v, 8);
    }
    return out;
}

// The reverse of fromLittleEndian: the value's bits go into an unsigned integer of the same size
// and leave it lowest byte first, so 0x0102 becomes 02 01.
template <typename T>
void toLittleEndian(T value, unsigned char (&b)[sizeof(T)])
{
    std::uint64_t v = 0;
    if constexpr (sizeof(T) == 1) {
        std::uint8_t x;
        std::memcpy(&x, &value, 1);
        v = x;
    } else if constexpr (sizeof(T) == 2) {
        std::uint16_t x;
        std::memcpy(&x, &value, 2);
        v = x;
    } else if constexpr (sizeof(T) == 4) {
        std::uint32_t x;
        std::memcpy(&x, &value, 4);
        v = x;
    } else {
        std::memcpy(&v, &value, 8);
    }
    for (size_t i = 0; i < sizeof(T); ++i)
        b[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

// Defines the pair of operators for one type, so the two directions cannot drift apart. The reader
// assigns only after ReadExact has returned, so at the end of the data the value keeps what it
// held.
#define ARCHIVE_FIXED(T)                                                                                             \
    Archive& Archive::operator>>(T& value)                                                                           \
    {                                                                                                                \
        unsigned char b[sizeof(T)];                                                                                  \
        ReadExact(b, sizeof(T));                                                                                     \
        value = fromLittleEndian<T>(b);                                                                              \
        return *this;                                                                                                \
    }                                                                                                                \
    Archive& Archive::operator<<(T value)                                                                            \
    {                                                                                                                \
        unsigned char b[sizeof(T)];                                                                                  \
        toLittleEndian<T>(value, b);                                                                                 \
        WriteBytes(b, sizeof(T));                                                                                    \
        return *this;                                                                                                \
    }

// The size of each type here is part of the stored form. A type added to the list also needs both
// operators declared in the class.
ARCHIVE_FIXED(BYTE)
ARCHIVE_FIXED(signed char)
ARCHIVE_FIXED(WORD)
ARCHIVE_FIXED(SHORT)
ARCHIVE_FIXED(DWORD)
ARCHIVE_FIXED(LONG)
ARCHIVE_FIXED(ULONGLONG)
ARCHIVE_FIXED(LONGLONG)
ARCHIVE_FIXED(float)
ARCHIVE_FIXED(double)

#undef ARCHIVE_FIXED

// ---- Schema word and length prefix ------------------------------------------------------

WORD Archive::ReadSchema()
{
    WORD schema;
    *this >> schema;
    return schema;
}

void Archive::WriteSchema(WORD schema)
{
    *this << schema;
}

// n < 255: n | 255 <= n <= 0xFFFD: FF, u16 n | n >= 0xFFFE: FF, FF FF, u32 n
void Archive::WriteCount(DWORD count)
{
    // The bounds keep two codes free: the byte FF announces a longer form, and the word 0xFFFE
    // after it is the marker of a Unicode text. So 254 is FE, 300 is FF 2C 01, and 65534 already
    // takes the wide form FF FF FF FE FF 00 00.
    if (count < 0xFF) {
        *this << BYTE(count);
    } else if (count < 0xFFFE) {
        *this << BYTE(0xFF) << WORD(count);
    } else {
        *this << BYTE(0xFF) << WORD(0xFFFF) << count;
    }
}

// Undoes WriteCount, and also recognises the three bytes FF FE FF in front of a Unicode text. It
// then returns UnicodeMarker, and the real count still has to be read by a second call.
LONG Archive::ReadCount()
{
    BYTE first;
    *this >> first;
    if (first != 0xFF)
        return first;
    WORD second;
    *this >> second;
    if (second == 0xFFFE)
        return UnicodeMarker;
    if (second != 0xFFFF)
        return second;
    DWORD wide;
    *this >> wide;
    // Wide counts from 0x80000000 on turn negative here, so a caller must test the sign before
    // using the result as a length.
    return LONG(wide);
}

// ---- Texts --------------------------------------------------------------------------------

// "ABC": 03 41 42 43 | U+00E9: FF FE FF 01 E9 00 | empty: 00
Archive& Archive::operator<<(const CStringW& text)
{
    // The prefix has to precede the count, because ReadCount meets the marker first and only then
    // looks for the length.
    QByteArray prefix;
    const QByteArray body = encodeWide(text.data(), text.size(), &prefix);
    WriteBytes(prefix.constData(), DWORD(prefix.size()));
    // The count is in units of the text, not bytes: U+00E9 is stored with count 1 and a body of
    // two bytes.
    WriteCount(DWORD(text.size()));
    WriteBytes(body.constData(), DWORD(body.size()));
    return *this;
}

// Read straight into the text: UTF-16LE bodies unit for unit, 8-bit ASCII widened byte by
// byte where the code page allows; only other 8-bit texts go through the code page.
Archive& Archive::operator>>(CStringW& text)
{
    LONG count = ReadCount();
    // The marker carries no length of its own, so a second count follows, this time in UTF-16
    // units.
    if (count == UnicodeMarker) {
        count = ReadCount();
        // Filled aside and moved over only when complete, so a body that ends early leaves the
        // caller's text as it was.
        CStringW units;
        if (count < 0 || !readUnits(*this, units, count))
            ARCHIVE_EOF();
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
        for (char16_t& unit : units)
            unit = char16_t(unit >> 8 | unit << 8);
#endif
        text = std::move(units);
        return *this;
    }
    if (count < 0)
        ARCHIVE_EOF();
    const auto assign = [&text](const char* bytes, std::size_t n) {
        // Built in one allocation; assign() of a range builds a temporary first.
        if (isAscii(bytes, n) && asciiDecodesAsItself())
            text = CStringW(bytes, bytes + n);
        else
            text = ansi::toUnicode(bytes, int(n)).toStdU16String();
    };
    // The sign was tested above, so the cast is exact. Texts up to kShortText bytes are read on
    // the stack, and only longer ones need a string between.
    if (DWORD(count) <= kShortText) {
        char bytes[kShortText];
        if (count > 0 && Read(bytes, DWORD(count)) < DWORD(count))
            ARCHIVE_EOF();
        assign(bytes, std::size_t(count));
    } else {
        std::string bytes;
        if (!readUnits(*this, bytes, count))
            ARCHIVE_EOF();
        assign(bytes.data(), bytes.size());
    }
    return *this;
}

// Stores the same form as the operator for CStringW, so a text written from one type can be read
// into the other.
Archive& Archive::operator<<(const QString& text)
{
    QByteArray prefix;
    const QByteArray body = encodeWide(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()), &prefix);
    WriteBytes(prefix.constData(), DWORD(prefix.size()));
    WriteCount(DWORD(text.size()));
    WriteBytes(body.constData(), DWORD(body.size()));
    return *this;
}

Archive& Archive::operator>>(QString& text)
{
    const LONG count = ReadCount();
    if (count >= 0 && DWORD(count) <= kShortText) {
        // A short 8-bit text is decoded from the stack, without a byte array between.
        char bytes[kShortText];
        if (count > 0 && Read(bytes, DWORD(count)) < DWORD(count))
            throw EndOfFile();
        text = ansi::toUnicode(bytes, int(count));
        return *this;
    }
    // The count has already been taken from the archive, so it is handed on; reading it again
    // would take the first bytes of the body for a length.
    text = decodeStoredText(readStoredText(*this, count, nullptr, 0));
    return *this;
}

// The bytes go out as they stand behind their count, with no conversion and no Unicode marker.
Archive& Archive::operator<<(const CStringA& text)
{
    WriteCount(DWORD(text.size()));
    WriteBytes(text.data(), DWORD(text.size()));
    return *this;
}

Archive& Archive::operator>>(CStringA& text)
{
    // Accepts both stored forms: an 8-bit body is taken over unchanged, a Unicode one is converted
    // to the ANSI code page.
    const StoredText stored = readStoredText(*this, __FILE__, __LINE__);
    if (stored.unicode)
        text = ansi::toStd(utf16FromBytes(stored.bytes));
    else
        text.assign(stored.bytes.constData(), size_t(stored.bytes.size()));
    return *this;
}

// ---- Byte blocks --------------------------------------------------------------------------

// u32 length, bytes
Archive& Archive::operator<<(const QByteArray& bytes)
{
    *this << DWORD(bytes.size());
    WriteBytes(bytes.constData(), DWORD(bytes.size()));
    return *this;
}

Archive& Archive::operator>>(QByteArray& bytes)
{
    // Byte blocks use a plain 32-bit length, not the shortened count of the texts, so ReadCount
    // must not be used on them.
    DWORD length;
    *this >> length;
    // Read into a separate array, so that a block that ends early leaves the caller's bytes
    // unchanged.
    QByteArray body;
    if (!readBody(*this, body, length))
        throw EndOfFile();
    bytes = body;
    return *this;
}

// ---- Safe arrays ------------------------------------------------------------------------

// u16 element type, u32 d, d x (i32 lower bound, u32 count), element bytes of plain numbers
Archive& Archive::operator<<(const SAFEARRAY* constArray)
{
    // Locking changes only the lock count, which is back where it was when this returns.
    SAFEARRAY* array = const_cast<SAFEARRAY*>(constArray);
    VARTYPE vt = VT_EMPTY;
    HRESULT hr = SafeArrayGetVartype(array, &vt);
    if (FAILED(hr))
        THROW_ARCHIVE_HR(hr);
    const UINT d = SafeArrayGetDim(array);
    *this << WORD(vt) << DWORD(d);
    // Dimension 1 is written first. The count is formed in unsigned arithmetic, which wraps
    // correctly for negative bounds: bounds -1 to 1 give 3, and an empty dimension, whose upper
    // bound is one below the lower, gives 0.
    for (UINT k = 1; k <= d; ++k) {
        LONG lower = 0, upper = 0;
        hr = SafeArrayGetLBound(array, k, &lower);
        if (SUCCEEDED(hr))
            hr = SafeArrayGetUBound(array, k, &upper);
        if (FAILED(hr))
            THROW_ARCHIVE_HR(hr);
        *this << lower << DWORD(DWORD(upper) - DWORD(lower) + 1);
    }
    // Nothing marks the missing elements in the archive: the reader concludes from the same type
    // word that none follow.
    if (storedElementSize(vt) == 0)
        return *this;
    // The lock is needed only for reaching the elements, and goes when the function is left, also
    // by an exception from WriteBytes.
    ArrayLock lock(array);
    forEachRun(array, [this](BYTE* first, DWORD bytes) { WriteBytes(first, bytes); });
    return *this;
}

Archive& Archive::operator>>(SAFEARRAY*& array)
{
    WORD vt;
    DWORD d;
    *this >> vt >> d;
    // An array has at least one dimension, and its dimension count is a 16-bit field.
    if (d == 0 || d > 0xFFFF)
        THROW_BAD_SCHEMA();
    // Grows by one bound for each that was really read, so a large false dimension count runs into
    // the end of the data before it costs much memory.
    std::vector<SAFEARRAYBOUND> bounds;
    quint64 cells = 1;
    for (DWORD k = 0; k < d; ++k) {
        SAFEARRAYBOUND bound;
        *this >> bound.lLbound >> bound.cElements;
        bounds.push_back(bound);
        // The product stops at kCellLimit instead of overflowing: with 2^39 cells so far and a
        // count of 4, the minimum is 2^38 and the result 2^40. Once a dimension is empty, the
        // product stays 0.
        if (bound.cElements == 0)
            cells = 0;
        else
            cells = std::min<quint64>(cells, kCellLimit / bound.cElements) * bound.cElements;
    }
    const DWORD size = storedElementSize(vt);
    QByteArray body;
    if (size != 0) {
        // The body is read before the array is created, so a large shape without the data to match
        // fails here. The cap on the cells keeps the product within 2^43.
        if (!readBody(*this, body, qint64(cells * size)))
            throw EndOfFile();
    } else if (cells > kMaxCellsWithoutBody) {
        THROW_BAD_SCHEMA();
    }
    SAFEARRAY* created = SafeArrayCreate(vt, d, bounds.data());
    // For a type with stored elements the missing array is put down to memory. For the others the
    // type word itself is taken to be at fault.
    if (!created) {
        if (size != 0)
            throw std::bad_alloc();
        THROW_BAD_SCHEMA(); // an element type no array can hold
    }
    if (size != 0 && cells != 0) {
        // The lock lives inside the try block, so it is released before the handler destroys the
        // array; a locked array cannot be destroyed.
        try {
            ArrayLock lock(created);
            const char* from = body.constData();
            // The runs come in the order in which they were written, so the body is used up from
            // front to back.
            forEachRun(created, [&from](BYTE* first, DWORD bytes) {
                std::memcpy(first, from, bytes);
                from += bytes;
            });
        } catch (...) {
            SafeArrayDestroy(created);
            throw;
        }
    }
    // From here the caller owns the array. What the pointer held before is overwritten, not
    // released.
    array = created;
    return *this;
}

// ---- Variants ---------------------------------------------------------------------------

namespace {

// Hands the member that holds a fixed-size value of the type to `transfer`; false for the
// other types. Writing and reading take the same member, so the two stay one layout.
template <class Variant, class Transfer>
bool FixedSizeMember(Variant& value, VARTYPE vt, Transfer&& transfer)
{
    // The callback gets the member with its own type, and that type picks the archive operator and
    // so the stored size. The writer passes a copy along, the reader a reference to fill.
    switch (vt) {
    case VT_I2:
        transfer(value.iVal);
        return true;
    case VT_BOOL:
        transfer(value.boolVal);
        return true;
    case VT_I4:
        transfer(value.lVal);
        return true;
    case VT_ERROR:
        transfer(value.scode);
        return true;
    case VT_R4:
        transfer(value.fltVal);
        return true;
    // A date is a double counting days, so it shares the member and the stored form of a plain
    // double.
    case VT_R8:
    case VT_DATE:
        transfer(value.dblVal);
        return true;
    // A currency value is a 64-bit integer in ten-thousandths: 1.5 is stored as 15000.
    case VT_CY:
        transfer(value.cyVal.int64);
        return true;
    case VT_UI1:
        transfer(value.bVal);
        return true;
    default:
        return false;
    }
}

} // namespace

// u16 vt, then by type: I2/BOOL 2 | I4/ERROR/R4 4 | R8/DATE/CY 8 | UI1 1 |
// BSTR u32 byte length + UTF-16LE | ARRAY the safe array | EMPTY/NULL nothing
Archive& Archive::operator<<(const VARIANT& value)
{
    const VARTYPE vt = value.vt;
    const SAFEARRAY* array = nullptr;
    // A reference to an array is followed to the array itself. References to other values are
    // refused, since a pointer means nothing in an archive.
    if (vt & VT_ARRAY)
        array = (vt & VT_BYREF) ? (value.pparray ? *value.pparray : nullptr) : value.parray;
    else if (vt & VT_BYREF)
        THROW_BAD_SCHEMA();
    // The type is checked before anything is written, so a refused variant leaves no stray type
    // word behind.
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_BOOL:
    case VT_I4:
    case VT_ERROR:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_BSTR:
    case VT_UI1:
        break;
    default:
        if (!(vt & VT_ARRAY))
            THROW_BAD_SCHEMA();
    }
    *this << WORD(vt);
    // The type word already written keeps the reference bit if it was set; the reader drops it.
    if (vt & VT_ARRAY) {
        *this << array;
        return *this;
    }
    if (FixedSizeMember(value, vt, [this](auto member) { *this << member; }))
        return *this;
    if (vt == VT_BSTR) {
        // The length is in bytes, and a null string counts as 0. Null and empty strings are
        // therefore stored alike.
        const DWORD bytes = SysStringByteLen(value.bstrVal);
        *this << bytes;
        WriteBytes(value.bstrVal, bytes);
    }
    return *this;
}

Archive& Archive::operator>>(VARIANT& value)
{
    // The old content goes before the type word is read, so it is lost even when the archive turns
    // out to be at its end.
    if (value.vt != VT_EMPTY) {
        const HRESULT hr = VariantClear(&value);
        if (FAILED(hr))
            THROW_ARCHIVE_HR(hr);
    }
    WORD vt;
    *this >> vt;
    // Built aside, so a failure leaves the value empty.
    VARIANT read;
    if (vt == VT_BSTR) {
        DWORD bytes;
        *this >> bytes;
        // A length of 0 comes back as a null string, which the BSTR convention treats as empty.
        read.bstrVal = nullptr;
        if (bytes != 0) {
            QByteArray body;
            if (!readBody(*this, body, bytes))
                throw EndOfFile();
            // The bytes are copied by byte length, so strings with embedded zeros or an odd number
            // of bytes come back whole.
            read.bstrVal = SysAllocStringByteLen(body.constData(), bytes);
            if (!read.bstrVal)
                throw std::bad_alloc();
        }
    } else if (vt != VT_EMPTY && vt != VT_NULL &&
               !FixedSizeMember(read, vt, [this](auto& member) { *this >> member; })) {
        // Arrays only; a reference to an array is read as the array itself.
        if (!(vt & VT_ARRAY) || (vt & ~(VT_ARRAY | VT_BYREF | VT_TYPEMASK)))
            THROW_BAD_SCHEMA();
        // Only the array bit, the reference bit and an element type have passed the test above;
        // with another flag set, the word is refused before the array is read.
        SAFEARRAY* array = nullptr;
        *this >> array;
        // A type word 0x2003 announces 4-byte integers; with an array of 4-byte floats behind it
        // the sizes would agree and the values would not.
        if (array->vt != (vt & VT_TYPEMASK)) {
            // The type word must agree with the array, or its elements would be misread.
            SafeArrayDestroy(array);
            THROW_BAD_SCHEMA();
        }
        // Built from the array's own type, without the reference bit: a stored 0x6003 comes back
        // as 0x2003.
        read.vt = VT_ARRAY | array->vt;
        read.parray = array;
        value = std::move(read);
        return *this;
    }
    // Set last, once the member it describes holds a complete value.
    read.vt = vt;
    value = std::move(read);
    return *this;
}

// ---- ArchiveMemory ----------------------------------------------------------------------

namespace {

DWORD roundUp(quint64 n, DWORD granularity)
{
    // Rounds up to whole steps: with a granularity of 4096, 1 gives 4096, 4097 gives 8192, and 0
    // stays 0. The sum is in 64 bits and cannot wrap.
    const quint64 c = (n + granularity - 1) / granularity * granularity;
    // When the rounded size no longer fits 32 bits, the exact size is used instead.
    return c > 0xFFFFFFFFull ? DWORD(n) : DWORD(c);
}

} // namespace

// A granularity of at least 1 keeps roundUp from dividing by zero; with 1 the buffer grows to
// exactly the size needed.
ArchiveMemory::ArchiveMemory(int granularity) : m_granularity(granularity > 0 ? DWORD(granularity) : 1) {}

// A view of the caller's memory, which must outlive the archive and is not freed by it. All its
// bytes count as content from the start, so they can be read at once, and writing can replace them
// but not add more.
ArchiveMemory::ArchiveMemory(void* buffer, int size)
    : m_view(true),
      m_buffer(static_cast<BYTE*>(buffer)),
      m_capacity(size > 0 ? DWORD(size) : 0),
      m_size(m_capacity),
      m_granularity(0xFFFFFFFF)
{
}

ArchiveMemory::ArchiveMemory(const ArchiveMemory& other) : Archive()
{
    Assign(other);
}

ArchiveMemory& ArchiveMemory::operator=(const ArchiveMemory& other)
{
    // Assigning an archive to itself would otherwise free the buffer it is about to copy.
    if (this != &other) {
        FreeOwned();
        Assign(other);
    }
    return *this;
}

ArchiveMemory::~ArchiveMemory()
{
    FreeOwned();
}

void ArchiveMemory::Assign(const ArchiveMemory& other)
{
    // A copy of a view looks at the same foreign memory, while a copy of an owning archive gets a
    // buffer of its own. The position is copied too, so reading goes on at the same place.
    BYTE* buffer = other.m_buffer;
    if (!other.m_view && other.m_buffer) {
        // At least one byte is asked for, because malloc(0) may return null, which would pass for
        // a lack of memory.
        buffer = static_cast<BYTE*>(std::malloc(other.m_capacity ? other.m_capacity : 1));
        if (!buffer)
            throw std::bad_alloc();
        std::memcpy(buffer, other.m_buffer, other.m_capacity);
    }
    // The members change only after the allocation has succeeded, so a failure here leaks nothing.
    m_view = other.m_view;
    m_buffer = buffer;
    m_capacity = other.m_capacity;
    m_size = other.m_size;
    m_position = other.m_position;
    m_granularity = other.m_granularity;
}

void ArchiveMemory::FreeOwned()
{
    // The position, the granularity and the view flag stay as they are; Assign sets them anew, and
    // after the destructor they no longer matter.
    if (!m_view)
        std::free(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
    m_size = 0;
}

DWORD ArchiveMemory::Read(void* destination, DWORD n)
{
    // Comes before the test for zero bytes, so an archive that has no buffer yet raises this error
    // instead of reporting the end of the data.
    if (!m_buffer)
        THROW_ARCHIVE_HR(E_INVALID_USER_BUFFER);
    // The cast turns a negative position into a very large one, -1 into 0xFFFFFFFF, so positions
    // before the start read nothing, just like those beyond the end.
    if (n == 0 || DWORD(m_position) > m_size)
        return 0;
    const DWORD count = std::min(n, m_size - DWORD(m_position));
    std::memcpy(destination, m_buffer + m_position, count);
    m_position += LONG(count);
    return count;
}

DWORD ArchiveMemory::Write(const void* source, DWORD n)
{
    // Writing nothing succeeds at any position and does not enlarge the archive, even after a seek
    // beyond its end.
    if (n == 0)
        return 0;
    if (m_position < 0)
        THROW_ARCHIVE_HR(STG_E_SEEKERROR); // nothing lies before the start
    // Computed in 64 bits, so the comparison with the capacity holds also where position plus
    // length passes 32 bits.
    const quint64 end = quint64(m_position) + n;
    if (end > m_capacity) {
        if (m_view)
            THROW_ARCHIVE_HR(STRSAFE_E_INSUFFICIENT_BUFFER);
        if (end > 0x7FFFFFFF) // positions are signed 32-bit
            throw std::bad_alloc();
        const DWORD capacity = roundUp(end, m_granularity);
        // When realloc fails the old block stays valid and m_buffer still points to it, so the
        // archive keeps its content.
        auto* grown = static_cast<BYTE*>(std::realloc(m_buffer, capacity));
        if (!grown)
            throw std::bad_alloc();
        m_buffer = grown;
        m_capacity = capacity;
    }
    // Bytes skipped by a seek beyond the end read as zeros.
    if (DWORD(m_position) > m_size)
        std::memset(m_buffer + m_size, 0, DWORD(m_position) - m_size);
    std::memcpy(m_buffer + m_position, source, n);
    m_position = LONG(end);
    // Overwriting in the middle does not shorten the archive: 3 bytes written at position 4 of 10
    // leave the position at 7 and the size at 10.
    m_size = std::max(m_size, DWORD(end));
    return n;
}

// Moves without checking the range. A position outside the content is allowed until it is used:
// Read then returns 0, and Write fills the gap with zeros or refuses a negative position.
LONG ArchiveMemory::Seek(LONG offset, int origin)
{
    switch (origin) {
    case 0:
        m_position = offset;
        break;
    case 1:
        // Unsigned arithmetic gives the right result for negative offsets and has no undefined
        // overflow: 10 plus 0xFFFFFFFC wraps to 6.
        m_position = LONG(DWORD(m_position) + DWORD(offset));
        break;
    case 2:
        m_position = LONG(m_size + DWORD(offset));
        break;
    default:
        throw std::invalid_argument("Archive Origin");
    }
    return m_position;
}

DWORD ArchiveMemory::SetSize(DWORD size)
{
    if (m_view)
        THROW_ARCHIVE_HR(E_UNEXPECTED);
    const DWORD capacity = roundUp(size, m_granularity);
    // The granularity is at least 1 here, so a capacity of 0 arises only from a size of 0.
    if (capacity == 0) {
        // Empty again, as a new owning archive.
        std::free(m_buffer);
        m_buffer = nullptr;
        m_capacity = 0;
        m_size = 0;
        return 0;
    }
    // Also gives memory back: with a granularity of 4096, going from 5000 bytes to 100 shrinks the
    // buffer from 8192 to 4096.
    if (!m_buffer || m_capacity != capacity) {
        auto* buffer = static_cast<BYTE*>(std::realloc(m_buffer, capacity));
        if (!buffer)
            throw std::bad_alloc();
        m_buffer = buffer;
        m_capacity = capacity;
    }
    // Added bytes read as zeros, also where the buffer still holds remains of content cut off
    // earlier.
    if (size > m_size)
        std::memset(m_buffer + m_size, 0, size - m_size);
    // The position is not adjusted and may now lie beyond the end.
    m_size = size;
    return size;
}

// ---- ArchiveStream ----------------------------------------------------------------------

ArchiveStream::ArchiveStream(std::shared_ptr<IStream> stream) : m_stream(std::move(stream))
{
    // Refused here because the other methods use the stream without testing it.
    if (!m_stream)
        THROW_ARCHIVE_HR(E_POINTER);
}

ArchiveStream::~ArchiveStream() = default;

DWORD ArchiveStream::Read(void* destination, DWORD n)
{
    ULONG read = 0;
    const HRESULT hr = m_stream->Read(destination, n, &read);
    if (FAILED(hr))
        THROW_ARCHIVE_HR(hr);
    // Fewer bytes than asked for are not an error at this level; ReadExact turns them into the end
    // of the file.
    return read;
}

DWORD ArchiveStream::Write(const void* source, DWORD n)
{
    ULONG written = 0;
    const HRESULT hr = m_stream->Write(source, n, &written);
    if (FAILED(hr))
        THROW_ARCHIVE_HR(hr);
    return written;
}

LONG ArchiveStream::Seek(LONG offset, int origin)
{
    ULONGLONG position = 0;
    // The origins 0, 1 and 2 are the stream interface's own values for start, current position and
    // end. The offset is widened with its sign, so moving backwards works.
    const HRESULT hr = m_stream->Seek(LONGLONG(offset), DWORD(origin), &position);
    if (FAILED(hr))
        THROW_ARCHIVE_HR(hr);
    // Only the low 32 bits are returned. From 0x80000000 on the result is negative, and Truncate's
    // cast to DWORD restores the value for positions below 4 GB.
    return LONG(DWORD(position));
}

DWORD ArchiveStream::SetSize(DWORD size)
{
    const HRESULT hr = m_stream->SetSize(ULONGLONG(size));
    if (FAILED(hr))
        THROW_ARCHIVE_HR(hr);
    return size;
}
