// Feeds arbitrary bytes to the readers of detail values, field lists, fields-and-values
// pairs and tag sets, and to the field template expansion. A reader may refuse its input
// only with the archive's failures or with the E_INVALIDARG of a repeated field name or
// special kind; whatever it accepts must write out and read back to the same bytes.

#include "document/details/details.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

template <class Record>
QByteArray Write(const Record& record)
{
    ArchiveMemory ar(256);
    ar << record;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

template <class Record>
void Read(QByteArray bytes, Record& record)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    ar >> record;
}

template <class Record>
void RoundTrip(const uint8_t* data, size_t size)
{
    Record record;
    try {
        Read(QByteArray(reinterpret_cast<const char*>(data), int(size)), record);
    } catch (const Archive::Exception&) {
        return;
    } catch (const CMyException& e) {
        if (e.code != E_INVALIDARG)
            abort();
        return;
    }
    // What was accepted is written in the lowest schema; that form must be stable.
    const QByteArray written = Write(record);
    Record again;
    Read(written, again);
    if (Write(again) != written)
        abort();
}

const CDetailsFieldsValues& TemplateSubject()
{
    static const CDetailsFieldsValues subject = [] {
        CDetailsFieldsValues s;
        s.Fields.Add(CDetailsField(CObjectID(u"1"), QStringLiteral("Full"), DetailTypeText, DetailSpecialWholeName));
        s.Fields.Add(CDetailsField(CObjectID(u"2"), QStringLiteral("Room"), DetailTypeInteger));
        s.Fields.Add(CDetailsField(CObjectID(u"3"), QStringLiteral("Born"), DetailTypeDate));
        s.Fields.Add(CDetailsField(CObjectID(u"4"), QStringLiteral("Logo"), DetailTypeGraphic));
        s.Values.SetValue(CObjectID(u"1"), VariantFromQString(QStringLiteral("Mary Ann van der Berg")));
        s.Values.SetValue(CObjectID(u"2"), VariantFromQString(QStringLiteral("12")));
        s.Values.SetValue(CObjectID(u"3"), VariantFromDate(44000));
        return s;
    }();
    return subject;
}

void ExpandText(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const CDetailsFieldsValues& s = TemplateSubject();
    ExpandFieldTemplate(text, s.Fields, s.Values);
    ExpandFieldTemplate(text, s.Fields, s.Values, QStringLiteral("name"), QStringLiteral("key"));
    ToProperNameCase(text);
    QString first, middle, last;
    SplitFullName(text, first, middle, last);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 6) {
    case 0: RoundTrip<CDetailsValues>(body, length); break;
    case 1: RoundTrip<CDetailsFields>(body, length); break;
    case 2: RoundTrip<CDetailsFieldsValues>(body, length); break;
    case 3: RoundTrip<CDetailsTagSet>(body, length); break;
    case 4: RoundTrip<CDetailsTag>(body, length); break;
    default: ExpandText(body, length); break;
    }
    return 0;
}
