// The JSON reader and writer of variant values. The input is read once as UTF-8 text and
// once as Latin-1 text.
//
// Checked each time:
// - a failed read gives an invalid variant, or an empty map or list (a failure inside an
//   object or an array drops what was read);
// - a value that reads writes without failing, and the written text reads back to the same
//   value, types included, except where the format says otherwise:
//   - a double whose %.20g form is an exponent without a point (1e+20) is written so and
//     reads back as the integer 0, signed when the text starts with a minus sign;
//   - a signed integer that is not negative (from "-0") is written without a sign and
//     reads back unsigned;
//   - a text holding half of a surrogate pair (from a \u escape) is written as UTF-8, which
//     cannot hold it, so it reads back as UTF-8 made it.

#include "controls/variantjson.h"
#include "../tests/support/samevariant.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void Fail(const char* what, const QByteArray& text = QByteArray())
{
    std::fprintf(stderr, "%s\n%s\n", what, text.constData());
    std::abort();
}

// With the size: fromUtf8 of a QByteArray alone stops at the first NUL.
QString FromUtf8(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

QString ThroughUtf8(const QString& text)
{
    return FromUtf8(text.toUtf8());
}

// What the written text of a value that was read must read back as.
QVariant Expected(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& item : value.toList())
            list.append(Expected(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        // in key order, as written: of keys that UTF-8 makes equal, the later one wins
        QVariantMap map;
        const QVariantMap read = value.toMap();
        for (auto it = read.cbegin(); it != read.cend(); ++it)
            map.insert(ThroughUtf8(it.key()), Expected(it.value()));
        return map;
    }
    case QMetaType::QString:
        return ThroughUtf8(value.toString());
    case QMetaType::LongLong: {
        const qlonglong number = value.toLongLong();
        return number < 0 ? QVariant(number) : QVariant(qulonglong(number));
    }
    case QMetaType::Double: {
        // a fuzzing process never sets a locale, so printf formats as in "C"
        char text[64];
        std::snprintf(text, sizeof text, "%.20g", value.toDouble());
        if (std::strchr(text, 'e') && !std::strchr(text, '.'))
            return text[0] == '-' ? QVariant(qlonglong(0)) : QVariant(qulonglong(0));
        return value;
    }
    case QMetaType::Bool:
    case QMetaType::ULongLong:
    case QMetaType::UnknownType:
        return value;
    default:
        Fail("the reader gave a type it does not document");
    }
}

bool EmptyContainer(const QVariant& value)
{
    return (value.userType() == QMetaType::QVariantMap && value.toMap().isEmpty())
        || (value.userType() == QMetaType::QVariantList && value.toList().isEmpty());
}

void Check(const QString& text)
{
    bool read = false;
    const QVariant value = VariantJson::parse(text, read);
    if (!read) {
        if (value.isValid() && !EmptyContainer(value))
            Fail("a failed read kept a value");
        return;
    }

    bool written = false;
    const QByteArray json = VariantJson::serialize(value, written);
    if (!written || json.isNull())
        Fail("a value that was read does not write");

    bool readAgain = false;
    const QVariant again = VariantJson::parse(FromUtf8(json), readAgain);
    if (!readAgain)
        Fail("the written text does not read", json);
    if (!SameVariant(again, Expected(value)))
        Fail("the written text reads as another value", json);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    Check(QString::fromUtf8(text, int(size)));
    Check(QString::fromLatin1(text, int(size)));
    return 0;
}
