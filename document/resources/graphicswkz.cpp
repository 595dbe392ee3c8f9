/*
 * Keeps the graphics of a job file in one substorage: a list and links loaded and saved together,
 * and a stream per graphic named from its identifier. The identifier is made from the picture
 * itself, so adding an equal picture finds the one already listed. Reading asks one of two caches
 * first, then the graphic's own stream or the file its source names, which is looked for through
 * the search folders. UpdateReferencedGraphics notes what the job refers to, and
 * RemoveUnreferencedGraphics compares that note with the present references, so without an earlier
 * note it removes nothing.
 */
#include "document/resources/graphicswkz.h"

#include "document/details/details.h"
#include "document/resources/bitmaprecord.h"
#include "document/resources/graphicfiles.h"
#include "document/resources/graphicreferences.h"
#include "document/resources/graphicrecord.h"
#include "document/resources/resourcestreams.h"
#include "document/store/documentimpl.h"
#include "document/store/searchfolders.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"
#include "foundation/comerror.h"
#include "foundation/pathhelpers.h"
#include "platform/widetext.h"

namespace {

const QString kGraphicsStorage = QStringLiteral("@Graphics");
constexpr const char* kSource = "documentgraphicswkz";

void Check(HRESULT hr)
{
    // Success codes other than S_OK, such as S_FALSE, pass without raising.
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
}

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// "C:folder": a drive without a separator after it.
bool HasDriveRelativePrefix(const QString& path)
{
    // A bare "C:" counts as well, while "C:\pics" does not; the size is tested first so that
    // path[2] is read only when it is there.
    return path.size() >= 2 && path[0].isLetter() && path[1] == QLatin1Char(':') &&
           (path.size() == 2 || !IsSeparator(path[2]));
}

// Adds the non-empty texts of the Graphic fields of the values.
} // namespace

CGraphicsWkz::~CGraphicsWkz() = default;

// Storage

void CGraphicsWkz::Load()
{
    LoadListAndLinks(m_context, kGraphicsStorage, kSource, m_list, m_links);
}

void CGraphicsWkz::Save()
{
    SaveListAndLinks(m_context, kGraphicsStorage, m_list, m_links);
}

void CGraphicsWkz::Reset()
{
    m_list.Clear();
    m_links.Clear();
    // The note goes with the list, or the next removal pass would work from identifiers noted for
    // the former content.
    m_referenced.clear();
    m_previewCache.Clear();
    m_fullCache.Clear();
}

void CGraphicsWkz::ClearFullCache()
{
    m_fullCache.Clear();
}

StoragePtr CGraphicsWkz::GraphicsStorage(bool create) const
{
    const StoragePtr& root = m_context.GetRootStorage();
    if (!root)
        return nullptr;
    if (StorageHasSubStorage(root.get(), kGraphicsStorage))
        return m_context.OpenStorage(root, kGraphicsStorage, false);
    if (!create || m_context.IsReadOnly())
        return nullptr;
    return m_context.OpenStorage(root, kGraphicsStorage, true);
}

StreamPtr CGraphicsWkz::GraphicStream(const CObjectID& id) const
{
    const StoragePtr storage = GraphicsStorage(false);
    const QString name = ObjectStreamName(id);
    // The null test comes first because the storage is missing until a first graphic is added.
    if (!storage || !StorageHasStream(storage.get(), name))
        return nullptr;
    return m_context.OpenStream(storage, name, false);
}

DWORD CGraphicsWkz::PreviewBudget() const
{
    return DWORD(m_context.GetStore().GetDraftImageSize(0));
}

// What the job's objects refer to

std::set<CObjectID> CGraphicsWkz::HeldGraphics() const
{
    return GraphicsHeldByJob(m_context.GetStore());
}

void CGraphicsWkz::UpdateReferencedGraphics()
{
    m_referenced = HeldGraphics();
}

void CGraphicsWkz::RemoveUnreferencedGraphics()
{
    std::set<CObjectID> held = HeldGraphics();
    // The loop walks the earlier note, not the list, so a graphic added since and not yet referred
    // to survives. With A and B noted and B and C held now, A is removed and B and C become the
    // new note.
    for (const CObjectID& id : m_referenced)
        if (!held.count(id))
            RemoveGraphic(id);
    m_referenced = std::move(held);
}

