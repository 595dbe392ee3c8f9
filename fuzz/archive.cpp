// Reads every archive primitive from a memory view over the input, in an order the input
// chooses. The archive's own failures are expected; anything else is a finding. Each
// value that reads is written again and must read back the same.

#include "foundation/archive.h"
#include "platform/safearray.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QString>

#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

QByteArray bytesOf(const ArchiveMemory& ar)
{
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// Writes a value, reads it back through a view and hands both forms on.
template <typename T>
T roundTrip(const T& value)
{
    ArchiveMemory out(4000);
    out << value;
    QByteArray bytes = bytesOf(out);
    ArchiveMemory in(bytes.data(), bytes.size());
    T back{};
    in >> back;
    if (in.GetPosition() != LONG(bytes.size()))
        __builtin_trap();
    return back;
}

template <typename T>
QByteArray serialized(const T& value)
{
    ArchiveMemory out(4000);
    out << value;
    return bytesOf(out);
}

template <typename T>
void checkSame(const T& value)
{
    if (!(roundTrip(value) == value))
        __builtin_trap();
}

void checkVariant(const VARIANT& value)
{
    // A reference to an array comes back as the array, so compare what is written.
    const QByteArray first = serialized(value);
    VARIANT back = roundTrip(value);
    if (serialized(back) != first && !(value.vt & VT_BYREF))
        __builtin_trap();
}

void checkArray(SAFEARRAY* array)
{
    const QByteArray first = serialized(static_cast<const SAFEARRAY*>(array));
    ArchiveMemory in(const_cast<char*>(first.constData()), first.size());
    SAFEARRAY* back = nullptr;
    in >> back;
    const QByteArray second = serialized(static_cast<const SAFEARRAY*>(back));
    SafeArrayDestroy(back);
    if (second != first)
        __builtin_trap();
}

void step(ArchiveMemory& ar, BYTE op)
{
    switch (op % 12) {
    case 0:
        ar.ReadCount();
        break;
    case 1:
        ar.ReadSchema();
        break;
    case 2: {
        CStringW text;
        ar >> text;
        checkSame(text);
        break;
    }
    case 3: {
        QString text;
        ar >> text;
        checkSame(text);
        break;
    }
    case 4: {
        CStringA text;
        ar >> text;
        checkSame(text);
        break;
    }
    case 5: {
        QByteArray bytes;
        ar >> bytes;
        checkSame(bytes);
        break;
    }
    case 6: {
        VARIANT value;
        ar >> value;
        checkVariant(value);
        break;
    }
    case 7: {
        SAFEARRAY* array = nullptr;
        ar >> array;
        checkArray(array);
        SafeArrayDestroy(array);
        break;
    }
    case 8: {
        DWORD d;
        double x;
        ULONGLONG q;
        ar >> d >> x >> q;
        break;
    }
    case 9: {
        LONG offset;
        BYTE origin;
        ar >> offset >> origin;
        ar.Seek(offset, origin % 4);
        break;
    }
    case 10: {
        // Reading into a value that already holds something clears it first.
        VARIANT value = VariantFromQString(QStringLiteral("held"));
        ar >> value;
        break;
    }
    default: {
        WORD w;
        SHORT s;
        float f;
        ar >> w >> s >> f;
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    std::vector<char> input(data, data + size);
    ArchiveMemory ar(input.data(), int(input.size()));
    try {
        for (int i = 0; i < 64; ++i) {
            BYTE op;
            ar >> op;
            step(ar, op);
        }
    } catch (const Archive::Exception&) {
        // the archive's own refusal of the data
    } catch (const std::invalid_argument& e) {
        if (std::strcmp(e.what(), "Archive Origin") != 0)
            throw;
    }
    return 0;
}
