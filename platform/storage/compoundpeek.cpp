// One stream of a compound file, held in memory or read from disk only where its tables lead,
// read without making the file's element tree.
// Listing a folder of designs reads one small stream of thousands of files: an open builds a
// node, a map entry and a name for every element of each. This reader walks the same tables
// with the same checks as an open (the header, the allocation table and its DIFAT, the
// directory's chain, the mini stream and its table, the whole directory tree) and the chain
// of the one stream, keeping nothing but sector numbers. Whatever an open would refuse, it
// answers S_FALSE for, so that the caller's full open refuses it with its own code.

#include "platform/storage/compounddocument.h"
#include "platform/storage/compoundfileio.h"
#include "platform/storage/compoundformat.h"
#include "platform/storage/compoundlayout.h"
#include "platform/storage/fileaccess.h"
#include "platform/storage/storageapi.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace cfb {
namespace {

using namespace layout;

quint16 u16(const unsigned char* p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const unsigned char* p) { return qFromLittleEndian<quint32>(p); }
quint64 u64(const unsigned char* p) { return qFromLittleEndian<quint64>(p); }
quint64 ceilDiv(quint64 a, quint64 b) { return (a + b - 1) / b; }

// An element's name as the tree keys it: at most 31 units, cut at a zero, upper-cased unit by unit.
struct NameKey {
    int length = 0;
    std::array<char16_t, MaxNameLength> units{};

    bool operator<(const NameKey& other) const
    {
        if (length != other.length)
            return length < other.length;
        return std::lexicographical_compare(units.begin(), units.begin() + length, other.units.begin(),
                                            other.units.begin() + other.length);
    }
    bool operator==(const NameKey& other) const
    {
        return length == other.length && std::equal(units.begin(), units.begin() + length, other.units.begin());
    }
    void append(char16_t unit)
    {
        // QChar's upper case, its ASCII part spelt out: names are mostly ASCII.
        const char16_t upper = unit < 0x80 ? (unit >= u'a' && unit <= u'z' ? char16_t(unit - 32) : unit)
                                           : char16_t(QChar(unit).toUpper().unicode());
        units[size_t(length++)] = upper;
    }
};

// The working lists of one read, kept by the thread from file to file: a listing reads
// thousands in a row, and their allocations would cost more than the reading.
struct Scratch {
    std::vector<quint32> fatSectors, dirSectors, miniStreamSectors, miniFatSectors;
    std::vector<char> seen;
    std::vector<quint32> pending, met;
    std::vector<NameKey> keys;
    std::vector<std::pair<quint32, int>> storages; // id, depth
    std::vector<std::pair<quint64, quint64>> pieces; // offset, length
};

// A file's bytes read from its descriptor only where a read needs them, in blocks, so that a
// large design gives up its header without its pictures being read.
class FileBlocks {
public:
    static constexpr quint64 BlockSize = 512;
    // What the first look reads: the header and, in a small file, all the rest.
    static constexpr quint64 FirstRead = 4096;
    static constexpr size_t BlocksPerChunk = 8;

