// The merge engine: the order of the steps, the mapping of detail fields, the job's own
// details, the merge commands, and the engine as the document reaches it. The folder,
// subject and family steps are in mergepeople.cpp, the images step in mergeimages.cpp,
// customers, pre-orders and orders in mergeorders.cpp.

#include "document/merge/documentmerge.h"

#include "document/core/document.h"
#include "document/core/documentfile.h"
#include "document/core/sqljobpath.h"
#include "document/details/details.h"
#include "document/details/detailsmerge.h"
#include "document/images/imagetypes.h"
#include "document/orders/offer.h"
#include "document/orders/packages.h"
#include "document/resources/aspectratios.h"
#include "document/store/graphictypes.h"
#include "document/store/documentdialogs.h"
#include "document/store/documentevents.h"
#include "document/store/busyindicator.h"
#include "document/store/documentguards.h"
#include "document/store/imageevents.h"
#include "document/store/matchevents.h"
#include "document/store/peopleevents.h"
#include "foundation/commandids.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "platform/noncopyable.h"
#include "platform/variant.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace {

// Read-only, and without the program's default colour spaces.
constexpr int kOpenMergeSource = 7;

// MergeFile puts the title of the file being merged after this text; the two commands show it
// alone while they prepare and between files.
constexpr const char* kMerging = "Merging file ... please wait."; // 902
constexpr const char* kMergeFileTitle = "Merge file";            // 575

// The aspect-ratio settings of both image types, individual first.
void CopyAspectRatios(CTheDocument& target, CTheDocument& source)
{
    for (const int imageType : {ImageTypeIndividual, ImageTypeGroup})
        target.SetAspectRatios(imageType, source.GetAspectRatios(imageType));
}

// The colour spaces of both image types, individual first; an embedded profile passes
// through memory. A type without a setting leaves the target's as it is.
void CopyColorProfiles(CTheDocument& target, CTheDocument& source)
{
    // One object plays both ends of the copy: the source writes the profile into it, then the
    // target reads the same bytes back. The loop below makes a fresh one for each image type, so
    // neither bytes nor read position carry over.
    class Bytes : public ColorProfileStreamIn, public ColorProfileStreamOut {
    public:
        // Appends, so a profile may arrive in several pieces.
        bool Write(const BYTE* data, DWORD count) override
        {
            m_bytes.append(reinterpret_cast<const char*>(data), int(count));
            return true;
        }
        // On entry count is the room in the buffer, on return the number of bytes delivered. With
        // 10 bytes held and room for 4, successive calls deliver 4, 4, 2 and then 0. The end shows
        // in the count, since the answer stays true.
        bool Read(BYTE* buffer, DWORD& count) override
        {
            count = DWORD(qMin<qint64>(count, m_bytes.size() - m_read));
            std::copy_n(m_bytes.constData() + m_read, count, reinterpret_cast<char*>(buffer));
            m_read += count;
            return true;
        }

    private:
        QByteArray m_bytes;
        qint64 m_read = 0;
    };
    for (const int imageType : {ImageTypeIndividual, ImageTypeGroup}) {
        const int type = source.GetColorProfileType(imageType);
        // Type -2 has its profile read as a stream, 0 is no setting, and another value is passed
        // on as an id. When the stream cannot be read, the target keeps its setting.
        if (type == -2) {
            Bytes profile;
            if (source.ReadColorProfile(profile, imageType))
                target.SetColorProfileFromStream(profile, imageType);
        } else if (type != 0) {
            target.SetColorProfileID(type, imageType);
        }
    }
}

// The job's tags by the merge mode: 0 keeps them, 1 takes the source's, 2 takes the
// source's only when the job has none, 3 unites both.
bool MergeTags(int mode, std::set<CStringW>& target, const std::set<CStringW>& source)
{
    // The modes work on a copy so that the result can be compared with the old set; the caller
    // stores the tags only on a true answer. With {a} in the job and {b} in the source, replace
    // gives {b}, update {a, b}, and if-blank leaves {a}. Replace with an empty source empties the
    // set.
    std::set<CStringW> merged = target;
    if (mode == DetailsMergeReplace || (mode == DetailsMergeIfBlank && merged.empty()))
        merged = source;
    else if (mode == DetailsMergeUpdate)
        merged.insert(source.begin(), source.end());
    if (merged == target)
        return false;
    target = std::move(merged);
    return true;
}

