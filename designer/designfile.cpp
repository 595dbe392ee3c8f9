// Design files: opening a design's compound file from its source, the header, attributes
// and cut-marks streams, and the file operations of a design.

#include "designer/designfile.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "imaging/objects/kinds.h"
#include "platform/guid.h"
#include "platform/storage/bytestreams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <sys/stat.h>

using namespace ovuImage;

namespace {

constexpr BYTE kMagic[5] = {'@', 'h', 'q', 'd', '@'};
constexpr WORD kAttributesSchema = 0x0100;

// A lock-bytes object that owns the compound file's bytes.
class ByteArrayLockBytes final : public CBytes_ILockBytes {
public:
    explicit ByteArrayLockBytes(QByteArray bytes) : CBytes_ILockBytes(&m_bytes), m_bytes(std::move(bytes)) {}

private:
    QByteArray m_bytes;
};

[[noreturn]] void ThrowWithPath(HRESULT hr, const QString& path)
{
    QString text = HResultMessage(hr);
    text = text.contains(QLatin1String("%1")) ? text.arg(path) : text;
    throw CMyException(hr, text);
}

HRESULT OpenOnBytes(QByteArray bytes, StoragePtr* storage)
{
    auto lockBytes = std::make_shared<ByteArrayLockBytes>(std::move(bytes));
    return StgOpenStorageOnILockBytes(lockBytes, STGM_SHARE_DENY_WRITE, storage);
}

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

QString CanonicalOrAbsolute(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

CDesignSource CDesignSource::FromFile(const QString& path)
{
    CDesignSource source;
    source.kind = File;
    source.path = path;
    return source;
}

CDesignSource CDesignSource::FromBytes(const QByteArray& bytes)
{
    CDesignSource source;
    source.kind = Bytes;
    source.bytes = bytes;
    return source;
}

CDesignSource CDesignSource::FromResource(const QString& name)
{
    CDesignSource source;
    source.kind = Resource;
    source.resourceName = name;
    return source;
}

bool CDesignSource::SamePlace(const CDesignSource& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case File: return CanonicalOrAbsolute(path) == CanonicalOrAbsolute(other.path);
    case DatabaseRow:
        return table.compare(other.table, Qt::CaseInsensitive) == 0 &&
               condition.compare(other.condition, Qt::CaseInsensitive) == 0 &&
               column.compare(other.column, Qt::CaseInsensitive) == 0;
    case Resource: return resourceName == other.resourceName;
    case Bytes: return bytes == other.bytes;
    default: return false;
    }
}

void WriteDesignHeaderTo(Archive& archive, const CDesignHeader& header)
{
    WORD version = 0x100;
    if (!header.defaultItem.empty())
        version = 0x140;
    else if (!header.itemTags.empty())
        version = 0x130;
    else if (!header.sizeCode.empty())
        version = 0x120;
    else if (!header.priceCode.empty())
        version = 0x110;
    archive.Write(kMagic, sizeof kMagic);
    archive.WriteSchema(version);
    const QByteArray identity = GuidToBytes(header.identity);
    archive << LONG(header.type) << header.flags;
    archive.Write(identity.constData(), DWORD(identity.size()));
    archive << header.revision << header.description << header.key << header.priceCode << header.sizeCode
            << header.itemTags << header.defaultItem;
}

CDesignHeader ReadDesignHeaderFrom(Archive& archive, ULONGLONG size, bool strict)
{
    WORD version = 0;
    if (size >= 7) {
        BYTE magic[5] = {};
        if (archive.Read(magic, 5) == 5 && std::equal(magic, magic + 5, kMagic))
            version = archive.ReadSchema();
    }
    if ((version >> 8) != 0x01) {
        if (strict)
            THROW_MY(E_FILE_INVALID, "E_FILE_INVALID");
        return CDesignHeader();
    }
    CDesignHeader header;
    LONG type = 0;
    archive >> type >> header.flags;
    header.type = type;
    BYTE identity[16];
    if (archive.Read(identity, 16) != 16)
        ARCHIVE_EOF();
    header.identity = GuidFromBytes(identity);
    archive >> header.revision >> header.description >> header.key;
    if (version >= 0x110)
        archive >> header.priceCode;
    if (version >= 0x120)
        archive >> header.sizeCode;
    if (version >= 0x130)
        archive >> header.itemTags;
    if (version >= 0x140)
        archive >> header.defaultItem;
    return header;
}

StoragePtr OpenDesignStorage(const CDesignSource& source, bool writable, bool strict)
{
    StoragePtr storage;
    HRESULT hr = E_UNEXPECTED;
    switch (source.kind) {
    case CDesignSource::File:
        if (writable) {
            // Transacted, so that a save that fails half-way leaves the file as it was.
            hr = StgOpenStorage(source.path, STGM_SHARE_EXCLUSIVE | STGM_READWRITE | STGM_TRANSACTED, &storage);
            if (hr == STG_E_ACCESSDENIED)
                hr = StgOpenStorage(source.path, STGM_SHARE_DENY_WRITE, &storage);
        } else {
            hr = StgOpenStorage(source.path, STGM_SHARE_DENY_WRITE, &storage);
        }
        break;
    case CDesignSource::DatabaseRow:
        // No table of the job database holds designs: there is no row to read.
        THROW_HR(STG_E_FILENOTFOUND);
    case CDesignSource::Resource: {
        QFile resource(source.resourceName);
        if (!source.resourceName.startsWith(QLatin1Char(':')) || !resource.open(QIODevice::ReadOnly))
            THROW_HR(STG_E_FILENOTFOUND);
        const QByteArray bytes = resource.readAll();
        if (bytes.isEmpty())
            THROW_HR(STG_E_FILENOTFOUND);
        hr = OpenOnBytes(bytes, &storage);
        break;
    }
    case CDesignSource::Bytes: hr = OpenOnBytes(source.bytes, &storage); break;
    default: THROW_HR(E_UNEXPECTED);
    }
    if (SUCCEEDED(hr))
        return storage;
    if (hr == STG_E_FILENOTFOUND || hr == HRESULT(2))
        ThrowWithPath(hr, source.path);
    if (hr == STG_E_FILEALREADYEXISTS || hr == STG_E_INVALIDHEADER) {
        if (strict)
            THROW_MY(E_FILE_INVALID, "E_FILE_INVALID");
        return nullptr;
    }
    THROW_HR(hr);
}

CDesignHeader ReadDesignHeader(IStorage* storage, bool strict)
{
    StreamPtr stream;
    const HRESULT hr = storage->OpenStream(designfile::kHeader, STGM_SHARE_EXCLUSIVE | STGM_READ, &stream);
    if (FAILED(hr) && hr != STG_E_FILEALREADYEXISTS && hr != STG_E_INVALIDHEADER)
        THROW_HR(hr);
    if (FAILED(hr)) {
        if (strict)
            THROW_MY(E_FILE_INVALID, "E_FILE_INVALID");
        return CDesignHeader();
    }
    STATSTG stat;
    stream->Stat(&stat, STATFLAG_NONAME);
    ArchiveStream archive(stream);
    return ReadDesignHeaderFrom(archive, stat.size, strict);
}

// Listing a template folder reads thousands of headers: a small file is read in one go, under
// the same sharing as an open for reading, and parsed from memory.
constexpr quint64 kHeaderReadLimit = 256 * 1024;

StoragePtr OpenSmallFileOnBytes(const QString& path, StgFileStamp* stamp)
{
    QByteArray bytes;
    StgFileStamp seen;
    if (StgReadFileShared(path, STGM_SHARE_DENY_WRITE, kHeaderReadLimit, &bytes, &seen) != S_OK)
        return nullptr;
    if (stamp)
        *stamp = seen;
    StoragePtr storage;
    if (FAILED(OpenOnBytes(std::move(bytes), &storage)))
        return nullptr;
    return storage;
}

CDesignHeader ReadDesignFileHeader(const QString& path, StgFileStamp* stamp)
{
    // Anything the fast read cannot take (a large, damaged, foreign or held file) is opened as
    // before, so that it fails or passes just as it always did.
    if (const StoragePtr small = OpenSmallFileOnBytes(path, stamp))
        return ReadDesignHeader(small.get(), false);
    // Stamped before the open, so that a file replaced meanwhile is never stamped newer than read.
    struct stat status;
    if (stamp && ::stat(QFile::encodeName(path).constData(), &status) == 0)
        *stamp = {qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec, qint64(status.st_size)};
    const StoragePtr storage = OpenDesignStorage(CDesignSource::FromFile(path), false, false);
    return storage ? ReadDesignHeader(storage.get(), false) : CDesignHeader();
}

std::unique_ptr<CDesignTemplate> OpenDesign(const CDesignSource& source, bool writable, bool strict)
{
    CDesignHeader header;
    {
        const StoragePtr storage = OpenDesignStorage(source, writable, strict);
        if (storage)
            header = ReadDesignHeader(storage.get(), strict);
    }
    if (header.IsEmpty())
        return nullptr;
    if (header.flags & CDesignHeader::NotADesign) {
        if (strict)
            THROW_MY(E_FILE_INVALID, "E_FILE_INVALID");
        return nullptr;
    }
    std::unique_ptr<CDesignTemplate> design = CreateDesignTemplate(header.type);
    // A type that names no kind is a damaged file, not a design to go on with.
    if (!design)
        THROW_MY(E_FILE_INVALID, "E_FILE_INVALID");
    design->Open(source, writable);
    return design;
}

std::unique_ptr<CDesignTemplate> OpenTemplateFile(const CDesignSource& source)
{
    std::unique_ptr<CDesignTemplate> design = OpenDesign(source, false, false);
    if (design)
        return design;
    if (source.kind == CDesignSource::File && !source.path.isEmpty())
        throw CMyException(E_FILE_INVALID, QStringLiteral("Cannot open template file %1.").arg(source.path));
    throw CMyException(E_FILE_INVALID, "Cannot open template file.");
}

std::unique_ptr<CDesignTemplate> NewDesign(int type)
{
    std::unique_ptr<CDesignTemplate> design = CreateDesignTemplate(type);
    if (design)
        design->New();
    return design;
}

void CompactDesignFile(const QString& path)
{
    const QString compacted = path + QStringLiteral(".cmp");
    try {
        StoragePtr source, target;
        HRESULT hr = StgOpenStorage(path, STGM_SHARE_EXCLUSIVE | STGM_READ, &source);
        if (FAILED(hr))
            THROW_HR(hr);
        hr = StgCreateDocfile(compacted, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &target);
        if (FAILED(hr))
            THROW_HR(hr);
        hr = source->CopyTo(target.get());
        if (SUCCEEDED(hr))
            hr = target->Commit(STGC_DEFAULT);
        if (FAILED(hr))
            THROW_HR(hr);
        target.reset();
        source.reset();
        // One rename: the file is the old one or the compacted one, never neither.
        if (std::rename(QFile::encodeName(compacted).constData(), QFile::encodeName(path).constData()) != 0)
            THROW_LAST_ERROR();
    } catch (...) {
        QFile::remove(compacted);
        throw;
    }
}

void CDesignTemplate::New()
{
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
    m_source = CDesignSource();
    m_description = m_key = m_priceCode = m_sizeCode = m_itemTags = m_defaultItem = CStringW();
    m_component = false;
    m_cutMarks.Reset();
    m_open = m_newFile = m_openedForWriting = true;
    m_readOnly = false;
    m_identity = NewGuid();
    m_revision = 0;
    FireEvent(DesignFileCloseEvent());
    FireEvent(DesignFileNewEvent());
}

void CDesignTemplate::Open(const CDesignSource& source, bool writable)
{
    const StoragePtr storage = OpenDesignStorage(source, writable, true);
    const CDesignHeader header = ReadDesignHeader(storage.get(), true);
    m_description = header.description;
    m_key = header.key;
    m_priceCode = header.priceCode;
    m_sizeCode = header.sizeCode;
    m_itemTags = header.itemTags;
    m_defaultItem = header.defaultItem;
    m_component = (header.flags & CDesignHeader::Component) != 0;
    m_identity = header.identity;
    m_revision = header.revision;
    STATSTG stat;
    const HRESULT hr = storage->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        THROW_HR(hr);
    m_openedForWriting = writable;
    m_readOnly = (stat.mode & STGM_READWRITE) == 0;
    m_versions.clear();
    LoadContents(storage.get());
    const bool oriented = HasOrientationVersions(DESIGN_PRINTABLE);
    if (!(header.flags & CDesignHeader::Oriented) && oriented)
        THROW_MY(E_FILE_INVALID, "E_FILE_INVALID");
    if ((header.flags & CDesignHeader::Oriented) && !oriented)
        THROW_MY(E_FILE_INVALID, "E_FILE_INVALID");
    m_source = source;
    m_open = true;
    FireEvent(DesignFileOpenEvent());
}

void CDesignTemplate::Close()
{
    if (!m_open)
        return;
    FireEvent(DesignFileCloseEvent());
    m_source = CDesignSource();
    m_open = false;
}

void CDesignTemplate::BeginStorageAccess()
{
    if (m_accessCount++ > 0)
        return;
    try {
        m_root = OpenDesignStorage(m_source, !m_readOnly, true);
    } catch (...) {
        --m_accessCount;
        throw;
    }
}

void CDesignTemplate::EndStorageAccess()
{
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
    header.revision = ++m_revision;
    header.description = m_description;
    header.key = m_key;
    header.priceCode = m_priceCode;
    header.sizeCode = m_sizeCode;
    header.itemTags = m_itemTags;
    header.defaultItem = m_defaultItem;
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
    if (!m_cutMarks.changed && !force)
        return;
    ArchiveStream archive(OpenOrCreateStream(storage, designfile::kCutMarks, m_readOnly));
    m_cutMarks.Write(archive);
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
    if (m_source.kind != CDesignSource::None && m_source.SamePlace(target)) {
        SaveInPlace();
    } else {
        const SaveState before{m_revision, m_cutMarks.changed};
        const QString finalPath = QFileInfo(target.path).absoluteFilePath();
        const QString temporary = finalPath + QStringLiteral(".saving");
        try {
            StoragePtr created;
            HRESULT hr = StgCreateDocfile(temporary, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &created);
            if (FAILED(hr))
                THROW_HR(hr);
            if (m_source.kind != CDesignSource::None) {
                StorageAccess access(*this);
                WriteContentsTo(created.get(), m_root.get());
            } else {
                WriteContents(created.get());
            }
            hr = created->Commit(STGC_DEFAULT);
            if (FAILED(hr))
                THROW_HR(hr);
            created.reset();
            if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(finalPath).constData()) != 0)
                THROW_LAST_ERROR();
        } catch (...) {
            QFile::remove(temporary);
            m_revision = before.revision;
            m_cutMarks.changed = before.cutMarksChanged;
            throw;
        }
        m_readOnly = false;
        m_source = CDesignSource::FromFile(finalPath);
    }
    SetModifiedFlag(false);
    FireEvent(DesignFileSaveEvent());
    return true;
}
