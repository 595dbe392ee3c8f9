// A design template's file: new, open and close, loading its contents, and writing the
// header, attributes, cut marks and versions when saved.

#include "designer/design.h"
#include "designer/designfile.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "imaging/objects/kinds.h"
#include "platform/guid.h"
#include "platform/storage/bytestreams.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace ovuImage;

namespace {

// LoadContents compares the high byte alone, so 0x0100 and 0x01FF both load while 0x0200 is
// refused. WriteAttributes stores the whole value.
constexpr WORD kAttributesSchema = 0x0100;

// The texts the header carries for the design, read into and written from its members alike.
struct HeaderText {
    CStringW CDesignHeader::*header;
    CStringW CDesignTemplate::*design;
};
// Open and WriteHeader both walk this table, so a text added here is loaded and saved together.
// New clears the same members by hand and needs the addition too.
const HeaderText kHeaderTexts[] = {
    {&CDesignHeader::description, &CDesignTemplate::m_description},
    {&CDesignHeader::key, &CDesignTemplate::m_key},
    {&CDesignHeader::priceCode, &CDesignTemplate::m_priceCode},
    {&CDesignHeader::sizeCode, &CDesignTemplate::m_sizeCode},
    {&CDesignHeader::itemTags, &CDesignTemplate::m_itemTags},
    {&CDesignHeader::defaultItem, &CDesignTemplate::m_defaultItem},
};

// Creates the stream only when it is missing. Another failure, such as a sharing conflict, is
// raised, so it is not mistaken for a new stream. The create step ignores readOnly and asks for
// write access.
StreamPtr OpenOrCreateStream(IStorage* storage, const QString& name, bool readOnly)
{
    if (!storage)
        THROW_HR(E_POINTER);
    StreamPtr stream;
    HRESULT hr =
        storage->OpenStream(name, STGM_SHARE_EXCLUSIVE | (readOnly ? STGM_READ : STGM_READWRITE), &stream);
    if (hr == STG_E_FILENOTFOUND)
        hr = storage->CreateStream(name, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &stream);
    if (FAILED(hr))
        THROW_HR(hr);
    return stream;
}

} // namespace

void CDesignTemplate::New()
{
    // Listeners hear of the close while the old source and the open flag are still in place, so
    // they can still ask which design is leaving.
    if (m_open) {
        FireEvent(DesignFileCloseEvent());
        m_source = CDesignSource();
        m_open = false;
    }
    const TOvuSize size = GetDefaultDesignSize(GetType());
    m_versions.clear();
    ImageObjectPtr object;
    HRESULT hr = CreateImageObject(KIND_COMPOSITE, &object);
    if (FAILED(hr))
        THROW_HR(hr);
    DesignObjectPtr composite;
    QueryInterface(object, &composite);
    hr = object->SetFrame(size);
    if (FAILED(hr))
        THROW_HR(hr);
    m_versions[DESIGN_PRINTABLE].defaultObject = composite;
    // With a source of kind None, Save returns false until SaveTo has given the design a file.
    m_source = CDesignSource();
    m_description = m_key = m_priceCode = m_sizeCode = m_itemTags = m_defaultItem = CStringW();
    m_component = false;
    m_cutMarks.Reset();
    m_open = m_newFile = m_openedForWriting = true;
    m_readOnly = false;
    m_identity = NewGuid();
    // WriteHeader raises the number before storing it, so the first file of a new design holds
    // revision 1.
    m_revision = 0;
    FireEvent(DesignFileCloseEvent());
    FireEvent(DesignFileNewEvent());
}