// The source's offer, when it has one, stored with the scope of the merge set-up; then the
// source's products, also without an offer.
void TakeOffer(CTheDocument& target, CTheDocument& source, const FileMergeSettings& settings)
{
    const COffer offer = source.GetOffer();
    if (offer.Present) {
        const COfferScope scope{settings.importOfferSeason.toStdU16String(),
                                settings.importOfferWorkspace.toStdU16String(),
                                settings.importOfferAccount.toStdU16String()};
        target.SetOffer(offer, scope);
    }
    target.SetProducts(source.GetProducts());
}

// Compares the text alone, which suits SQL job paths; job files are compared with SameFilePath
// instead.
bool SamePathNoCase(const CStringW& a, const CStringW& b)
{
    return QString::fromStdU16String(a).compare(QString::fromStdU16String(b), Qt::CaseInsensitive) == 0;
}

// MergeBeginEvent now, and MergeEndEvent however the merge ends.
class MergeBracket : private NonCopyable {
public:
    explicit MergeBracket(CTheDocument& document) : m_document(document)
    {
        // If a sink throws here, the constructor has not finished, so the destructor does not run
        // and no end event follows.
        m_document.FireEvent(MergeBeginEvent());
    }
    ~MergeBracket()
    {
        // A destructor is noexcept by default: an exception leaving it would terminate the
        // program, also while another one is already unwinding the merge.
        try {
            m_document.FireEvent(MergeEndEvent());
        } catch (...) {
            // A sink failing here would hide the merge's own outcome; the merge has ended.
        }
    }

private:
    CTheDocument& m_document;
};

// The detail field list and the tag set of folders, subjects and families, with the field
// map the merge keeps for each.
struct PeopleLists {
    // Pointers to members let CopyFrom and MergeFrom handle the three kinds in one loop;
    // (target.*kind.fields)() calls the getter of the row's kind.
    CDetailsFields (CTheDocument::*fields)();
    void (CTheDocument::*setFields)(const CDetailsFields&);
    CDetailsTagSet (CTheDocument::*tags)();
    void (CTheDocument::*setTags)(const CDetailsTagSet&);
    // Names the map inside MergeData that MapDetailFields fills for this kind.
    MergeData::FieldMap MergeData::*map;
};

const PeopleLists kPeopleLists[] = {
    {&CTheDocument::GetFolderDetailFields, &CTheDocument::SetFolderDetailFields, &CTheDocument::GetFolderTagSet,
     &CTheDocument::SetFolderTagSet, &MergeData::folderFields},
    {&CTheDocument::GetItemDetailFields, &CTheDocument::SetItemDetailFields, &CTheDocument::GetItemTagSet,
     &CTheDocument::SetItemTagSet, &MergeData::itemFields},
    {&CTheDocument::GetFamilyDetailFields, &CTheDocument::SetFamilyDetailFields, &CTheDocument::GetFamilyTagSet,
     &CTheDocument::SetFamilyTagSet, &MergeData::familyFields},
};

} // namespace

// The context

MergeData::MergeData(int mergeMode, bool freshKeys, bool keepImageKeys, int mergeParts,
                     const FileMergeSettings& mergeSettings)
    : mode(mergeMode)
    , newKeys(freshKeys ? 1 : 0)
    , matchImageKeys(keepImageKeys ? 1 : 0)
    , parts(mergeParts)
    , settings(mergeSettings)
{
}

