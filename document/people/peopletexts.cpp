// The texts by which subjects, families and folders are shown and sorted, the "name%value"
// texts that set one of their values, and the family made from a choice of subjects.

#include "document/people/peopletexts.h"

#include "document/details/details.h"
#include "document/details/detailsnames.h"
#include "document/people/objectinfosource.h"
#include "document/people/objectssort.h"
#include "document/store/documentimpl.h"
#include "document/store/peopletypes.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

namespace {

// The template of the display text when a kind's tag set has none: the name, then the
// display text of every field's value, joined by ", ".
const QString kDefaultDisplayTemplate = QStringLiteral("@<>[, ]");
const int kMaxFamilyNameLength = 255;

// Reads name "%" value. The name is a field of the list (without regard to case) or its
// 1-based position; with allowHeight, the name "height" that no field has names the height.
people::FieldValueText ParseFieldValueText(const CStringW& text, const CDetailsFields& fields, bool allowHeight)
{
    const std::size_t percent = text.find(u'%');
    const CStringW name = text.substr(0, percent);
    const CStringW valueText = percent == CStringW::npos ? CStringW() : text.substr(percent + 1);
    if (name.empty())
        return {};

    CObjectID field;
    if (fields.HasName(AsQString(name))) {
        field = fields.GetByName(AsQString(name)).Id;
    } else if (allowHeight && AsQString(name).compare(QLatin1String("height"), Qt::CaseInsensitive) == 0) {
        field = CObjectID(ReservedName::Height);
    } else {
        const long long position = LeadingNumber(name);
        if (position < 1 || position > fields.GetCount())
            return {};
        field = fields.GetAt(int(position - 1)).Id;
    }
    return {field, VariantFromQString(AsQString(valueText))};
}

// The sort value: the sort template expanded through the object's source, or without a
// template the display text of the list's sort field.
CStringW SortValue(const QString& sortTemplate, CInfoSource& source, const CDetailsFields& fields,
                   const CDetailsValues& values)
{
    if (!sortTemplate.isEmpty())
        return source.ExpandFields(AsCString(sortTemplate));
    const CObjectID sortField = GetSortFieldId(fields);
    if (sortField.IsEmpty())
        return CStringW();
    return AsCString(VariantToDisplayText(values.GetValue(sortField)));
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

// The source a family's or folder's templates expand through: for the image, or for the
// object's primary image when there is none.
template <class Source>
std::unique_ptr<CInfoSource> MakeSource(CPeopleHost& host, const CObjectID& object, const CObjectID* image)
{
    if (image)
        return std::make_unique<Source>(&host, object, *image);
    return std::make_unique<Source>(&host, object);
}

// What the display, list, sort and value texts of a subject, family or folder ask of the
// store and the setup.
struct KindTexts {
    // The kind, by which the store answers the object's existence, values and key, and
    // stores a value.
    PeopleObjectKind kind;
    CDetailsTagSet CDetailsSetup::*tags;
    CDetailsFields CDetailsSetup::*fields;
    // The name the default display template shows; subjects show none.
    CStringW (CTheDocumentImpl::*name)(const CObjectID&);
    std::unique_ptr<CInfoSource> (*source)(CPeopleHost&, const CObjectID&, const CObjectID*);
};

const KindTexts kSubjectTexts{PeopleObjectKind::Subject, &CDetailsSetup::ItemTags, &CDetailsSetup::ItemFields,
                              nullptr, &MakeSource<CItemInfoSource>};
const KindTexts kFamilyTexts{PeopleObjectKind::Family, &CDetailsSetup::FamilyTags, &CDetailsSetup::FamilyFields,
                             &CTheDocumentImpl::GetFamilyName, &MakeSource<CFamilyInfoSource>};
const KindTexts kFolderTexts{PeopleObjectKind::Folder, &CDetailsSetup::FolderTags, &CDetailsSetup::FolderFields,
                             &CTheDocumentImpl::GetFolderName, &MakeSource<CFolderInfoSource>};

const KindTexts& TextsOf(int kind)
{
    switch (kind) {
    case CPeopleHost::KindSubject: return kSubjectTexts;
    case CPeopleHost::KindFamily: return kFamilyTexts;
    case CPeopleHost::KindFolder: return kFolderTexts;
    default: throw std::invalid_argument("the texts are a subject's, a family's or a folder's");
    }
}

} // namespace

namespace people {

// Subjects

CStringW GetItemSortText(CPeopleHost& host, const CObjectID& item, int mode)
{
    CTheDocumentImpl& store = host.Impl();
    if (!store.ItemExists(item))
        return CStringW();
    CItemInfoSource source(&host, item);
    const CDetailsSetup& setup = store.GetDetailFieldSets();
    const CStringW value = SortValue(setup.ItemTags[CDetailsTagSet::SlotSort].text, source, setup.ItemFields,
                                     store.GetItemDetailValues(item));
    if ((mode & 0xFF) != 0)
        return MakeSortKey(value.empty() ? GetDisplayName(CPeopleHost::KindSubject, host, item) : value, CStringW(), CStringW());
    if ((mode & CPeopleHost::SortTextFull) != 0)
        return MakeSortKey(value, GetDisplayName(CPeopleHost::KindSubject, host, item), store.GetItemKey(item));
    return MakeSortKey(value, CStringW(), CStringW());
}

CStringW GetItemUniqueId(CTheDocumentImpl& store, const CObjectID& item)
{
    return AsCString(GetDetailsIdText(store.GetDetailFieldSets().ItemFields, store.GetItemDetailValues(item)));
}

bool HasItemIdField(CTheDocumentImpl& store)
{
    return !GetIdFieldId(store.GetDetailFieldSets().ItemFields).IsEmpty();
}

// Families

CObjectID AddFamilyFromItems(CTheDocumentImpl& store, const CObjectID& set, const CObjectID& folder,
                             const QList<CObjectID>& items, const CDetailsValues& values)
{
    std::set<CStringW> lastNames;
    for (const CObjectID& item : items)
        lastNames.insert(store.GetItemLastName(item));
    QString name;
    for (const CStringW& lastName : lastNames) {
        if (lastName.empty())
            continue;
        if (!name.isEmpty())
            name += QLatin1String(", ");
        name += AsQString(lastName);
    }
    const CObjectID family = store.AddFamily(set, folder, AsCString(name.left(kMaxFamilyNameLength)), values);
    for (const CObjectID& item : items)
        store.AddFamilyItem(family, item);
    return family;
}

// Folders

CStringW GetFolderDisplayName(CTheDocumentImpl& store, const CObjectID& folder)
{
    if (!store.FolderExists(folder))
        return CStringW();
    const CDetailsSetup& setup = store.GetDetailFieldSets();
    const QString labelTemplate = setup.FolderTags[CDetailsTagSet::SlotUnique].text;
    if (labelTemplate.isEmpty())
        return store.GetFolderName(folder);
    return AsCString(ExpandFieldTemplate(labelTemplate, setup.FolderFields, store.GetFolderDetailValues(folder),
                                 AsQString(store.GetFolderName(folder)), AsQString(store.GetFolderKey(folder))));
}

// Subjects, families and folders

CStringW GetDisplayName(int kind, CPeopleHost& host, const CObjectID& object)
{
    if (kind == CPeopleHost::KindFolder)
        return GetFolderDisplayName(host.Impl(), object);
    const KindTexts& texts = TextsOf(kind);
    CTheDocumentImpl& store = host.Impl();
    if (!store.ObjectExists(texts.kind, object))
        return CStringW();
    const CDetailsSetup& setup = store.GetDetailFieldSets();
    const QString labelTemplate = (setup.*texts.tags)[CDetailsTagSet::SlotUnique].text;
    if (!labelTemplate.isEmpty())
        return texts.source(host, object, nullptr)->ExpandFields(AsCString(labelTemplate));
    const QString name = texts.name ? AsQString((store.*texts.name)(object)) : QString();
    return AsCString(ExpandFieldTemplate(kDefaultDisplayTemplate, setup.*texts.fields,
                                         store.GetDetailValues(texts.kind, object), name,
                                         AsQString(store.GetKey(texts.kind, object))));
}

CStringW GetListText(int kind, CPeopleHost& host, const CObjectID& object, const CObjectID& image)
{
    const KindTexts& texts = TextsOf(kind);
    CTheDocumentImpl& store = host.Impl();
    if (!store.ObjectExists(texts.kind, object))
        return CStringW();
    const QString listTemplate = (store.GetDetailFieldSets().*texts.tags)[CDetailsTagSet::SlotMatchTable].text;
    if (listTemplate.isEmpty())
        return GetDisplayName(kind, host, object);
    return texts.source(host, object, &image)->ExpandFields(AsCString(listTemplate));
}

CStringW GetSortText(int kind, CPeopleHost& host, const CObjectID& object, bool withKey)
{
    const KindTexts& texts = TextsOf(kind);
    CTheDocumentImpl& store = host.Impl();
    if (!store.ObjectExists(texts.kind, object))
        return CStringW();
    const std::unique_ptr<CInfoSource> source = texts.source(host, object, nullptr);
    const CDetailsSetup& setup = store.GetDetailFieldSets();
    const CStringW value = SortValue((setup.*texts.tags)[CDetailsTagSet::SlotSort].text, *source,
                                     setup.*texts.fields, store.GetDetailValues(texts.kind, object));
    return SortTextOf(
            value, [&] { return GetDisplayName(kind, host, object); }, withKey,
            [&] { return store.GetKey(texts.kind, object); });
}

FieldValueText ParseValueText(int kind, CTheDocumentImpl& store, const CStringW& text)
{
    return ParseFieldValueText(text, store.GetDetailFieldSets().*TextsOf(kind).fields,
                               kind == CPeopleHost::KindSubject);
}

void SetValueFromText(int kind, CTheDocumentImpl& store, const CObjectID& object, const CStringW& text)
{
    const FieldValueText parsed = ParseValueText(kind, store, text);
    if (parsed.first.IsEmpty())
        return; // no such field: nothing to change, and the store is not asked
    if (kind == CPeopleHost::KindSubject && parsed.first == CObjectID(ReservedName::Height))
        store.SetItemHeight(object, AsCString(VariantToDisplayText(parsed.second)));
    else
        store.SetDetailValue(TextsOf(kind).kind, object, parsed.first, parsed.second);
}

} // namespace people