// Reads the header, then the contents, through a storage that is let go on return. ReadVersions
// only notes which versions exist; their objects are loaded on first request from m_source, which
// must therefore stay reachable.
void CDesignTemplate::Open(const CDesignSource& source, bool writable)
{
    const StoragePtr storage = OpenDesignStorage(source, writable, true);
    const CDesignHeader header = ReadDesignHeader(storage.get(), true);
    for (const HeaderText& text : kHeaderTexts)
        this->*text.design = header.*text.header;
    m_component = (header.flags & CDesignHeader::Component) != 0;
    m_identity = header.identity;
    m_revision = header.revision;
    STATSTG stat;
    const HRESULT hr = storage->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        THROW_HR(hr);
    m_openedForWriting = writable;
    // Tells what access the storage really has, while m_openedForWriting keeps what the caller
    // asked for. STGM_READ is 0 and STGM_READWRITE is 2, so a storage opened for reading gives 0
    // here and counts as read-only.
    m_readOnly = (stat.mode & STGM_READWRITE) == 0;
    m_versions.clear();
    LoadContents(storage.get());
    // The header can be read without the versions, so the two must agree. A header marked Oriented
    // over a single printable layout is refused, and so is the reverse.
    const bool oriented = HasOrientationVersions(DESIGN_PRINTABLE);
    if (!(header.flags & CDesignHeader::Oriented) && oriented)
        THROW_MY(E_FILE_INVALID, "E_FILE_INVALID");
    if ((header.flags & CDesignHeader::Oriented) && !oriented)
        THROW_MY(E_FILE_INVALID, "E_FILE_INVALID");
    // Set last, so that the design takes the new source only when the contents have loaded and the
    // flags agree.
    m_source = source;
    m_open = true;
    FireEvent(DesignFileOpenEvent());
}

void CDesignTemplate::Close()
{
    if (!m_open)
        return;
    // The event goes out before the source is dropped. A second Close stops at the check above and
    // fires nothing.
    FireEvent(DesignFileCloseEvent());
    m_source = CDesignSource();
    m_open = false;
}

void CDesignTemplate::BeginStorageAccess()
{
    // Accesses nest: only the outermost opens the root, and inner ones share it. This matters
    // because the storage is opened once and then used by loading, writing and copying alike.
    if (m_accessCount++ > 0)
        return;
    try {
        m_root = OpenDesignStorage(m_source, !m_readOnly, true);
    } catch (...) {
        // Takes the count back, or the next call would believe the root is already open and skip
        // opening it.
        --m_accessCount;
        throw;
    }
}

void CDesignTemplate::EndStorageAccess()
{
    // Only the last matching end releases the root. A surplus call finds the count at 0 and does
    // nothing.
    if (m_accessCount > 0 && --m_accessCount == 0)
        m_root.reset();
}

void CDesignTemplate::LoadContents(IStorage* storage)
{
    StreamPtr stream;
    const HRESULT hr = storage->OpenStream(designfile::kAttributes, STGM_SHARE_EXCLUSIVE | STGM_READ, &stream);
    if (FAILED(hr))
        THROW_HR(hr);
    ArchiveStream archive(stream);
    if ((archive.ReadSchema() >> 8) != (kAttributesSchema >> 8))
        THROW_MY(E_FILE_INVALID, "E_FILE_INVALID");
    ReadVersions(storage);
    ReadCutMarks(storage);
}

void CDesignTemplate::WriteHeader(IStorage* storage)
{
    CDesignHeader header;
    header.type = GetType();
    header.flags = (m_versions[DESIGN_PRINTABLE].oriented ? DWORD(CDesignHeader::Oriented) : 0u) |
                   (m_component ? DWORD(CDesignHeader::Component) : 0u);
    header.identity = m_identity;
    // Counts up before the write is known to succeed. With revision 4 the header gets 5, and if
    // the save fails SaveInPlace or SaveTo puts 4 back.
    header.revision = ++m_revision;
    for (const HeaderText& text : kHeaderTexts)
        header.*text.header = this->*text.design;
    ArchiveStream archive(OpenOrCreateStream(storage, designfile::kHeader, false));
    WriteDesignHeaderTo(archive, header);
}

void CDesignTemplate::WriteAttributes(IStorage* storage)
{
    ArchiveStream archive(OpenOrCreateStream(storage, designfile::kAttributes, m_readOnly));
    archive.WriteSchema(kAttributesSchema);
}

void CDesignTemplate::ReadCutMarks(IStorage* storage)
{
    if (!storage)
        THROW_HR(E_POINTER);
    StreamPtr stream;
    const HRESULT hr = storage->OpenStream(designfile::kCutMarks, STGM_SHARE_EXCLUSIVE | STGM_READ, &stream);
    // A design without this stream simply has no cut marks. The reset is needed so that marks from
    // a design opened earlier do not stay.
    if (hr == STG_E_FILENOTFOUND) {
        m_cutMarks.Reset();
        return;
    }
    if (FAILED(hr))
        THROW_HR(hr);
    ArchiveStream archive(stream);
    m_cutMarks.Read(archive);
}