// Translates an object reference from the source job into the target's: the kind stays, the key is
// looked up in the map of that kind. The map has to be filled by then.
COrderObject MergeData::mapped(const COrderObject& object)
{
    static const std::pair<int, IdMap MergeData::*> kMaps[] = {
        {COrderObject::Folder, &MergeData::folders}, {COrderObject::Subject, &MergeData::items},
        {COrderObject::Family, &MergeData::families}, {COrderObject::Ticket, &MergeData::tickets},
        {COrderObject::Image, &MergeData::images}, {COrderObject::Customer, &MergeData::customers},
        {OrderSetKind, &MergeData::orderSets},
    };
    for (const auto& [kind, map] : kMaps) {
        if (kind == object.kind)
            return COrderObject(object.kind, (this->*map)[object.key]);
    }
    // A kind without a map is refused, so that a source key never passes into the target
    // untranslated.
    throw std::invalid_argument("Invalid object type in merge data::mapped()");
}

// The engine

CDocumentMerge::CDocumentMerge(CTheDocument& target, CTheDocument& source, MergeData& data)
    : m_target(target), m_source(source), m_data(data)
{
}

// Answers false when the target is not open or the source cannot be opened, in both cases before
// anything is merged. A failure during the merge itself leaves as an exception. The source is a
// local document and lives just for this call.
bool CDocumentMerge::MergeFile(CTheDocument& target, const CStringW& path, bool copy, bool newKeys,
                               bool matchImageKeys, bool takeOffer, bool takeAspectRatios)
{
    if (!target.HasStore() || !target.IsOpen())
        return false;
    CTheDocument source(IsSqlJobPath(path) ? CTheDocument::StoreSql : CTheDocument::StoreJobFile);
    if (!source.HasStore() || !source.OpenFile(path, kOpenMergeSource))
        return false;
    // Taken after the source has opened, so the early returns above never freeze the target.
    FrozenSection frozen(target.Impl());
    WaitCursor wait;
    const std::unique_ptr<CProgress> busy = BeginBusy(
        QString::fromLatin1(kMerging) + QLatin1Char(' ') + QString::fromStdU16String(GetPathFileTitle(path)));
    if (copy)
        CopyFrom(target, source, newKeys, matchImageKeys, takeOffer, takeAspectRatios, MergeData::PartAll);
    else
        MergeFrom(target, source, newKeys, matchImageKeys, takeOffer, takeAspectRatios);
    return true;
}

// Fills the target from the source. The field lists must be mapped and stored before MergeDocument
// runs, because CarryValues passes over a value whose field name the target's stored list lacks.
// The bracket comes first and so is destroyed last, which puts the end event after the colour
// profiles too.
void CDocumentMerge::CopyFrom(CTheDocument& target, CTheDocument& source, bool newKeys,
                              bool matchImageKeys, bool takeOffer, bool takeAspectRatios, int parts)
{
    MergeBracket bracket(target);
    MergeData data(MergeData::ModeCopy, newKeys, matchImageKeys, parts, GetFileMergeSettings());
    if (takeAspectRatios)
        CopyAspectRatios(target, source);

    // A new job takes the source's lists, extended where it had fields of its own, and the
    // source's tag sets.
    CDetailsFields jobFields = target.GetFileDetailFields();
    // The answer is ignored here and in the loop below: it reports additions for an SQL target
    // only, while a job file's list may have grown as well. The lists are therefore stored in
    // every case.
    MapDetailFields(target, source.GetFileDetailFields(), jobFields, data.jobFields);
    target.SetFileDetailFields(jobFields);

    // Field lists are extended, but the tag sets are replaced whole by the source's.
    for (const PeopleLists& kind : kPeopleLists) {
        CDetailsFields fields = (target.*kind.fields)();
        MapDetailFields(target, (source.*kind.fields)(), fields, data.*kind.map);
        (target.*kind.setFields)(fields);
        (target.*kind.setTags)((source.*kind.tags)());
    }

    // Packages, tag sets and colour profiles are taken in a copy only; MergeFrom leaves the
    // target's as they are.
    target.SetPackages(source.GetPackages());
    if (takeOffer)
        TakeOffer(target, source, data.settings);
    CDocumentMerge(target, source, data).MergeDocument();
    CopyColorProfiles(target, source);
}