void CGraphicsWkz::StripGraphicPaths()
{
    bool changed = false;
    for (auto position = m_list.GetFirst(); position.IsValid(); position = m_list.GetNext(position)) {
        CObjectID id;
        CGraphicListEntry entry;
        m_list.GetAt(position, id, entry);
        const CStringW name = GetPathFileName(entry.Source);
        // A source that is a bare file name already is left alone, so a job with nothing to strip
        // does not become dirty.
        if (name == entry.Source)
            continue;
        entry.Source = name;
        m_list.Set(id, entry);
        changed = true;
    }
    if (changed)
        m_context.SetDirty();
}

// The graphics

CObjectID CGraphicsWkz::AddGraphic(const CGraphicValue& value, const CStringW& source)
{
    const DWORD budget = PreviewBudget();
    // The identifier and the record below use the same budget. An identifier already listed is
    // returned at once: nothing is written, and the source given now is dropped in favour of the
    // listed one.
    const CObjectID id = MakeGraphicId(value, budget);
    if (m_list.Contains(id))
        return id;
    m_previewCache.Remove(id.text());
    const StreamPtr stream = m_context.OpenStream(GraphicsStorage(true), ObjectStreamName(id), true);
    WriteGraphicRecord(stream, !source.empty(), value, budget);
    // Listed only after the record is written, so a write that throws leaves no entry without its
    // picture.
    m_list.Set(id, CGraphicListEntry{source, CStringW(), 0});
    m_context.SetDirty();
    return id;
}

CGraphicValue CGraphicsWkz::ReadGraphicStream(const CObjectID& id, bool full) const
{
    const StreamPtr stream = GraphicStream(id);
    if (!stream)
        return CGraphicValue();
    // The last number of the place key keeps the preview (0) and the full picture (1) of one
    // graphic apart.
    return ReadGraphicRecord(stream, full, MakePlaceKey("graphic", id.text(), full ? 1 : 0),
                             StoredResourcePictureName("graphic", m_list.NameOf(id)));
}

CGraphicNamedValue CGraphicsWkz::GetGraphic(const CStringW& name, bool full)
{
    const CObjectID id(name);
    // A name that is not a listed identifier is read as a file, and neither cache here takes the
    // result.
    if (!m_list.Contains(id))
        return ReadGraphicFile(m_context.GetStore(), name, full);
    if (!full && m_previewCache.Contains(name))
        return m_previewCache.Get(name);

    const CStringW source = m_list.Get(id).Source;
    const CStringW path = source.empty() ? CStringW() : GetGraphicPathOf(source);
    if (!full) {
        // A preview comes from the job's own stream even when the graphic has a source, so it
        // needs no file; the path may be empty.
        const CGraphicNamedValue named(ReadGraphicStream(id, false), source, path);
        m_previewCache.Put(name, named);
        return named;
    }
    if (m_fullCache.Contains(name))
        return m_fullCache.Get(name);

    // A stream is opened exclusively: each read below opens it for itself.
    LONG storedKind = CGraphicValue::Empty;
    if (const StreamPtr stored = GraphicStream(id))
        storedKind = ReadStoredGraphicKind(stored);
    // A vector picture is taken from the job even when it has a source, a bitmap only when it has
    // none.
    if (storedKind == CGraphicValue::Vector || source.empty()) {
        const CGraphicNamedValue named(ReadGraphicStream(id, true), source);
        m_fullCache.Put(name, named);
        return named;
    }
    // Nothing is cached here, so a file that turns up later is found by the next call.
    if (path.empty())
        return CGraphicNamedValue();

    // A graphic kept by reference: the picture of its file, with the transparency the job
    // keeps for it.
    CGraphicValue::Transparency transparency;
    if (const StreamPtr stored = GraphicStream(id))
        transparency = ReadGraphicTransparency(stored);
    const GraphicKey key = MakePlaceKey("graphic", id.text(), 1);
    const QString file = AsQString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    ovuImage::ImagePtr bitmap;
    // The file is tried as a bitmap first and as a vector picture only when that load does not
    // give S_OK. A failing option or mask call raises instead of falling through.
    if (SUCCEEDED(ovuImage::CreateImage(&bitmap)) && bitmap) {
        Check(bitmap->SetOption(0));
        Check(bitmap->SetStreamOptions(0, 0));
        if (bitmap->LoadFile(file, 0) == S_OK) {
            // A transparency colour wins over a mask; the mask is looked at only when no colour is
            // set.
            if (transparency.color != ovuImage::NO_COLOR)
                Check(bitmap->SetMaskColor(transparency.color));
            else if (transparency.mask)
                Check(bitmap->SetMaskImage(transparency.mask.get()));
            const CGraphicNamedValue named(CGraphicValue(bitmap, transparency, key), source, path);
            m_fullCache.Put(name, named);
            return named;
        }
    }
    ovuImage::VectorImagePtr vector;
    if (SUCCEEDED(ovuImage::CreateVectorImage(&vector)) && vector && vector->LoadFile(file) == S_OK) {
        const CGraphicNamedValue named(CGraphicValue(vector, key), source, path);
        m_fullCache.Put(name, named);
        return named;
    }
    // Neither kind could be loaded: the source is still reported, without a path, and the next
    // call tries the file again.
    return CGraphicNamedValue(CGraphicValue(), source);
}