    void reset(int fd, quint64 size)
    {
        m_fd = fd;
        m_size = size;
        if (m_capacity < size) {
            m_bytes.reset(new unsigned char[size_t(size)]);
            m_capacity = size;
        }
        m_loaded.assign(size_t((size + BlockSize - 1) / BlockSize), 0);
    }
    const unsigned char* bytes() const { return m_bytes.get(); }
    // Reads what of [offset, offset + length) is not read yet; false for a short or failed read.
    bool need(quint64 offset, quint64 length)
    {
        if (offset + length > m_size)
            return false;
        const size_t last = size_t((offset + length + BlockSize - 1) / BlockSize);
        for (size_t block = size_t(offset / BlockSize); block < last; ++block) {
            if (m_loaded[block])
                continue;
            // The 4 KB around a missing block come with it: a file's tables lie side by side,
            // and a read of a page costs what a read of a block does.
            const size_t chunkStart = block / BlocksPerChunk * BlocksPerChunk;
            const size_t chunkEnd = std::min(m_loaded.size(), (block / BlocksPerChunk + 1) * BlocksPerChunk);
            size_t start = block;
            while (start > chunkStart && !m_loaded[start - 1])
                --start;
            size_t end = block + 1;
            while (end < std::max(last, chunkEnd) && !m_loaded[end])
                ++end;
            const quint64 from = start * BlockSize;
            const quint64 to = std::min<quint64>(end * BlockSize, m_size);
            if (FAILED(readFullyAt(m_fd, reinterpret_cast<char*>(m_bytes.get() + from), size_t(to - from), from)))
                return false;
            std::fill(m_loaded.begin() + std::ptrdiff_t(start), m_loaded.begin() + std::ptrdiff_t(end), char(1));
            block = end - 1;
        }
        return true;
    }
    // A large file's buffer is not kept for the next one.
    void release()
    {
        if (m_capacity > 65536) {
            m_bytes.reset();
            m_capacity = 0;
        }
    }

private:
    int m_fd = -1;
    quint64 m_size = 0;
    std::unique_ptr<unsigned char[]> m_bytes;
    quint64 m_capacity = 0;
    std::vector<char> m_loaded;
};

class Peek {
public:
    Peek(const unsigned char* bytes, quint64 size, FileBlocks* blocks, Scratch& scratch)
        : m_bytes(bytes), m_fileSize(size), m_blocks(blocks), m_fatSectors(scratch.fatSectors), m_dirSectors(scratch.dirSectors),
          m_miniStreamSectors(scratch.miniStreamSectors), m_miniFatSectors(scratch.miniFatSectors), m_scratch(scratch)
    {
        m_fatSectors.clear();
        m_dirSectors.clear();
        m_miniStreamSectors.clear();
        m_miniFatSectors.clear();
    }

    // The header and tables, taken as an open takes them; false where it would fail.
    bool load();
    // The directory tree checked as an open builds it; `name`'s entry below the root, if any.
    bool checkTree(const NameKey& name, quint32* found);
    bool readStream(quint32 id, QByteArray* out);

private:
    quint64 sectorOffset(quint32 sector) const { return (quint64(sector) + 1) << m_sectorShift; }
    bool wholeSector(quint32 sector) const { return sectorOffset(sector) + m_sectorSize <= m_fileSize; }
    quint32 fat(quint32 index) const
    {
        return u32(m_bytes + sectorOffset(m_fatSectors[index / m_perSector]) + 4 * (index % m_perSector));
    }
    quint32 miniFat(quint32 index) const
    {
        return u32(m_bytes + sectorOffset(m_miniFatSectors[index / m_perSector]) + 4 * (index % m_perSector));
    }
    const unsigned char* entry(quint32 id) const
    {
        const quint32 perSector = quint32(m_sectorSize / DirEntrySize);
        return m_bytes + sectorOffset(m_dirSectors[id / perSector]) + DirEntrySize * (id % perSector);
    }
    quint64 entrySize(const unsigned char* e) const { return m_version == 3 ? u32(e + DeSize) : u64(e + DeSize); }
    bool chain(quint32 start, quint64 count, std::vector<quint32>* sectors) const;
    // Tables and the directory are read whole: every sector must lie whole in the file.
    bool readable(const std::vector<quint32>& sectors) const;
    static NameKey keyOf(const unsigned char* e);
    // Bytes held in memory are all there; a file's are read as they are needed.
    bool need(quint64 offset, quint64 length) const { return !m_blocks || m_blocks->need(offset, length); }
    bool needSectors(const std::vector<quint32>& sectors) const
    {
        return std::all_of(sectors.begin(), sectors.end(),
                           [this](quint32 sector) { return need(sectorOffset(sector), m_sectorSize); });
    }