// Merges into a job that keeps its own set-up: it always runs with all parts, and stores a people
// field list only when MapDetailFields reports an addition.
void CDocumentMerge::MergeFrom(CTheDocument& target, CTheDocument& source, bool newKeys,
                               bool matchImageKeys, bool takeOffer, bool takeAspectRatios)
{
    MergeBracket bracket(target);
    MergeData data(MergeData::ModeMerge, newKeys, matchImageKeys, MergeData::PartAll, GetFileMergeSettings());
    if (takeAspectRatios)
        CopyAspectRatios(target, source);

    // The job list is mapped only; the others are stored when the mapping extended them,
    // which only an SQL job does.
    CDetailsFields jobFields = target.GetFileDetailFields();
    // The extended list is not stored. A source field added just to this working copy still gets a
    // map entry, but MergeJobDetails finds no such name in the target's own list and drops its
    // value.
    MapDetailFields(target, source.GetFileDetailFields(), jobFields, data.jobFields);
    bool added = false;
    for (const PeopleLists& kind : kPeopleLists) {
        CDetailsFields fields = (target.*kind.fields)();
        if (MapDetailFields(target, (source.*kind.fields)(), fields, data.*kind.map)) {
            (target.*kind.setFields)(fields);
            added = true;
        }
    }
    // One event covers all the lists that grew.
    if (added)
        target.FireEvent(DetailFieldsChangedEvent());

    if (takeOffer)
        TakeOffer(target, source, data.settings);
    CDocumentMerge(target, source, data).MergeDocument();
}

// Fills the map from each source field's id to the name of the field that takes its values in the
// target, and extends the working list where none fits. An equal name wins first. After that an
// SQL target goes by id, and a job file by special field.
bool CDocumentMerge::MapDetailFields(const CTheDocument& target, const CDetailsFields& source,
                                     CDetailsFields& working, MergeData::FieldMap& map)
{
    const bool sqlTarget = target.GetStoreType() == CTheDocument::StoreSql;
    bool added = false;
    for (int i = 0; i < source.GetCount(); ++i) {
        const CDetailsField& field = source.GetAt(i);
        if (working.HasName(field.Name)) {
            // The ids may differ: if source field A and working field B are both called "Phone", A
            // maps to "Phone", and CarryValues later resolves that name to B.
            map[field.Id] = field.Name;
        } else if (sqlTarget) {
            if (working.HasId(field.Id)) {
                // Same id under another name, as after a renaming: the target's name is kept and
                // the source's values go there.
                map[field.Id] = working.GetById(field.Id).Name;
            } else {
                CDetailsField copy = field;
                // The added copy gives up its special role when a field in the working list
                // already has it, so the role is not held twice.
                if (working.HasSpecialField(copy.Special))
                    copy.Special = DetailSpecialNone;
                working.Add(copy);
                map[field.Id] = field.Name;
                added = true;
            }
        } else if (working.HasSpecialField(field.Special)) {
            map[field.Id] = working.GetBySpecial(field.Special).Name;
        } else {
            // A job file keeps its lists through a merge: the copy lives in the working
            // list only, which a copy into a new job stores.
            CDetailsField copy = field;
            // Unlike the SQL branch, the copy drops the source's id. Values still find the field,
            // since the map holds its name.
            copy.Id = CObjectID();
            working.Add(copy);
            map[field.Id] = field.Name;
        }
    }
    // True only for fields added to an SQL target's list; additions to a job file's working list
    // go unreported, so MergeFrom does not store them.
    return added;
}

