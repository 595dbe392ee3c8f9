/*
 * Stores and loads a sort order, resolves its keys against the field lists, and supplies the sort
 * and the key text that go with it. PrepareSortKeys turns key names into field ids or reserved
 * names once, so a comparison handed to ShellSort need not look names up for each pair. The two
 * stream operators mirror each other field by field, so a change to one needs the same change in
 * the other.
 */
#include "document/people/objectssort.h"

#include "document/details/detailsfields.h"
#include "document/details/detailsnames.h"
#include "foundation/archive.h"
#include "foundation/localehelpers.h"

#include <QString>

namespace {

const WORD kSortSchema = 0x0100;
const WORD kKeySchema = 0x0100;

const char16_t* const kPseudoNames[] = {ReservedName::Label,  ReservedName::ImageTag,
                                        ReservedName::ImageNo, ReservedName::Height,
                                        ReservedName::RelativeHeight, ReservedName::Sort};

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

CObjectsSort::~CObjectsSort() = default;

void CObjectsSort::Reset()
{
    Flag = true;
    Value = 0;
    for (Key& key : Keys)
        key = Key();
}

// schema 0x0100 | flag byte | i32 value | i32 reserved (0) | 4 keys:
//   schema 0x0100 | i32 kind | kind > 0: name text, ascending byte
Archive& operator<<(Archive& ar, const CObjectsSort& sort)
{
    ar.WriteSchema(kSortSchema);
    ar << BYTE(sort.Flag ? 1 : 0) << sort.Value << LONG(0);
    for (const CObjectsSort::Key& key : sort.Keys) {
        ar.WriteSchema(kKeySchema);
        ar << key.Kind;
        if (key.Kind > 0)
            ar << key.Name << BYTE(key.Ascending ? 1 : 0);
    }
    return ar;
}

Archive& operator>>(Archive& ar, CObjectsSort& sort)
{
    // Only the high byte has to match: 0x0101 would still be read, 0x0200 raises.
    if (ar.ReadSchema() >> 8 != kSortSchema >> 8)
        THROW_BAD_SCHEMA();
    BYTE flag = 0;
    ar >> flag;
    sort.Flag = flag != 0;
    LONG reserved = 0;
    ar >> sort.Value >> reserved;
    for (CObjectsSort::Key& key : sort.Keys) {
        if (ar.ReadSchema() >> 8 != kKeySchema >> 8)
            THROW_BAD_SCHEMA();
        ar >> key.Kind;
        // Must be the same condition as in the writer, or the next key's schema would be read from
        // the wrong place in the stream.
        if (key.Kind > 0) {
            BYTE ascending = 0;
            ar >> key.Name >> ascending;
            key.Ascending = ascending != 0;
        }
    }
    return ar;
}

CObjectsComparer::~CObjectsComparer() = default;

CPreparedSortKeys PrepareSortKeys(const CObjectsSort& sort, const CDetailsFields& ownFields,
                                  const CDetailsFields& folderFields)
{
    CPreparedSortKeys prepared;
    for (int i = 0; i < CObjectsSort::KeyCount; ++i) {
        const CObjectsSort::Key& key = sort.Keys[i];
        CPreparedSortKey& out = prepared[std::size_t(i)];
        const QString name = QString::fromStdU16String(key.Name);
        if (key.Kind == 1) {
            // An own field wins over a reserved name of the same spelling, since the reserved
            // names are tried only when this fails.
            if (ownFields.HasName(name)) {
                const CDetailsField& field = ownFields.GetByName(name);
                out.Field = field.Id;
                out.Type = field.Type;
            } else {
                for (const char16_t* pseudo : kPseudoNames) {
                    if (key.Name == pseudo)
                        out.Pseudo = key.Name;
                }
            }
        } else if (key.Kind == 2 && folderFields.HasName(name)) {
            const CDetailsField& field = folderFields.GetByName(name);
            out.Field = field.Id;
            out.Type = field.Type;
        }
    }
    return prepared;
}

void ShellSort(QList<CObjectID>& ids, const std::function<int(const CObjectID&, const CObjectID&)>& compare)
{
    const int count = ids.size();
    // Five ids are sorted with gaps 2 and 1. With none or one the gap starts at 0 and compare is
    // not called.
    for (int gap = count / 2; gap > 0; gap /= 2) {
        for (int i = 0; i < count - gap; ++i) {
            // Carries the id at i + gap towards the front in steps of gap until the pair is in
            // order.
            for (int j = i; j >= 0; j -= gap) {
                if (compare(ids[j], ids[j + gap]) <= 0)
                    break;
                ids.swapItemsAt(j, j + gap);
            }
        }
    }
}

CStringW MakeSortKey(const CStringW& a, const CStringW& b, const CStringW& c)
{
    CStringW number;
    if (a.empty()) {
        number = u"_";
    } else if (!IsAsciiDigit(a.front())) {
        number = u"?";
    } else {
        quint64 value = 0;
        for (std::size_t i = 0; i < a.size() && IsAsciiDigit(a[i]); ++i) {
            value = value * 10 + quint64(a[i] - u'0');
            // Tested after each digit, so value cannot overflow however long the digit run is;
            // 2147483648 becomes 0.
            if (value > 0x7FFFFFFF) {
                value = 0;
                break;
            }
        }
        // The padding makes 9 order before 10, as a blank comes before a digit.
        number = QStringLiteral("%1").arg(value, 10).toStdU16String();
    }
    return number + u'/' + a + u'/' + b + u'/' + c;
}