    const unsigned char* m_bytes;
    quint64 m_fileSize;
    FileBlocks* m_blocks;
    int m_version = 3;
    int m_sectorShift = 9;
    quint64 m_sectorSize = 512;
    quint32 m_perSector = 128; // table entries in a sector
    quint64 m_sectorCount = 0;
    quint64 m_fatSize = 0;
    quint64 m_miniFatSize = 0;
    quint64 m_miniStreamSize = 0;
    quint64 m_entryCount = 0;
    std::vector<quint32>& m_fatSectors;
    std::vector<quint32>& m_dirSectors;
    std::vector<quint32>& m_miniStreamSectors;
    std::vector<quint32>& m_miniFatSectors;
    Scratch& m_scratch;
};

bool Peek::chain(quint32 start, quint64 count, std::vector<quint32>* sectors) const
{
    sectors->clear();
    const quint64 limit = count ? count : m_sectorCount;
    quint32 sector = start;
    while (count ? sectors->size() < count : sector != EndOfChain) {
        if (sector >= m_sectorCount || sector >= m_fatSize || sectors->size() >= limit)
            return false;
        sectors->push_back(sector);
        sector = fat(sector);
    }
    return true;
}

bool Peek::readable(const std::vector<quint32>& sectors) const
{
    if (sectors.size() * m_sectorSize > MaxStreamSize)
        return false;
    return std::all_of(sectors.begin(), sectors.end(), [this](quint32 sector) { return wholeSector(sector); });
}

bool Peek::load()
{
    if (m_fileSize < HeaderSize || !need(0, HeaderSize) || std::memcmp(m_bytes, Signature, sizeof Signature) != 0)
        return false;
    const unsigned char* h = m_bytes;
    const quint16 major = u16(h + HdrMajorVersion);
    const quint16 shift = u16(h + HdrSectorShift);
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || u16(h + HdrByteOrder) != 0xFFFE
        || u16(h + HdrMiniSectorShift) != 6 || u32(h + HdrMiniStreamCutoff) != MiniStreamCutoff)
        return false;
    m_version = major;
    m_sectorShift = shift;
    m_sectorSize = 1ull << shift;
    m_perSector = quint32(m_sectorSize / 4);
    if (m_fileSize < m_sectorSize)
        return false;
    m_sectorCount = std::min<quint64>(ceilDiv(m_fileSize - m_sectorSize, m_sectorSize), quint64(MaxRegSect) + 1);

    // The allocation table's sectors: 109 in the header, the rest in the DIFAT chain.
    const quint32 fatCount = u32(h + HdrFatSectorCount);
    if (fatCount > m_sectorCount)
        return false;
    m_fatSectors.reserve(fatCount);
    for (int i = 0; i < HeaderDifatEntries && m_fatSectors.size() < fatCount; ++i)
        m_fatSectors.push_back(u32(h + HdrDifat + 4 * i));
    const quint32 perDifatSector = m_perSector - 1;
    quint32 difatSector = u32(h + HdrFirstDifatSector);
    quint64 steps = 0;
    while (m_fatSectors.size() < fatCount) {
        if (difatSector >= m_sectorCount || ++steps > m_sectorCount || !wholeSector(difatSector)
            || !need(sectorOffset(difatSector), m_sectorSize))
            return false;
        const unsigned char* difat = m_bytes + sectorOffset(difatSector);
        for (quint32 i = 0; i < perDifatSector && m_fatSectors.size() < fatCount; ++i)
            m_fatSectors.push_back(u32(difat + 4 * i));
        difatSector = u32(difat + 4 * perDifatSector);
    }
    for (quint32 sector : m_fatSectors)
        if (sector >= m_sectorCount)
            return false;
    if (!readable(m_fatSectors) || !needSectors(m_fatSectors))
        return false;
    m_fatSize = quint64(m_fatSectors.size()) * m_perSector;

    // The directory.
    if (!chain(u32(h + HdrFirstDirSector), 0, &m_dirSectors) || m_dirSectors.empty() || !readable(m_dirSectors)
        || !needSectors(m_dirSectors))
        return false;
    m_entryCount = m_dirSectors.size() * (m_sectorSize / DirEntrySize);
    const unsigned char* root = entry(0);
    if (root[DeType] != TypeRoot)
        return false;