// The steps share the maps in the merge data, so their order matters: a step that translates a
// source key, as MappedFolder and MergeData::mapped do, needs the step that fills that map to have
// run before it. The begin and end events around a step let listeners treat its many changes as
// one.
void CDocumentMerge::MergeDocument()
{
    MergeOrderSets();
    MergeJobDetails();
    MergeCustomers();

    m_target.FireEvent(FolderMultipleBeginEvent());
    MergeFolders();
    m_target.FireEvent(FolderMultipleEndEvent());

    m_target.FireEvent(ItemMultipleBeginEvent());
    MergeItems();
    m_target.FireEvent(ItemMultipleEndEvent());

    m_target.FireEvent(FamilyMultipleBeginEvent());
    MergeFamilySets();
    MergeFamilies();
    m_target.FireEvent(FamilyMultipleEndEvent());

    // The brackets nest, match outside image outside import, and close in reverse order. Without
    // the images part none of these events is fired.
    if (m_data.HasPart(MergeData::PartImages)) {
        m_target.FireEvent(MatchMultipleBeginEvent());
        m_target.FireEvent(ImageMultipleBeginEvent());
        m_target.FireEvent(ImageImportStartEvent());
        MergeImages();
        m_target.FireEvent(ImageImportStopEvent(true));
        m_target.FireEvent(ImageMultipleEndEvent());
        m_target.FireEvent(MatchMultipleEndEvent());
    }
    // Groups and orders are merged even when the images part is left out.
    MergeGroups();
    MergeOrders();
}

void CDocumentMerge::MergeJobDetails()
{
    const CDetailsValues sourceValues = m_source.GetJobDetailValues();
    const CDetailsFields targetFields = m_target.GetFileDetailFields();
    // Rekeys the source's values to the target's field ids, so that the two value sets can be
    // merged field by field.
    const CDetailsValues incoming = CarryValues(
        m_data.jobFields, m_source.GetFileDetailFields(), targetFields,
        [&](const CObjectID& field) { return sourceValues.GetValue(field); });
    CDetailsValues values = m_target.GetJobDetailValues();
    // The setting for differing values decides each conflict; the values are written back only if
    // something changed. The tags below follow the same setting.
    if (MergeDetailsValues(m_data.settings.different, targetFields, values, incoming))
        m_target.SetJobDetailValues(values);

    std::set<CStringW> tags = m_target.GetJobTags();
    if (MergeTags(m_data.settings.different, tags, m_source.GetJobTags()))
        m_target.SetJobTags(tags);
}

// Shared by the steps

bool CDocumentMerge::SameStoreKind() const
{
    // Two documents without a store do not count as the same kind.
    const int kind = m_target.GetStoreType();
    return kind != CTheDocument::StoreNone && kind == m_source.GetStoreType();
}

// Collects the source's values under the target's field ids. The reader supplies the value for a
// source field id, so the same code can serve any owner of details. The source list must be the
// one the map was built from, as each mapped id is looked up in it.
CDetailsValues CDocumentMerge::CarryValues(const MergeData::FieldMap& map, const CDetailsFields& sourceFields,
                                           const CDetailsFields& targetFields, const ValueReader& read)
{
    CDetailsValues values;
    for (const auto& [sourceField, name] : map) {
        // The map may name fields that were only in a working list and never stored.
        if (!targetFields.HasName(name))
            continue;
        const CObjectID& targetField = targetFields.GetByName(name).Id;
        const VARIANT value = read(sourceField);
        if (sourceFields.GetById(sourceField).Type == DetailTypeGraphic) {
            // The value names a graphic of the source job; the target gets a copy of its own.
            VARIANT copied;
            if (CopyGraphic(value, copied))
                values.SetValue(targetField, copied);
        } else if (value.vt != VT_EMPTY) {
            // Only an empty variant is left out here; a VT_NULL is carried over as a value. For
            // graphics CopyGraphic turns both down.
            values.SetValue(targetField, value);
        }
    }
    return values;
}

