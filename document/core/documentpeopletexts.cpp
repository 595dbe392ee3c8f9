// The texts by which subjects, families and folders are shown and sorted, the "name%value"
// texts that set one of their values, and the family made from a choice of subjects.

#include "document/core/document.h"

#include "document/core/familyinfosource.h"
#include "document/core/folderinfosource.h"
#include "document/core/iteminfosource.h"
#include "document/details/details.h"
#include "platform/variant.h"

#include <QString>

#include <functional>
#include <set>

namespace {

// The template of the display text when a kind's tag set has none: the name, then the
// display text of every field's value, joined by ", ".
const QString kDefaultDisplayTemplate = QStringLiteral("@<>[, ]");
const int kMaxFamilyNameLength = 255;

QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

CStringW W(const QString& text)
{
    return text.toStdU16String();
}

bool IsBlank(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The whole number the text begins with, as the C library reads one: blanks, a sign and
// the digits; 0 when there are none.
long long LeadingNumber(const CStringW& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (value < 0x100000000LL)
            value = value * 10 + (text[i] - u'0');
    }
    return negative ? -value : value;
}

// Reads name "%" value. The name is a field of the list (without regard to case) or its
// 1-based position; with allowHeight, the name "height" that no field has names the height.
CTheDocument::FieldValueText ParseValueText(const CStringW& text, const CDetailsFields& fields, bool allowHeight)
{
    const std::size_t percent = text.find(u'%');
    const CStringW name = text.substr(0, percent);
    const CStringW valueText = percent == CStringW::npos ? CStringW() : text.substr(percent + 1);
    if (name.empty())
        return {};

    CObjectID field;
    if (fields.HasName(Q(name))) {
        field = fields.GetByName(Q(name)).Id;
    } else if (allowHeight && Q(name).compare(QLatin1String("height"), Qt::CaseInsensitive) == 0) {
        field = CObjectID(PseudoField::Height);
    } else {
        const long long position = LeadingNumber(name);
        if (position < 1 || position > fields.GetCount())
            return {};
        field = fields.GetAt(int(position - 1)).Id;
    }
    return {field, VariantFromQString(Q(valueText))};
}

// The sort value: the sort template expanded through the object's source, or without a
// template the display text of the list's sort field.
CStringW SortValue(const QString& sortTemplate, CInfoSource& source, const CDetailsFields& fields,
                   const CDetailsValues& values)
{
    if (!sortTemplate.isEmpty())
        return source.ExpandFields(W(sortTemplate));
    const CObjectID sortField = GetSortFieldId(fields);
    if (sortField.IsEmpty())
        return CStringW();
    return W(VariantToDisplayText(values.GetValue(sortField)));
}

// The sort text of a family or folder: with key the value, display text and key; without,
// the value (or the display text when there is none) alone.
CStringW SortTextOf(const CStringW& value, const std::function<CStringW()>& display, bool withKey,
                    const std::function<CStringW()>& key)
{
    if (withKey)
        return MakeSortKey(value, display(), key());
    return MakeSortKey(value.empty() ? display() : value, CStringW(), CStringW());
}

} // namespace

// Subjects

CStringW CTheDocument::GetItemDisplayName(const CObjectID& item)
{
    if (!ItemExists(item))
        return CStringW();
    const QString labelTemplate = GetItemTagSet()[CDetailsTagSet::SlotUnique].text;
    if (!labelTemplate.isEmpty())
        return CItemInfoSource(this, item).ExpandFields(W(labelTemplate));
    return W(ExpandFieldTemplate(kDefaultDisplayTemplate, GetItemDetailFields(), GetItemDetailValues(item), QString(),
                                 Q(GetItemKey(item))));
}

CStringW CTheDocument::GetItemListText(const CObjectID& item, const CStringW& context)
{
    if (!ItemExists(item))
        return CStringW();
    const QString listTemplate = GetItemTagSet()[CDetailsTagSet::SlotMatchTable].text;
    if (listTemplate.isEmpty())
        return GetItemDisplayName(item);
    return CItemInfoSource(this, item, CObjectID(context)).ExpandFields(W(listTemplate));
}

CStringW CTheDocument::GetItemSortText(const CObjectID& item, int mode)
{
    if (!ItemExists(item))
        return CStringW();
    CItemInfoSource source(this, item);
    const CStringW value = SortValue(GetItemTagSet()[CDetailsTagSet::SlotSort].text, source, GetItemDetailFields(),
                                     GetItemDetailValues(item));
    if ((mode & 0xFF) != 0)
        return MakeSortKey(value.empty() ? GetItemDisplayName(item) : value, CStringW(), CStringW());
    if ((mode & SortTextFull) != 0)
        return MakeSortKey(value, GetItemDisplayName(item), GetItemKey(item));
    return MakeSortKey(value, CStringW(), CStringW());
}

CStringW CTheDocument::GetItemUniqueId(const CObjectID& item)
{
    return W(GetDetailsIdText(GetItemDetailFields(), GetItemDetailValues(item)));
}

bool CTheDocument::HasItemIdField()
{
    return !GetIdFieldId(GetItemDetailFields()).IsEmpty();
}

CTheDocument::FieldValueText CTheDocument::ParseItemValueText(const CStringW& text)
{
    return ParseValueText(text, GetItemDetailFields(), true);
}