void CGraphicsWkz::RemoveGraphic(const CObjectID& graphic)
{
    if (!m_list.Contains(graphic))
        return;
    m_previewCache.Remove(graphic.text());
    m_list.Remove(graphic);
    // A stream that cannot be removed stays behind unlisted, where nothing reads it.
    if (const StoragePtr storage = GraphicsStorage(false))
        DestroyStorageElement(storage.get(), ObjectStreamName(graphic));
    m_context.SetDirty();
}

CStringW CGraphicsWkz::GetGraphicName(const CObjectID& graphic)
{
    return m_list.NameOf(graphic);
}

CStringW CGraphicsWkz::GetGraphicPathOf(const CStringW& source)
{
    const CStringW path = ResolveGraphicPath(source);
    // The hook is the last resort, asked only for a non-empty source that the folder search did
    // not find.
    if (!path.empty() || source.empty() || !m_context.hooks.findImageFile)
        return path;
    return m_context.hooks.findImageFile(source);
}

CStringW CGraphicsWkz::GetGraphicPath(const CObjectID& graphic)
{
    return GetGraphicPathOf(GetGraphicName(graphic));
}

QList<CObjectID> CGraphicsWkz::GetGraphics()
{
    return m_list.Ids();
}

// Where a graphic's file is: the option folders, then beside the job and in its
// "#graphics" and "#images" folders; the file name first, then the name as given.
CStringW CGraphicsWkz::ResolveGraphicPath(const CStringW& name)
{
    // Any answer ends the search here, even an empty one; only the absence of an answer leads on
    // to the folders.
    if (const std::optional<CStringW> given = GraphicPathAsGiven(name))
        return *given;

    CTheDocumentImpl& store = m_context.GetStore();
    const bool untitled = store.IsUntitled();
    const QString job = AsQString(store.GetPathName());
    const QString title = GetPathFileTitle(job);
    QString folder = GetPathFolder(job);
    if (!folder.isEmpty())
        MakeFullPath(folder);

    const QStringList candidates = GraphicFileCandidates(name);
    const QStringList entries =
        m_context.hooks.graphicSearchFolders ? m_context.hooks.graphicSearchFolders() : QStringList();

    // Candidates form the outer loop, so the first is looked for in every place before the second
    // is tried anywhere.
    for (const QString& candidate : candidates) {
        // The entry is a copy because it is rewritten below; the next candidate must start from
        // the folder as configured.
        for (QString entry : entries) {
            if (IsIncompleteNetworkPath(entry))
                continue;
            // For a job in "C:\jobs" with the title "trial", "D:\pics\@+" becomes "D:\pics\trial".
            // An untitled job has no title to put in, so the entry is passed over.
            if (entry.contains(QLatin1String("@+"))) {
                if (untitled)
                    continue;
                entry.replace(QLatin1String("@+"), title);
            }
            // This mark stands for the job's folder: "@\pics" becomes "C:\jobs\pics".
            if (entry.contains(QLatin1String("@\\"))) {
                if (untitled)
                    continue;
                entry.replace(QLatin1String("@\\"), AddTrailingBackslash(folder));
            }
            if (!IsAbsolutePath(entry)) {
                // A plain relative entry is taken from the job's folder, not from the process's
                // current one: "pics" gives "C:\jobs\pics". "D:pics" hangs on a drive's current
                // folder and is skipped.
                if (HasDriveRelativePrefix(entry) || untitled)
                    continue;
                entry = CombinePath(folder, StripCurrentDirPrefix(entry));
            }
            const QString found = FindFileInFolder(entry, candidate);
            if (!found.isEmpty())
                return AsCString(found);
        }
        if (untitled || folder.isEmpty())
            continue;
        // With the same job the places are "C:\jobs", "C:\jobs\trial#graphics" and
        // "C:\jobs\trial#images", in that order.
        const QString base = CombinePath(folder, title);
        for (const QString& place : {folder, base + QStringLiteral("#graphics"), base + QStringLiteral("#images")}) {
            const QString found = FindFileInFolder(place, candidate);
            if (!found.isEmpty())
                return AsCString(found);
        }
    }
    return CStringW();
}