// Copies the graphic a value names into the target and answers the new id as a string value. On
// false the output is untouched, and the caller then sets no value for the field.
bool CDocumentMerge::CopyGraphic(const VARIANT& value, VARIANT& copied)
{
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return false;
    QString text;
    if (value.vt == VT_BSTR) {
        text = BstrToQString(value.bstrVal);
    } else {
        VARIANT converted;
        // The id may come as another variant type; one that cannot be turned into a string raises
        // an error instead of being skipped.
        CHECK_HR(VariantChangeType(&converted, &value, 0, VT_BSTR));
        text = BstrToQString(converted.bstrVal);
    }
    if (text.isEmpty())
        return false;
    const CObjectID graphic(text);
    const CStringW name = m_source.GetGraphicName(graphic);
    const CGraphicNamedValue found = m_source.GetGraphic(graphic.text(), true);
    // The source names a graphic but holds no content for it, so nothing is added to the target.
    if (found.value.kind == CGraphicValue::Empty)
        return false;
    copied = VariantFromQString(m_target.AddGraphic(found.value, name).toQString());
    return true;
}

// An empty id means no folder and stays empty without a lookup.
CObjectID CDocumentMerge::MappedFolder(const CObjectID& folder)
{
    return folder.IsEmpty() ? CObjectID() : m_data.folders[folder];
}

// Decides whether an object already in the target moves to the folder its source counterpart maps
// to. With current A and mapped B, replace and update say yes, leave and if-blank no. With no
// current folder and mapped B, all four say yes.
bool CDocumentMerge::TakesOwnFolder(const CObjectID& current, const CObjectID& mapped) const
{
    if (mapped == current)
        return false;
    switch (m_data.settings.different) {
    case DetailsMergeLeave:
        return current.IsEmpty();
    case DetailsMergeReplace:
        // Also true for an empty mapped folder, which takes the object out of its folder; update
        // keeps the folder in that case.
        return true;
    case DetailsMergeIfBlank:
        return current.IsEmpty() && !mapped.IsEmpty();
    case DetailsMergeUpdate:
        return !mapped.IsEmpty();
    default:
        return false;
    }
}

// The commands

void CDocumentMerge::OnFileMerge(CTheDocument& document, QWidget* parent)
{
    // A document that already uses a job file decides the command by itself; otherwise the default
    // store type does.
    if (document.GetStoreType() == CTheDocument::StoreJobFile) {
        OnFileMergeJobFile(document, parent);
        return;
    }
    switch (document.GetDefaultStoreType()) {
    case CTheDocument::StoreSql:
        OnFileMergeSqlJob(document, parent);
        break;
    case CTheDocument::StoreJobFile:
        OnFileMergeJobFile(document, parent);
        break;
    default:
        break;
    }
}

CJobFileDialog CDocumentMerge::MakeFileMergeOpenDialog()
{
    CJobFileDialog dialog = MakeJobFileDialog(false);
    dialog.defaultSuffix.clear();
    // MergeFrom fetches the settings when a merge starts, after the dialog has closed, so what is
    // set up here applies to the files chosen in it.
    dialog.buttons = {{1508, QStringLiteral("&Setup"), QStringLiteral("Press Setup to set file merge parameters"),
                       [](QWidget* owner) { GetDocumentDialogs().EditMergeSettings(owner); }}};
    return dialog;
}

void CDocumentMerge::OnFileMergeJobFile(CTheDocument& document, QWidget* parent)
{
    RunCommand([&] {
        // A job file comes into an SQL job through the import of job files.
        if (document.HasStore() && document.IsOpen() && document.GetStoreType() == CTheDocument::StoreSql) {
            document.OnFileCommand(WindowCommand::ImportJobFile);
            return;
        }
        QStringList paths;
        if (!RunJobFilesDialog(parent, QString::fromLatin1(kMergeFileTitle), paths, MakeFileMergeOpenDialog()))
            return;
        WaitCursor wait;
        const std::unique_ptr<CProgress> busy = BeginBusy(QString::fromLatin1(kMerging));
        for (const QString& chosen : paths) {
            // Cancelling is looked at between files: a file under way is finished by this loop,
            // and those already merged stay merged.
            if (busy->IsCancelled())
                break;
            const CStringW path = chosen.toStdU16String();
            // The open job is passed over if it is among the chosen files, so it is not merged
            // into itself.
            if (document.HasStore() && document.IsOpen() && SameFilePath(document.GetPathName(), path))
                continue;
            // The answer is not used: a file that cannot be opened is passed over and the next one
            // follows. An exception, however, ends the whole loop.
            MergeFile(document, path, false, false, false, false, false);
        }
        // Runs once after the loop, also when it was cancelled, because some files may have been
        // merged by then.
        document.ProcessPendingPreOrders(true);
    });
}

