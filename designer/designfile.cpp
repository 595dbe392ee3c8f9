// Design files: opening a design's compound file from its source, reading and writing its
// header, and making and compacting the design of a file.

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

QString CanonicalOrAbsolute(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// A source of the kind with the one field that kind reads.
template <class T>
CDesignSource SourceOf(int kind, T CDesignSource::*field, const T& value)
{
    CDesignSource source;
    source.kind = kind;
    source.*field = value;
    return source;
}

} // namespace

CDesignSource CDesignSource::FromFile(const QString& path)
{
    return SourceOf(File, &CDesignSource::path, path);
}

CDesignSource CDesignSource::FromBytes(const QByteArray& bytes)
{
    return SourceOf(Bytes, &CDesignSource::bytes, bytes);
}

CDesignSource CDesignSource::FromResource(const QString& name)
{
    return SourceOf(Resource, &CDesignSource::resourceName, name);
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
// the same sharing as an open for reading, and its header stream is taken from memory.
constexpr quint64 kHeaderReadLimit = 256 * 1024;

CDesignHeader ReadDesignFileHeader(const QString& path, StgFileStamp* stamp)
{
    StgFileStamp seen;
    {
        // An intact file gives up its header stream from the few sectors that lead to it.
        QByteArray header;
        if (StgReadRootStreamShared(path, STGM_SHARE_DENY_WRITE, kHeaderReadLimit, designfile::kHeader, &header,
                                    &seen)
            == S_OK) {
            if (stamp)
                *stamp = seen;
            // Read in place: the stream is in memory already.
            ArchiveMemory archive(header.data(), header.size());
            return ReadDesignHeaderFrom(archive, ULONGLONG(header.size()), false);
        }
    }
    QByteArray bytes;
    if (StgReadFileShared(path, STGM_SHARE_DENY_WRITE, kHeaderReadLimit, &bytes, &seen) == S_OK) {
        if (stamp)
            *stamp = seen;
        QByteArray header;
        if (StgReadRootStream(bytes, designfile::kHeader, &header) == S_OK) {
            ArchiveMemory archive(header.data(), header.size());
            return ReadDesignHeaderFrom(archive, ULONGLONG(header.size()), false);
        }
        StoragePtr storage;
        if (SUCCEEDED(OpenOnBytes(std::move(bytes), &storage)))
            return ReadDesignHeader(storage.get(), false);
    }
    // Anything the fast read cannot take (a large, damaged, foreign or held file) is opened as
    // before, so that it fails or passes just as it always did. Stamped before the open, so
    // that a file replaced meanwhile is never stamped newer than read.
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