void CDesignTemplate::WriteCutMarks(IStorage* storage, bool force)
{
    // Unchanged marks are already in the file when saving in place. A copy to another file starts
    // without them, so WriteContentsTo forces the write.
    if (!m_cutMarks.changed && !force)
        return;
    ArchiveStream archive(OpenOrCreateStream(storage, designfile::kCutMarks, m_readOnly));
    m_cutMarks.Write(archive);
    // Cleared before the commit; the saving methods restore it if a later step fails.
    m_cutMarks.changed = false;
}

void CDesignTemplate::WriteContents(IStorage* storage)
{
    WriteHeader(storage);
    WriteAttributes(storage);
    WriteVersions(storage);
    WriteCutMarks(storage, false);
}

void CDesignTemplate::WriteContentsTo(IStorage* destination, IStorage* source)
{
    WriteHeader(destination);
    WriteAttributes(destination);
    // Versions that were never loaded exist only in the source, so CopyVersions takes those from
    // there. Without a source, only objects in memory can be written.
    if (source)
        CopyVersions(destination, source);
    else
        WriteVersions(destination);
    WriteCutMarks(destination, true);
}

namespace {

// What a write changes in the design before it is known to have reached the file.
struct SaveState {
    DWORD revision;
    bool cutMarksChanged;
};

} // namespace

void CDesignTemplate::SaveInPlace()
{
    // Taken before the first write, because WriteHeader and WriteCutMarks alter both values long
    // before the commit decides the outcome.
    const SaveState before{m_revision, m_cutMarks.changed};
    try {
        StorageAccess access(*this);
        WriteContents(m_root.get());
        const HRESULT hr = m_root->Commit(STGC_DEFAULT);
        if (FAILED(hr))
            THROW_HR(hr);
    } catch (...) {
        m_revision = before.revision;
        m_cutMarks.changed = before.cutMarksChanged;
        throw;
    }
}

bool CDesignTemplate::Save()
{
    if (!m_open)
        return false;
    if (m_source.kind == CDesignSource::None)
        return false;
    // Throws on failure, so the modified flag is cleared and the event sent only after a
    // successful commit.
    SaveInPlace();
    SetModifiedFlag(false);
    FireEvent(DesignFileSaveEvent());
    return true;
}

bool CDesignTemplate::SaveTo(const CDesignSource& target)
{
    if (!m_open)
        return false;
    if (target.kind != CDesignSource::File)
        THROW_HR(E_INVALIDARG);
    // The design's own file is written in place, since it is also the source of the versions not
    // yet loaded.
    if (m_source.kind != CDesignSource::None && m_source.SamePlace(target)) {
        SaveInPlace();
    } else {
        const SaveState before{m_revision, m_cutMarks.changed};
        const QString finalPath = QFileInfo(target.path).absoluteFilePath();
        // The new file is built beside the target, "card" as "card.saving", so the rename stays
        // within one directory and the old target is untouched until the new file is complete.
        const QString temporary = finalPath + QStringLiteral(".saving");
        try {
            StoragePtr created;
            HRESULT hr = StgCreateDocfile(temporary, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &created);
            if (FAILED(hr))
                THROW_HR(hr);
            // A design that has a source needs it open during the copy. A new one has everything
            // in memory, and cut marks left out because they are unchanged read back as none.
            if (m_source.kind != CDesignSource::None) {
                StorageAccess access(*this);
                WriteContentsTo(created.get(), m_root.get());
            } else {
                WriteContents(created.get());
            }
            hr = created->Commit(STGC_DEFAULT);
            if (FAILED(hr))
                THROW_HR(hr);
            // Lets go of the storage before the rename, so that the file is closed when it takes
            // its final name.
            created.reset();
            if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(finalPath).constData()) != 0)
                THROW_LAST_ERROR();
        } catch (...) {
            QFile::remove(temporary);
            m_revision = before.revision;
            m_cutMarks.changed = before.cutMarksChanged;
            throw;
        }
        // From here on the design lives in the new, writable file, and versions loaded later are
        // read from it.
        m_readOnly = false;
        m_source = CDesignSource::FromFile(finalPath);
    }
    SetModifiedFlag(false);
    FireEvent(DesignFileSaveEvent());
    return true;
}