void CDocumentMerge::OnFileMergeSqlJob(CTheDocument& document, QWidget* parent)
{
    RunCommand([&] {
        CStringW path;
        if (!GetDocumentDialogs().ChooseSqlJobToMerge(parent, QStringLiteral("Merge job"), path, [](QWidget* owner) {
                GetDocumentDialogs().EditMergeSettings(owner);
            }))
            return;
        if (document.HasStore() && document.GetStoreType() == CTheDocument::StoreSql && document.IsOpen() &&
            SamePathNoCase(document.GetPathName(), path))
            return;
        WaitCursor wait;
        const std::unique_ptr<CProgress> busy = BeginBusy(QString::fromLatin1(kMerging));
        // Differs from the job-file command in asking for new keys; offer, aspect ratios and image
        // key matching stay off in both.
        MergeFile(document, path, false, true, false, false, false);
        document.ProcessPendingPreOrders(true);
    });
}

// The engine as the document reaches it

namespace {

// Holds no state: each call goes on to the static functions of CDocumentMerge, so one instance
// serves all documents.
class Engine : public MergeEngine {
public:
    MergeImportChoices GetImportChoices() override
    {
        const FileMergeSettings& settings = GetFileMergeSettings();
        // The values are matched by position, so their order must follow the members of
        // MergeImportChoices.
        return {settings.matchImageKeys, settings.importOffer, settings.importAspectRatios};
    }
    bool MergeFile(CTheDocument& target, const CStringW& path, bool copy, bool newKeys, bool matchImageKeys,
                   bool takeOffer, bool takeAspectRatios) override
    {
        return CDocumentMerge::MergeFile(target, path, copy, newKeys, matchImageKeys, takeOffer, takeAspectRatios);
    }
    void CopyFrom(CTheDocument& target, CTheDocument& source, bool newKeys, bool matchImageKeys, bool takeOffer,
                  bool takeAspectRatios, int parts) override
    {
        CDocumentMerge::CopyFrom(target, source, newKeys, matchImageKeys, takeOffer, takeAspectRatios, parts);
    }
    void MergeFrom(CTheDocument& target, CTheDocument& source, bool newKeys, bool matchImageKeys, bool takeOffer,
                   bool takeAspectRatios) override
    {
        CDocumentMerge::MergeFrom(target, source, newKeys, matchImageKeys, takeOffer, takeAspectRatios);
    }
    bool MapDetailFields(const CTheDocument& target, const CDetailsFields& source, CDetailsFields& working,
                         std::map<CObjectID, QString>& map) override
    {
        return CDocumentMerge::MapDetailFields(target, source, working, map);
    }
    std::unique_ptr<MergeSteps> Steps(CTheDocument& target, CTheDocument& source, MergeData& data) override
    {
        // The steps work on the caller's documents and merge data, which must outlive the returned
        // object.
        return std::make_unique<CDocumentMerge>(target, source, data);
    }
    void OnFileMerge(CTheDocument& document, QWidget* parent) override
    {
        CDocumentMerge::OnFileMerge(document, parent);
    }
    void OnFileMergeJobFile(CTheDocument& document, QWidget* parent) override
    {
        CDocumentMerge::OnFileMergeJobFile(document, parent);
    }
    void OnFileMergeSqlJob(CTheDocument& document, QWidget* parent) override
    {
        CDocumentMerge::OnFileMergeSqlJob(document, parent);
    }
};

} // namespace

void InstallMergeEngine()
{
    // Built on the first call and kept until the program ends, so the installed pointer stays
    // valid; a further call installs the same object again.
    static Engine engine;
    SetMergeEngine(&engine);
}