    // The mini stream (held by the root entry) and its allocation table.
    const quint64 rootSize = entrySize(root);
    if (rootSize > 0) {
        if (rootSize > m_fileSize || !chain(u32(root + DeStart), ceilDiv(rootSize, m_sectorSize), &m_miniStreamSectors))
            return false;
        m_miniStreamSize = m_miniStreamSectors.size() * m_sectorSize;
    }
    const quint32 firstMiniFat = u32(h + HdrFirstMiniFatSector);
    if (firstMiniFat < MaxRegSect && m_miniStreamSize > 0) {
        if (!chain(firstMiniFat, 0, &m_miniFatSectors) || !readable(m_miniFatSectors)
            || !needSectors(m_miniFatSectors))
            return false;
        m_miniFatSize = quint64(m_miniFatSectors.size()) * m_perSector;
    }
    return true;
}

NameKey Peek::keyOf(const unsigned char* e)
{
    NameKey key;
    const int units = std::min<int>(u16(e + DeNameLength) / 2, MaxNameLength);
    for (int c = 0; c < units; ++c) {
        const quint16 unit = u16(e + DeName + 2 * c);
        if (unit == 0)
            break;
        key.append(unit);
    }
    return key;
}

bool Peek::checkTree(const NameKey& name, quint32* found)
{
    *found = NoStream;
    // Every entry in one tree once, of a known type, no two siblings named alike, storages
    // nested no deeper than an open takes.
    std::vector<char>& seen = m_scratch.seen;
    seen.assign(size_t(m_entryCount), 0);
    seen[0] = 1;
    auto& storages = m_scratch.storages;
    storages.assign(1, {0, 1});
    std::vector<quint32>& pending = m_scratch.pending;
    std::vector<NameKey>& keys = m_scratch.keys;
    while (!storages.empty()) {
        const auto [storage, depth] = storages.back();
        storages.pop_back();
        if (depth > MaxDepth)
            return false;
        keys.clear();
        pending.assign(1, u32(entry(storage) + DeChild));
        while (!pending.empty()) {
            const quint32 id = pending.back();
            pending.pop_back();
            if (id == NoStream)
                continue;
            if (id >= m_entryCount || seen[id])
                return false;
            seen[id] = 1;
            const unsigned char* e = entry(id);
            if (e[DeType] != TypeStorage && e[DeType] != TypeStream)
                return false;
            keys.push_back(keyOf(e));
            if (storage == 0 && keys.back() == name)
                *found = id;
            if (e[DeType] == TypeStorage)
                storages.emplace_back(id, depth + 1);
            pending.push_back(u32(e + DeLeft));
            pending.push_back(u32(e + DeRight));
        }
        std::sort(keys.begin(), keys.end());
        if (std::adjacent_find(keys.begin(), keys.end()) != keys.end())
            return false;
    }
    return true;
}

bool Peek::readStream(quint32 id, QByteArray* out)
{
    const unsigned char* e = entry(id);
    if (e[DeType] != TypeStream)
        return false;
    const quint64 size = entrySize(e);
    quint32 sector = u32(e + DeStart);
    // Pieces of the stream in the file, in order; a chain that meets itself is corrupt.
    std::vector<quint32>& met = m_scratch.met;
    auto& pieces = m_scratch.pieces; // offset, length
    met.clear();
    pieces.clear();
    if (size == 0) {
        out->clear();
        return true;
    }
    if (size < MiniStreamCutoff) {
        quint32 mini = sector;
        for (quint64 position = 0; position < size; position += MiniSectorSize) {
            const quint64 byte = quint64(mini) * MiniSectorSize;
            if (mini >= m_miniFatSize || byte + MiniSectorSize > m_miniStreamSize)
                return false;
            met.push_back(mini);
            const quint64 offset = sectorOffset(m_miniStreamSectors[size_t(byte >> m_sectorShift)])
                + (byte & (m_sectorSize - 1));
            const quint64 length = std::min<quint64>(MiniSectorSize, size - position);
            if (offset + length > m_fileSize)
                return false;
            pieces.emplace_back(offset, length);
            mini = miniFat(mini);
        }
    } else {
        if (size > m_fileSize || !chain(sector, ceilDiv(size, m_sectorSize), &met))
            return false;
        quint64 position = 0;
        for (quint32 s : met) {
            const quint64 length = std::min<quint64>(m_sectorSize, size - position);
            if (sectorOffset(s) + length > m_fileSize)
                return false;
            pieces.emplace_back(sectorOffset(s), length);
            position += length;
        }
    }
    std::sort(met.begin(), met.end());
    if (std::adjacent_find(met.begin(), met.end()) != met.end())
        return false;
    out->resize(int(size));
    char* to = out->data();
    for (const auto& [offset, length] : pieces) {
        if (!need(offset, length))
            return false;
        std::memcpy(to, m_bytes + offset, size_t(length));
        to += length;
    }
    return true;
}

} // namespace
} // namespace cfb