void CTheDocument::SetItemValueFromText(const CObjectID& item, const CStringW& text)
{
    const FieldValueText parsed = ParseItemValueText(text);
    if (parsed.first.IsEmpty())
        return; // no such field: nothing to change, and the store is not asked
    if (parsed.first == CObjectID(PseudoField::Height))
        SetItemHeight(item, W(VariantToDisplayText(parsed.second)));
    else
        SetItemDetailValue(item, parsed.first, parsed.second);
}

// Families

CObjectID CTheDocument::AddFamilyFromItems(const CObjectID& set, const CObjectID& folder,
                                           const QList<CObjectID>& items, const CDetailsValues& values)
{
    std::set<CStringW> lastNames;
    for (const CObjectID& item : items)
        lastNames.insert(GetItemLastName(item));
    QString name;
    for (const CStringW& lastName : lastNames) {
        if (lastName.empty())
            continue;
        if (!name.isEmpty())
            name += QLatin1String(", ");
        name += Q(lastName);
    }
    const CObjectID family = AddFamily(set, folder, W(name.left(kMaxFamilyNameLength)), values);
    for (const CObjectID& item : items)
        AddFamilyItem(family, item);
    return family;
}

CStringW CTheDocument::GetFamilyDisplayName(const CObjectID& family)
{
    if (!FamilyExists(family))
        return CStringW();
    const QString labelTemplate = GetFamilyTagSet()[CDetailsTagSet::SlotUnique].text;
    if (!labelTemplate.isEmpty())
        return CFamilyInfoSource(this, family).ExpandFields(W(labelTemplate));
    return W(ExpandFieldTemplate(kDefaultDisplayTemplate, GetFamilyDetailFields(), GetFamilyDetailValues(family),
                                 Q(GetFamilyName(family)), Q(GetFamilyKey(family))));
}

CStringW CTheDocument::GetFamilyListText(const CObjectID& family, const CObjectID& image)
{
    if (!FamilyExists(family))
        return CStringW();
    const QString listTemplate = GetFamilyTagSet()[CDetailsTagSet::SlotMatchTable].text;
    if (listTemplate.isEmpty())
        return GetFamilyDisplayName(family);
    return CFamilyInfoSource(this, family, image).ExpandFields(W(listTemplate));
}

CStringW CTheDocument::GetFamilySortText(const CObjectID& family, bool withKey)
{
    if (!FamilyExists(family))
        return CStringW();
    CFamilyInfoSource source(this, family);
    const CStringW value = SortValue(GetFamilyTagSet()[CDetailsTagSet::SlotSort].text, source,
                                     GetFamilyDetailFields(), GetFamilyDetailValues(family));
    return SortTextOf(
            value, [&] { return GetFamilyDisplayName(family); }, withKey, [&] { return GetFamilyKey(family); });
}

CTheDocument::FieldValueText CTheDocument::ParseFamilyValueText(const CStringW& text)
{
    return ParseValueText(text, GetFamilyDetailFields(), false);
}

void CTheDocument::SetFamilyValueFromText(const CObjectID& family, const CStringW& text)
{
    const FieldValueText parsed = ParseFamilyValueText(text);
    if (!parsed.first.IsEmpty())
        SetFamilyDetailValue(family, parsed.first, parsed.second);
}

// Folders

CStringW CTheDocument::GetFolderDisplayName(const CObjectID& folder)
{
    if (!FolderExists(folder))
        return CStringW();
    const QString labelTemplate = GetFolderTagSet()[CDetailsTagSet::SlotUnique].text;
    if (labelTemplate.isEmpty())
        return GetFolderName(folder);
    return W(ExpandFieldTemplate(labelTemplate, GetFolderDetailFields(), GetFolderDetailValues(folder),
                                 Q(GetFolderName(folder)), Q(GetFolderKey(folder))));
}

CStringW CTheDocument::GetFolderListText(const CObjectID& folder, const CObjectID& image)
{
    if (!FolderExists(folder))
        return CStringW();
    const QString listTemplate = GetFolderTagSet()[CDetailsTagSet::SlotMatchTable].text;
    if (listTemplate.isEmpty())
        return GetFolderDisplayName(folder);
    return CFolderInfoSource(this, folder, image).ExpandFields(W(listTemplate));
}

CStringW CTheDocument::GetFolderSortText(const CObjectID& folder, bool withKey)
{
    if (!FolderExists(folder))
        return CStringW();
    CFolderInfoSource source(this, folder);
    const CStringW value = SortValue(GetFolderTagSet()[CDetailsTagSet::SlotSort].text, source,
                                     GetFolderDetailFields(), GetFolderDetailValues(folder));
    return SortTextOf(
            value, [&] { return GetFolderDisplayName(folder); }, withKey, [&] { return GetFolderKey(folder); });
}

CTheDocument::FieldValueText CTheDocument::ParseFolderValueText(const CStringW& text)
{
    return ParseValueText(text, GetFolderDetailFields(), false);
}

void CTheDocument::SetFolderValueFromText(const CObjectID& folder, const CStringW& text)
{
    const FieldValueText parsed = ParseFolderValueText(text);
    if (!parsed.first.IsEmpty())
        SetFolderDetailValue(folder, parsed.first, parsed.second);
}

// Images

CStringW CTheDocument::GetImageFileName(const CObjectID& image, bool withExtension)
{
    return GetImageFileNames(image, withExtension).first;
}