namespace {

// A name an open would refuse finds nothing: false.
bool keyOfName(const QString& name, cfb::NameKey* key)
{
    if (name.isEmpty() || name.size() > cfb::MaxNameLength)
        return false;
    for (const QChar c : name)
        key->append(c.unicode());
    return true;
}

thread_local cfb::Scratch t_scratch;

bool peekStream(const unsigned char* bytes, quint64 size, cfb::FileBlocks* blocks, const cfb::NameKey& key,
                QByteArray* stream)
{
    bool read = false;
    try {
        cfb::Peek peek(bytes, size, blocks, t_scratch);
        quint32 id = cfb::NoStream;
        read = peek.load() && peek.checkTree(key, &id) && id != cfb::NoStream && peek.readStream(id, stream);
    } catch (const std::bad_alloc&) {
        // Left to the full open, which says so.
    }
    // What a large file made the lists take is not kept for the next one.
    if (t_scratch.seen.capacity() > 65536 || t_scratch.fatSectors.capacity() > 65536)
        t_scratch = cfb::Scratch();
    if (!read)
        stream->clear();
    return read;
}

} // namespace

HRESULT StgReadRootStream(const QByteArray& file, const QString& name, QByteArray* stream)
{
    if (!stream)
        return STG_E_INVALIDPOINTER;
    stream->clear();
    cfb::NameKey key;
    if (quint64(file.size()) > cfb::MaxStreamSize || !keyOfName(name, &key))
        return S_FALSE;
    return peekStream(reinterpret_cast<const unsigned char*>(file.constData()), quint64(file.size()), nullptr, key,
                      stream)
        ? S_OK
        : S_FALSE;
}

HRESULT StgReadRootStreamShared(const QString& path, DWORD mode, quint64 limit, const QString& name,
                                QByteArray* stream, StgFileStamp* stamp)
{
    if (!stream)
        return STG_E_INVALIDPOINTER;
    stream->clear();
    // The modes StgReadFileShared takes.
    if ((mode & 3) == 3 || (mode & 0x70) > STGM_SHARE_DENY_NONE || cfb::wantsWrite(mode) || (mode & STGM_CREATE))
        return STG_E_INVALIDFLAG;
    cfb::NameKey key;
    if (!keyOfName(name, &key))
        return S_FALSE;
    thread_local cfb::FileBlocks blocks;
    struct stat status;
    const HRESULT hr = cfb::readSharedWith(
        path, cfb::shareModeOf(mode), std::min(limit, quint64(cfb::MaxStreamSize)), &status,
        [&](int fd, const struct stat& st) {
            const quint64 size = quint64(st.st_size);
            try {
                blocks.reset(fd, size);
            } catch (const std::bad_alloc&) {
                return S_FALSE;
            }
            const bool read = blocks.need(0, std::min(size, cfb::FileBlocks::FirstRead))
                && peekStream(blocks.bytes(), size, &blocks, key, stream);
            blocks.release();
            return read ? S_OK : S_FALSE;
        });
    if (hr != S_OK) {
        stream->clear();
        return FAILED(hr) ? hr : S_FALSE;
    }
    if (stamp)
        *stamp = {qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec, qint64(status.st_size)};
    return S_OK;
}
