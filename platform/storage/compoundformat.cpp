/*
 * Reads a compound file into a tree of nodes and writes such a tree out as a new compound file.
 * Image::load checks the header and loads the tables and directory through a Backing; buildTree
 * then turns the entries into nodes whose streams are FileRuns, located in the file only when
 * first asked for. writeCompoundFile first gives every stream and table its sectors, then builds
 * the tables, then writes in that same sequence with the header at the end. attachTree afterwards
 * points the nodes at the image of the written file. Both number the nodes through Directory, so
 * the tree must not change between the two calls.
 */
#include "platform/storage/compoundformat.h"

#include "platform/storage/buffersize.h"
#include "platform/storage/compoundlayout.h"
#include "platform/storage/fileaccess.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include <unistd.h>

namespace cfb {

const unsigned char Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

using namespace layout;

namespace {

constexpr quint8 Red = 0;
constexpr quint8 Black = 1;

// Files are written with 512-byte sectors only, although load also accepts 4096-byte ones. One
// sector of a table therefore holds 128 entries.
constexpr quint32 WriteSectorShift = 9;
constexpr quint32 WriteSectorSize = 1u << WriteSectorShift;
constexpr quint32 EntriesPerSector = WriteSectorSize / 4;

quint16 u16(const void* p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const void* p) { return qFromLittleEndian<quint32>(p); }
quint64 u64(const void* p) { return qFromLittleEndian<quint64>(p); }

// Rounds up: 513 bytes need 2 sectors of 512, and 0 needs none. The sum a + b - 1 must fit in 64
// bits.
quint64 ceilDiv(quint64 a, quint64 b) { return (a + b - 1) / b; }

// The first three fields are little-endian numbers, while the last eight bytes are copied as they
// stand.
GUID readGuid(const unsigned char* p)
{
    GUID g;
    g.Data1 = u32(p);
    g.Data2 = u16(p + 4);
    g.Data3 = u16(p + 6);
    std::memcpy(g.Data4, p + 8, 8);
    return g;
}

void writeGuid(unsigned char* p, const GUID& g)
{
    qToLittleEndian<quint32>(g.Data1, p);
    qToLittleEndian<quint16>(g.Data2, p + 4);
    qToLittleEndian<quint16>(g.Data3, p + 6);
    std::memcpy(p + 8, g.Data4, 8);
}

// Small reads (a record's fields, a mini stream's sectors) are served from whole blocks
// read once, so that reading a job costs system calls by its size, not by its records;
// large reads go to the file directly. The file never changes under an open image: a
// commit writes a new one.
class FileBacking : public Backing {
public:
    // Takes over the descriptor, which the destructor closes, so the caller must not close it as
    // well.
    FileBacking(int fd, quint64 size) : m_fd(fd), m_size(size) {}
    ~FileBacking() override { ::close(m_fd); }
    quint64 size() const override { return m_size; }
    int fd() const override { return m_fd; }

    // A small read may cross blocks: 10 bytes at offset 65530 take 6 from block 0 and 4 from block
    // 1. When a later block fails, the front of the buffer has already been filled.
    HRESULT readAt(quint64 offset, void* buffer, size_t count) const override
    {
        if (count >= BlockSize)
            return readFile(offset, static_cast<char*>(buffer), count);
        // Held for the whole loop, because the block that blockAt hands out may be moved or
        // refilled by the next call.
        std::lock_guard<std::mutex> guard(m_mutex);
        char* out = static_cast<char*>(buffer);
        while (count > 0) {
            const Block* block = nullptr;
            const HRESULT hr = blockAt(offset / BlockSize, &block);
            if (FAILED(hr))
                return hr;
            const size_t within = size_t(offset % BlockSize);
            // The last block is shorter than the others and one past the end has length 0, so
            // reading beyond the file ends here instead of copying leftover bytes.
            if (within >= block->length)
                return STG_E_READFAULT;
            const size_t piece = std::min(count, block->length - within);
            std::memcpy(out, block->bytes.get() + within, piece);
            out += piece;
            offset += piece;
            count -= piece;
        }
        return S_OK;
    }

private:
    // With 64 blocks of 64 KiB, one open file caches at most 4 MiB.
    static constexpr size_t BlockSize = 64 * 1024;
    static constexpr size_t MaxBlocks = 64;

    // `used` is the clock value of the latest hit; the block with the smallest one is refilled
    // when all slots are taken.
    struct Block {
        quint64 index = 0;
        std::unique_ptr<char[]> bytes;
        size_t length = 0;
        quint64 used = 0;
    };

    HRESULT readFile(quint64 offset, char* out, size_t count) const { return readFullyAt(m_fd, out, count, offset); }

    // The caller must hold m_mutex. Looks at the latest hit first, then scans all blocks, noting
    // the least recently used slot on the way. The pointer it gives is good only until the next
    // call, since adding a block can move the vector.
    HRESULT blockAt(quint64 index, const Block** found) const
    {
        ++m_clock;
        if (m_last < m_blocks.size() && m_blocks[m_last].index == index) {
            m_blocks[m_last].used = m_clock;
            *found = &m_blocks[m_last];
            return S_OK;
        }
        size_t slot = 0;
        for (size_t i = 0; i < m_blocks.size(); ++i) {
            if (m_blocks[i].index == index) {
                m_last = i;
                m_blocks[i].used = m_clock;
                *found = &m_blocks[i];
                return S_OK;
            }
            if (m_blocks[i].used < m_blocks[slot].used)
                slot = i;
        }
        // Slots are added until MaxBlocks is reached; only then does the slot found by the scan
        // get a new block.
        if (m_blocks.size() < MaxBlocks) {
            slot = m_blocks.size();
            m_blocks.emplace_back();
            m_blocks[slot].bytes.reset(new (std::nothrow) char[BlockSize]);
            // The new slot must go again: its index is still 0, so it would later pass for the
            // file's first block without having any bytes.
            if (!m_blocks[slot].bytes) {
                m_blocks.pop_back();
                return STG_E_INSUFFICIENTMEMORY;
            }
        }
        Block& block = m_blocks[slot];
        const quint64 offset = index * BlockSize;
        // For a file of 100000 bytes, block 1 has 34464 bytes and block 2 has none.
        block.length = offset < m_size ? size_t(std::min<quint64>(BlockSize, m_size - offset)) : 0;
        // Forgotten first, so that a failed read leaves no block behind.
        block.index = ~quint64(0);
        const HRESULT hr = readFile(offset, block.bytes.get(), block.length);
        if (FAILED(hr))
            return hr;
        block.index = index;
        block.used = m_clock;
        m_last = slot;
        *found = &block;
        return S_OK;
    }

    int m_fd;
    quint64 m_size;
    mutable std::mutex m_mutex;
    mutable std::vector<Block> m_blocks;
    // A slot number, compared with the size of m_blocks before use, so it needs no resetting when
    // a slot is removed.
    mutable size_t m_last = 0;
    mutable quint64 m_clock = 0;
};

class MemoryBacking : public Backing {
public:
    explicit MemoryBacking(const QByteArray& bytes) : m_bytes(bytes) {}
    quint64 size() const override { return quint64(m_bytes.size()); }
    HRESULT readAt(quint64 offset, void* buffer, size_t count) const override
    {
        // Compared by subtraction, so that a huge offset or count cannot wrap round and pass.
        if (offset > size() || count > size() - offset)
            return STG_E_READFAULT;
        std::memcpy(buffer, m_bytes.constData() + offset, count);
        return S_OK;
    }

private:
    QByteArray m_bytes;
};

} // namespace

// The descriptor belongs to the backing from here on and is closed with its last reference.
std::shared_ptr<Backing> fileBacking(int fd, quint64 size)
{
    return std::make_shared<FileBacking>(fd, size);
}

std::shared_ptr<Backing> memoryBacking(const QByteArray& bytes)
{
    return std::make_shared<MemoryBacking>(bytes);
}

// ---------------------------------------------------------------------------------------
// Reading

// Follows a chain of the allocation table. With `count` 0 the walk runs to the end of
// the chain; otherwise it takes exactly `count` sectors. A chain longer than the file
// has sectors must loop, so every walk stops there.
HRESULT Image::chain(quint32 start, quint64 count, std::vector<quint32>* sectors) const
{
    sectors->clear();
    // Without a count, more sectors than the file has means that the chain loops.
    const quint64 limit = count ? count : m_sectorCount;
    quint32 sector = start;
    // A chain that ends before `count` sectors is corrupt: its end marker is above any sector
    // number and fails the range check in the loop. A start of EndOfChain with `count` 0 succeeds
    // with an empty list, which the caller has to judge.
    while (count ? sectors->size() < count : sector != EndOfChain) {
        if (sector >= m_sectorCount || sector >= m_fat.size() || sectors->size() >= limit)
            return STG_E_DOCFILECORRUPT;
        sectors->push_back(sector);
        sector = m_fat[sector];
    }
    return S_OK;
}

// Reads whole sectors (tables and the directory), joining neighbours into one read.
HRESULT Image::readSectors(const std::vector<quint32>& sectors, QByteArray* bytes) const
{
    const quint64 sectorSize = 1ull << m_sectorShift;
    // The list comes from the file, so its total is capped before any memory is asked for.
    if (sectors.size() * sectorSize > MaxStreamSize)
        return STG_E_INSUFFICIENTMEMORY;
    const HRESULT hr = ResizeBuffer(*bytes, size_t(sectors.size() * sectorSize));
    return FAILED(hr) ? hr : readSectors(sectors, bytes->data());
}

// `out` must have room for all the sectors. Sectors 5, 6, 7 and 12 take two reads, one of three
// sectors and one of a single sector.
HRESULT Image::readSectors(const std::vector<quint32>& sectors, char* out) const
{
    const quint64 sectorSize = 1ull << m_sectorShift;
    size_t i = 0;
    while (i < sectors.size()) {
        size_t run = 1;
        while (i + run < sectors.size() && sectors[i + run] == sectors[i] + run)
            ++run;
        const quint64 offset = sectorOffset(sectors[i]);
        // A last sector that the file holds only in part counts in m_sectorCount, but a table or
        // the directory needs it whole and is refused here.
        if (offset + run * sectorSize > m_fileSize)
            return STG_E_DOCFILECORRUPT;
        const HRESULT hr = m_backing->readAt(offset, out + i * sectorSize, size_t(run * sectorSize));
        if (FAILED(hr))
            return hr;
        i += run;
    }
    return S_OK;
}

// Each number taken from the file is checked before it sizes memory or serves as an index. `image`
// is set only on success, so a failed load leaves the caller's pointer as it was.
HRESULT Image::load(std::shared_ptr<Backing> backing, std::shared_ptr<const Image>* image)
{
    std::shared_ptr<Image> img(new Image);
    img->m_backing = std::move(backing);
    const quint64 fileSize = img->m_backing->size();
    img->m_fileSize = fileSize;
    // An empty file gets a code of its own, so that callers can tell it from one with a wrong
    // header.
    if (fileSize == 0)
        return STG_E_FILEALREADYEXISTS;

    unsigned char h[HeaderSize] = {};
    const size_t headerBytes = size_t(std::min<quint64>(fileSize, HeaderSize));
    HRESULT hr = img->m_backing->readAt(0, h, headerBytes);
    if (FAILED(hr))
        return hr;
    if (headerBytes < sizeof Signature || std::memcmp(h, Signature, sizeof Signature) != 0)
        return STG_E_INVALIDHEADER;
    if (headerBytes < HeaderSize)
        return STG_E_INVALIDHEADER;

    const quint16 major = u16(h + HdrMajorVersion);
    const quint16 shift = u16(h + HdrSectorShift);
    // Two layouts pass: version 3 with 512-byte sectors and version 4 with 4096-byte ones. Mini
    // sectors are 64 bytes (shift 6) in both, which the fixed MiniSectorSize arithmetic below
    // relies on.
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || u16(h + HdrByteOrder) != 0xFFFE
        || u16(h + HdrMiniSectorShift) != 6 || u32(h + HdrMiniStreamCutoff) != MiniStreamCutoff)
        return STG_E_INVALIDHEADER;
    img->m_version = major;
    img->m_sectorShift = shift;
    const quint64 sectorSize = 1ull << shift;
    // The header takes up a whole sector, 4096 bytes in version 4, so a shorter file would make
    // the subtraction below wrap.
    if (fileSize < sectorSize)
        return STG_E_INVALIDHEADER;
    // Sector 0 follows the header's sector, and a cut-off last sector counts: 2000 bytes with
    // 512-byte sectors give 3. The cap keeps the special markers above MaxRegSect out of range, so
    // a single comparison with m_sectorCount rejects them too.
    img->m_sectorCount = std::min<quint64>(ceilDiv(fileSize - sectorSize, sectorSize), quint64(MaxRegSect) + 1);

    // The allocation table's sectors: 109 in the header, the rest in the DIFAT chain.
    const quint32 fatCount = u32(h + HdrFatSectorCount);
    // The table cannot have more sectors than the file, which also bounds the reservation that
    // follows.
    if (fatCount > img->m_sectorCount)
        return STG_E_DOCFILECORRUPT;
    std::vector<quint32> fatSectors;
    fatSectors.reserve(fatCount);
    for (int i = 0; i < HeaderDifatEntries && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32(h + HdrDifat + 4 * i));
    // The last word of each DIFAT sector is the link to the next one, which leaves 127 table
    // sectors in 512 bytes and 1023 in 4096.
    const quint32 perDifatSector = quint32(sectorSize / 4 - 1);
    QByteArray difat;
    quint32 difatSector = u32(h + HdrFirstDifatSector);
    quint64 steps = 0;
    while (fatSectors.size() < fatCount) {
        if (difatSector >= img->m_sectorCount || ++steps > img->m_sectorCount)
            return STG_E_DOCFILECORRUPT;
        hr = img->readSectors({difatSector}, &difat);
        if (FAILED(hr))
            return hr;
        for (quint32 i = 0; i < perDifatSector && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(difat.constData() + 4 * i));
        difatSector = u32(difat.constData() + 4 * perDifatSector);
    }
    // Checked for the header's entries and the chain's alike, before sectorOffset is used on them.
    for (quint32 sector : fatSectors)
        if (sector >= img->m_sectorCount)
            return STG_E_DOCFILECORRUPT;
    // Read straight into the table: it is the largest thing a reader holds.
    if (fatSectors.size() * sectorSize > MaxStreamSize)
        return STG_E_INSUFFICIENTMEMORY;
    hr = ResizeBuffer(img->m_fat, size_t(fatSectors.size() * (sectorSize / 4)));
    if (FAILED(hr))
        return hr;
    hr = img->readSectors(fatSectors, reinterpret_cast<char*>(img->m_fat.data()));
    if (FAILED(hr))
        return hr;
    // Converted in place, since the sectors were read straight into the table's memory.
    for (quint32& entry : img->m_fat)
        entry = qFromLittleEndian(entry);
    QByteArray table;

    // The directory.
    std::vector<quint32> sectors;
    hr = img->chain(u32(h + HdrFirstDirSector), 0, &sectors);
    if (FAILED(hr))
        return hr;
    // The root entry is required, so a directory without sectors is corrupt rather than empty.
    if (sectors.empty())
        return STG_E_DOCFILECORRUPT;
    QByteArray dir;
    hr = img->readSectors(sectors, &dir);
    if (FAILED(hr))
        return hr;
    const int entryCount = dir.size() / int(DirEntrySize);
    img->m_entries.resize(size_t(entryCount));
    for (int i = 0; i < entryCount; ++i) {
        const auto* e = reinterpret_cast<const unsigned char*>(dir.constData()) + size_t(i) * DirEntrySize;
        DirEntry& entry = img->m_entries[size_t(i)];
        entry.type = e[DeType];
        // An unused entry keeps its place in the vector, because links between entries are indexes
        // into it.
        if (entry.type == TypeUnused)
            continue;
        // The 64-byte field holds at most 31 units and the terminator.
        const int units = std::min<int>(u16(e + DeNameLength) / 2, MaxNameLength);
        QString name;
        // A null unit ends the name even when the length field claims more.
        for (int c = 0; c < units; ++c) {
            const quint16 unit = u16(e + DeName + 2 * c);
            if (unit == 0)
                break;
            name.append(QChar(unit));
        }
        entry.name = name;
        entry.left = u32(e + DeLeft);
        entry.right = u32(e + DeRight);
        entry.child = u32(e + DeChild);
        entry.clsid = readGuid(e + DeClsid);
        entry.stateBits = u32(e + DeStateBits);
        entry.created = u64(e + DeCreated);
        entry.modified = u64(e + DeModified);
        entry.start = u32(e + DeStart);
        // Version 3 readers ignore the high half of the size, which old writers left unset.
        entry.size = major == 3 ? u32(e + DeSize) : u64(e + DeSize);
    }
    if (img->m_entries.empty() || img->m_entries[0].type != TypeRoot)
        return STG_E_DOCFILECORRUPT;

    // The mini stream (held by the root entry) and its allocation table.
    const DirEntry& root = img->m_entries[0];
    if (root.size > 0) {
        // Keeps the sector count passed to chain within what the file can hold.
        if (root.size > fileSize)
            return STG_E_DOCFILECORRUPT;
        hr = img->chain(root.start, ceilDiv(root.size, sectorSize), &img->m_miniStreamSectors);
        if (FAILED(hr))
            return hr;
        // Counted in whole sectors: a root size of 100 gives 512, so a mini sector lying past the
        // stated size but inside the last sector is still accepted.
        img->m_miniStreamSize = img->m_miniStreamSectors.size() * sectorSize;
    }
    const quint32 firstMiniFat = u32(h + HdrFirstMiniFatSector);
    // An end marker instead of a first sector means no table. m_miniFat then stays empty, and
    // streamExtents refuses every small stream that has content.
    if (firstMiniFat < MaxRegSect && img->m_miniStreamSize > 0) {
        hr = img->chain(firstMiniFat, 0, &sectors);
        if (FAILED(hr))
            return hr;
        hr = img->readSectors(sectors, &table);
        if (FAILED(hr))
            return hr;
        img->m_miniFat.resize(size_t(table.size()) / 4);
        for (size_t i = 0; i < img->m_miniFat.size(); ++i)
            img->m_miniFat[i] = u32(table.constData() + 4 * i);
    }
    *image = std::move(img);
    return S_OK;
}

// Lists where the stream's bytes lie in the file, in stream order. On failure the list may hold
// the part found so far, so the result has to be checked before it is used.
HRESULT Image::streamExtents(quint32 start, quint64 size, std::vector<Extent>* extents) const
{
    extents->clear();
    auto add = [&](quint64 position, quint64 offset, quint64 length) {
        // Lengths are cut to the stream's size first, so a stream may end inside a last sector
        // that the file holds only in part.
        if (offset + length > m_fileSize)
            return false;
        // Pieces that touch in the file become one extent: three sectors in a row give a single
        // extent of 1536 bytes that keeps the first one's position.
        if (!extents->empty() && extents->back().offset + extents->back().length == offset)
            extents->back().length += length;
        else
            extents->push_back({position, offset, length});
        return true;
    };
    // A chain that meets itself before it has covered the stream's size is corrupt.
    auto loops = [](std::vector<quint32> sectors) {
        std::sort(sectors.begin(), sectors.end());
        return std::adjacent_find(sectors.begin(), sectors.end()) != sectors.end();
    };
    if (size == 0)
        return S_OK;
    const quint64 sectorSize = 1ull << m_sectorShift;
    if (size < MiniStreamCutoff) {
        std::vector<quint32> minis;
        quint32 mini = start;
        for (quint64 position = 0; position < size; position += MiniSectorSize) {
            // With 512-byte sectors, mini sector 10 starts at byte 640 of the mini stream: 128
            // bytes into the second of its sectors, which may lie anywhere in the file.
            const quint64 byte = quint64(mini) * MiniSectorSize;
            if (mini >= m_miniFat.size() || byte + MiniSectorSize > m_miniStreamSize)
                return STG_E_DOCFILECORRUPT;
            minis.push_back(mini);
            const quint64 offset = sectorOffset(m_miniStreamSectors[size_t(byte >> m_sectorShift)])
                + (byte & (sectorSize - 1));
            if (!add(position, offset, std::min<quint64>(MiniSectorSize, size - position)))
                return STG_E_DOCFILECORRUPT;
            mini = m_miniFat[mini];
        }
        // The walk is bounded by the size and ends even on a loop, so repeated sectors are looked
        // for afterwards, in a sorted copy.
        return loops(minis) ? STG_E_DOCFILECORRUPT : S_OK;
    }
    if (size > m_fileSize)
        return STG_E_DOCFILECORRUPT;
    std::vector<quint32> sectors;
    // The size decides how much of the chain is taken; sectors linked beyond it are ignored.
    const HRESULT hr = chain(start, ceilDiv(size, sectorSize), &sectors);
    if (FAILED(hr))
        return hr;
    if (loops(sectors))
        return STG_E_DOCFILECORRUPT;
    quint64 position = 0;
    for (quint32 sector : sectors) {
        if (!add(position, sectorOffset(sector), std::min<quint64>(sectorSize, size - position)))
            return STG_E_DOCFILECORRUPT;
        position += sectorSize;
    }
    return S_OK;
}

FileRun::FileRun(std::shared_ptr<const Image> image, quint32 start, quint64 size)
    : m_image(std::move(image)), m_start(start), m_size(size)
{
}

// Walks the chain on the first call and keeps both the list and the status, so a corrupt stream
// reports the same failure each time without another walk. The list belongs to this run and lives
// as long as it does.
HRESULT FileRun::extents(const std::vector<Extent>** extents) const
{
    if (!m_resolved) {
        m_status = m_image->streamExtents(m_start, m_size, &m_extents);
        m_resolved = true;
    }
    *extents = &m_extents;
    return m_status;
}

// ---------------------------------------------------------------------------------------
// The element tree

QString nameKey(const QString& name)
{
    // Folded unit by unit, so the key is as long as the name. "Data" and "DATA" get the same key
    // and cannot both be in one storage.
    QString key = name;
    for (QChar& c : key)
        c = c.toUpper();
    return key;
}

// Shorter names come first whatever their letters, so "B" precedes "AA"; equal lengths compare by
// code unit. This is the order a compound file's directory trees are searched in, and the writer
// takes it straight from the children map. Both arguments must already be keys from nameKey.
bool KeyLess::operator()(const QString& a, const QString& b) const
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// Copies the whole subtree and sets the parents inside it to the new nodes. The top copy gets no
// parent, which is left to the caller, and `reverted` is not carried over.
std::shared_ptr<Node> Node::clone() const
{
    auto copy = std::make_shared<Node>();
    copy->name = name;
    copy->storage = storage;
    copy->clsid = clsid;
    copy->stateBits = stateBits;
    copy->created = created;
    copy->modified = modified;
    copy->data = data;
    for (const auto& [key, child] : children) {
        auto c = child->clone();
        c->parent = copy.get();
        copy->children.emplace(key, std::move(c));
    }
    return copy;
}

// The number of parents above: 0 for the root, 1 for its children.
int Node::depth() const
{
    int d = 0;
    for (const Node* n = parent; n; n = n->parent)
        ++d;
    return d;
}

// Levels of storages from here down: 0 for a stream, 1 for an empty storage or one holding only
// streams, 2 for a storage with such a storage in it.
int Node::height() const
{
    if (!storage)
        return 0;
    int h = 0;
    for (const auto& entry : children)
        h = std::max(h, entry.second->height());
    return h + 1;
}

// A node counts as within itself.
bool Node::isWithin(const Node* ancestor) const
{
    for (const Node* n = this; n; n = n->parent)
        if (n == ancestor)
            return true;
    return false;
}

// Reaches every descendant, so each node can be asked on its own without looking at its parents.
void Node::markReverted()
{
    reverted = true;
    for (auto& entry : children)
        entry.second->markReverted();
}

// The constant is the milliseconds from 1601 to 1970. The clock gives whole milliseconds, so the
// result is a multiple of 10000.
quint64 fileTimeNow()
{
    // FILETIME counts 100 ns steps from 1601-01-01.
    return (quint64(QDateTime::currentMSecsSinceEpoch()) + 11644473600000ull) * 10000ull;
}

namespace {

// Siblings are walked with a list of pending ids instead of recursion, so a lopsided sibling tree
// costs no stack; only nested storages recurse, down to MaxDepth. Stored colours and sibling order
// are not relied on, since the children map sorts again. A failure leaves `storage` partly filled.
HRESULT fillStorage(const std::shared_ptr<const Image>& image, quint32 firstChild, Node* storage, int depth,
                    std::vector<char>& seen)
{
    if (depth > MaxDepth)
        return STG_E_DOCFILECORRUPT;
    const std::vector<DirEntry>& entries = image->entries();
    std::vector<std::pair<Node*, quint32>> subStorages;
    std::vector<quint32> pending{firstChild};
    while (!pending.empty()) {
        const quint32 id = pending.back();
        pending.pop_back();
        if (id == NoStream)
            continue;
        // Every entry belongs to one tree once: anything else is a cycle or a shared link.
        if (id >= entries.size() || seen[id])
            return STG_E_DOCFILECORRUPT;
        seen[id] = 1;
        const DirEntry& e = entries[id];
        if (e.type != TypeStorage && e.type != TypeStream)
            return STG_E_DOCFILECORRUPT;
        auto node = std::make_shared<Node>();
        node->name = e.name;
        node->storage = e.type == TypeStorage;
        node->clsid = e.clsid;
        node->stateBits = e.stateBits;
        node->created = e.created;
        node->modified = e.modified;
        node->parent = storage;
        if (!node->storage)
            node->data = StreamData(std::make_shared<FileRun>(image, e.start, e.size));
        // Two siblings whose names differ only in case make the file corrupt; otherwise one would
        // silently hide the other.
        if (!storage->children.emplace(nameKey(e.name), node).second)
            return STG_E_DOCFILECORRUPT;
        // The bare pointer stays good because the children map owns the node. A stream's child
        // link is ignored.
        if (node->storage)
            subStorages.emplace_back(node.get(), e.child);
        pending.push_back(e.left);
        pending.push_back(e.right);
    }
    for (const auto& [node, child] : subStorages) {
        const HRESULT hr = fillStorage(image, child, node, depth + 1, seen);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace

// Entry 0 exists and is the root, as load has checked. Marking it seen makes any link back to it
// corrupt. The half-built tree is dropped on failure and `root` stays untouched.
HRESULT buildTree(const std::shared_ptr<const Image>& image, std::shared_ptr<Node>* root)
{
    const std::vector<DirEntry>& entries = image->entries();
    auto node = std::make_shared<Node>();
    const DirEntry& e = entries[0];
    node->name = e.name;
    node->storage = true;
    node->clsid = e.clsid;
    node->stateBits = e.stateBits;
    node->created = e.created;
    node->modified = e.modified;
    std::vector<char> seen(entries.size(), 0);
    seen[0] = 1;
    const HRESULT hr = fillStorage(image, e.child, node.get(), 1, seen);
    if (FAILED(hr))
        return hr;
    *root = std::move(node);
    return S_OK;
}

// ---------------------------------------------------------------------------------------
// Writing

HRESULT Sink::copy(const Backing& from, quint64 offset, quint64 length)
{
    // At most 1 MiB is held at a time, whatever the length.
    std::vector<char> buffer(size_t(std::min<quint64>(length, 1u << 20)));
    while (length > 0) {
        const size_t piece = size_t(std::min<quint64>(length, buffer.size()));
        HRESULT hr = from.readAt(offset, buffer.data(), piece);
        if (FAILED(hr))
            return hr;
        hr = write(buffer.data(), piece);
        if (FAILED(hr))
            return hr;
        offset += piece;
        length -= piece;
    }
    return S_OK;
}

namespace {

// The directory as written: entry 0 is the root; the children of each storage take
// consecutive ids in name order and hang from it as a red-black tree.
struct Directory {
    // All the vectors are indexed by directory id. The nodes are borrowed, so the tree must
    // outlive this object.
    std::vector<const Node*> nodes;
    std::vector<quint32> left, right, child;
    std::vector<quint8> color;

    quint32 add(const Node* node)
    {
        nodes.push_back(node);
        left.push_back(NoStream);
        right.push_back(NoStream);
        child.push_back(NoStream);
        color.push_back(Black);
        return quint32(nodes.size() - 1);
    }

    // A tree made by halving the sorted range has every leaf on its last two levels;
    // painting the last level red (when it is not full) makes it a valid red-black tree.
    quint32 balance(quint32 lo, quint32 hi, int depth, int redDepth)
    {
        // The range excludes `hi`. Six children with ids 1 to 6 get 4 at the top, 2 and 6 below
        // it, and 1, 3 and 5 on the last level.
        if (lo >= hi)
            return NoStream;
        const quint32 mid = lo + (hi - lo) / 2;
        left[mid] = balance(lo, mid, depth + 1, redDepth);
        right[mid] = balance(mid + 1, hi, depth + 1, redDepth);
        color[mid] = depth == redDepth ? Red : Black;
        return mid;
    }

    // All children get their ids before any of them is entered; otherwise grandchildren would fall
    // in between and the range handed to balance would not be one storage's sorted children.
    void addChildren(const Node& storage, quint32 id)
    {
        const quint32 first = quint32(nodes.size());
        for (const auto& entry : storage.children)
            add(entry.second.get());
        const quint32 n = quint32(storage.children.size());
        int redDepth = -1;
        // When n + 1 is a power of two the last level is full and everything stays black. For n =
        // 6 the loop stops at 2, the depth of the last level, counting the top as 0. An empty
        // storage passes here too and gets NoStream from balance.
        if (((n + 1) & n) != 0) {
            redDepth = 0;
            while ((2u << redDepth) <= n + 1)
                ++redDepth;
        }
        child[id] = balance(first, first + n, 0, redDepth);
        // Walks the map in the order used by the adding loop, so `next` is the id that each child
        // got there.
        quint32 next = first;
        for (const auto& entry : storage.children) {
            if (entry.second->storage)
                addChildren(*entry.second, next);
            ++next;
        }
    }

    explicit Directory(const Node& root)
    {
        add(&root);
        addChildren(root, 0);
    }
};

void putName(unsigned char* e, const QString& name)
{
    // The length field is in bytes and counts the terminator: "ABC" gives 8. The terminator itself
    // is not written, so the entry must be zeroed beforehand.
    const int units = std::min(name.size(), MaxNameLength);
    for (int i = 0; i < units; ++i)
        qToLittleEndian<quint16>(name.at(i).unicode(), e + DeName + 2 * i);
    qToLittleEndian<quint16>(quint16((units + 1) * 2), e + DeNameLength);
}

// Table entries as little-endian words, in pieces.
HRESULT writeTable(Sink& sink, const std::vector<quint32>& table)
{
    unsigned char bytes[4096];
    for (size_t at = 0; at < table.size();) {
        const size_t n = std::min<size_t>(table.size() - at, sizeof bytes / 4);
        for (size_t k = 0; k < n; ++k)
            qToLittleEndian<quint32>(table[at + k], bytes + 4 * k);
        const HRESULT hr = sink.write(bytes, n * 4);
        if (FAILED(hr))
            return hr;
        at += n;
    }
    return S_OK;
}

HRESULT writePadding(Sink& sink, quint64 written, quint64 unit)
{
    static const char zeros[WriteSectorSize] = {};
    // 1000 bytes in units of 512 leave 24 to fill, and the outer remainder turns a full 512 into
    // 0. `unit` must not exceed the size of `zeros`.
    const quint64 rest = (unit - written % unit) % unit;
    return rest ? sink.write(zeros, size_t(rest)) : S_OK;
}

// A stretch of a regular stream: appended to the file, or a spilled page where it lies.
struct Segment {
    // `position` counts from the stream's start, while `firstSector` is a sector number in the
    // file, where 0 is the one after the header.
    quint64 position;
    quint64 length;
    quint64 firstSector;
    bool appended;
};

} // namespace

HRESULT writeCompoundFile(const Node& root, Sink& sink, const SpillFile* inPlace)
{
    const Directory dir(root);
    const size_t count = dir.nodes.size();
    // Sectors are numbered from the file's start, so appending must begin on a sector boundary and
    // leave room for the header.
    if (sink.start() < HeaderSize || sink.start() % WriteSectorSize != 0)
        return E_UNEXPECTED;
    // Sectors before the sink's start: spilled pages, some of them taken in place.
    const quint64 existing = sink.start() / WriteSectorSize - 1;

    // Where every stream goes: big ones in sectors, small ones in the mini stream.
    std::vector<quint32> start(count, EndOfChain);
    std::vector<std::vector<Segment>> segments(count);
    std::unordered_set<const Page*> taken;
    // Numbering goes on after the spilled pages. A sink starting at 512 has none before it; one
    // starting at 8704 has 16.
    quint64 sectors = existing;
    quint64 miniSectors = 0;
    for (size_t i = 1; i < count; ++i) {
        const Node* n = dir.nodes[i];
        if (n->storage) {
            // Storages have no data and carry 0 here, while an empty stream keeps EndOfChain.
            start[i] = 0;
            continue;
        }
        const quint64 size = n->data.size();
        // A version 3 file has only 32 bits for a stream's size, and load reads no more than
        // those.
        if (size > 0xFFFFFFFFull)
            return STG_E_MEDIUMFULL;
        if (size >= MiniStreamCutoff) {
            std::vector<Segment>& parts = segments[i];
            auto append = [&](quint64 position, quint64 length) {
                // Only this stream advances `sectors` while its pages are placed, so consecutive
                // appended pages are neighbours and make one segment. This needs PageSize to be a
                // multiple of the sector size, with only the last page shorter.
                if (!parts.empty() && parts.back().appended) {
                    parts.back().length += length;
                } else {
                    parts.push_back({position, length, sectors, true});
                }
                sectors += ceilDiv(length, WriteSectorSize);
            };
            for (quint64 position = 0; position < size; position += PageSize) {
                const quint64 length = std::min<quint64>(PageSize, size - position);
                const Page* page = n->data.page(position / PageSize);
                // A page shared by two streams lies in place for one of them only.
                if (inPlace && page && page->spillFile() == inPlace
                    && page->spillOffset() + ceilDiv(length, WriteSectorSize) * WriteSectorSize <= sink.start()
                    && taken.insert(page).second) {
                    // The page's sector number leaves out the header: offset 512 is sector 0. The
                    // page must end before the sink's start, since what follows is about to be
                    // written.
                    parts.push_back({position, length, page->spillOffset() / WriteSectorSize - 1, false});
                } else {
                    append(position, length);
                }
            }
            start[i] = quint32(parts.front().firstSector);
        } else if (size > 0) {
            // For small streams the start is a mini sector number. They are packed in id order,
            // and the gathering loop below must follow the same order.
            start[i] = quint32(miniSectors);
            miniSectors += ceilDiv(size, MiniSectorSize);
        }
        // Checked after each stream, so no start kept in `start` has lost its upper bits.
        if (sectors > MaxRegSect || miniSectors > MaxRegSect)
            return STG_E_MEDIUMFULL;
    }
    const quint64 miniStreamStart = sectors;
    const quint64 miniStreamSectors = ceilDiv(miniSectors * MiniSectorSize, WriteSectorSize);
    sectors += miniStreamSectors;
    const quint64 miniFatStart = sectors;
    const quint64 miniFatSectors = ceilDiv(miniSectors, EntriesPerSector);
    sectors += miniFatSectors;
    const quint64 dirStart = sectors;
    const quint64 dirSectors = ceilDiv(count, WriteSectorSize / DirEntrySize);
    sectors += dirSectors;
    // The allocation table covers itself and the DIFAT sectors that list it.
    quint64 fatSectors = 0;
    quint64 difatSectors = 0;
    // Each added table sector needs an entry of its own, so the counts are worked out again until
    // they hold. With 128 other sectors the first pass gives 1, the second 2 because 129 entries
    // no longer fit, and the third confirms 2.
    for (;;) {
        const quint64 fat = ceilDiv(sectors + fatSectors + difatSectors, EntriesPerSector);
        const quint64 difat = fat > HeaderDifatEntries ? ceilDiv(fat - HeaderDifatEntries, EntriesPerSector - 1) : 0;
        if (fat == fatSectors && difat == difatSectors)
            break;
        fatSectors = fat;
        difatSectors = difat;
    }
    // A tree with one 5000-byte stream and no spilled pages has data in sectors 0 to 9, the
    // directory in 10 and the allocation table in 11: 12 sectors after the header.
    const quint64 fatStart = sectors;
    const quint64 difatStart = fatStart + fatSectors;
    const quint64 total = difatStart + difatSectors;
    // The tables are built in memory before they are written.
    const quint64 inMemory = (miniFatSectors + dirSectors + fatSectors) * WriteSectorSize;
    if (total > MaxRegSect || inMemory > MaxStreamSize)
        return STG_E_MEDIUMFULL;

    std::vector<quint32> fat;
    std::vector<quint32> miniFat;
    try {
        // Entries that no chain claims stay free: those past the file's end, and spilled pages
        // that were not taken in place.
        fat.assign(size_t(fatSectors * EntriesPerSector), FreeSect);
        miniFat.assign(size_t(miniFatSectors * EntriesPerSector), FreeSect);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    auto chainRun = [](std::vector<quint32>& table, quint64 first, quint64 n) {
        // A run of 3 from sector 5 links 5 to 6 and 6 to 7, then ends at 7. A run of 0 leaves the
        // table alone.
        for (quint64 k = 0; k < n; ++k)
            table[size_t(first + k)] = k + 1 < n ? quint32(first + k + 1) : EndOfChain;
    };
    for (size_t i = 1; i < count; ++i) {
        const Node* n = dir.nodes[i];
        if (n->storage || n->data.size() == 0)
            continue;
        if (n->data.size() < MiniStreamCutoff) {
            chainRun(miniFat, start[i], ceilDiv(n->data.size(), MiniSectorSize));
            continue;
        }
        // Points at the last entry of the previous segment. chainRun ended the chain there, so it
        // is overwritten with the next segment's first sector, which may be a lower number when
        // the next page lies in place.
        quint32* link = nullptr;
        for (const Segment& part : segments[i]) {
            const quint64 length = ceilDiv(part.length, WriteSectorSize);
            if (link)
                *link = quint32(part.firstSector);
            chainRun(fat, part.firstSector, length);
            link = &fat[size_t(part.firstSector + length - 1)];
        }
    }
    chainRun(fat, miniStreamStart, miniStreamSectors);
    chainRun(fat, miniFatStart, miniFatSectors);
    chainRun(fat, dirStart, dirSectors);
    // The table's own sectors are marked rather than chained; readers find them through the header
    // and the DIFAT.
    for (quint64 k = 0; k < fatSectors; ++k)
        fat[size_t(fatStart + k)] = FatSect;
    for (quint64 k = 0; k < difatSectors; ++k)
        fat[size_t(difatStart + k)] = DifSect;

    // Stream data, then the mini stream.
    HRESULT hr = S_OK;
    for (size_t i = 1; i < count; ++i) {
        const Node* n = dir.nodes[i];
        for (const Segment& part : segments[i]) {
            // These bytes are in the file already, and writing them again would shift everything
            // after them away from its assigned sector.
            if (!part.appended)
                continue;
            hr = n->data.writeTo(sink, part.position, part.length);
            if (SUCCEEDED(hr))
                hr = writePadding(sink, part.length, WriteSectorSize);
            if (FAILED(hr))
                return hr;
        }
    }
    if (miniStreamSectors) {
        // Gathered in pieces: small streams follow each other in directory order.
        constexpr int Piece = 1 << 20;
        QByteArray mini;
        for (size_t i = 1; i < count; ++i) {
            const Node* n = dir.nodes[i];
            const quint64 size = n->storage ? 0 : n->data.size();
            if (size == 0 || size >= MiniStreamCutoff)
                continue;
            const int at = mini.size();
            // Each stream is rounded up to 64 bytes, so 100 bytes take 128. The grown part is not
            // initialised, hence the zeroing of the tail before the data is read in.
            mini.resize(at + int(ceilDiv(size, MiniSectorSize) * MiniSectorSize));
            std::memset(mini.data() + at + size, 0, size_t(mini.size() - at - int(size)));
            hr = n->data.read(0, mini.data() + at, size_t(size));
            if (SUCCEEDED(hr) && mini.size() >= Piece) {
                hr = sink.write(mini.constData(), size_t(mini.size()));
                mini.clear();
            }
            if (FAILED(hr))
                return hr;
        }
        hr = sink.write(mini.constData(), size_t(mini.size()));
        // Counted over the whole mini stream, because earlier pieces have already left the buffer.
        if (SUCCEEDED(hr))
            hr = writePadding(sink, miniSectors * MiniSectorSize, WriteSectorSize);
        if (FAILED(hr))
            return hr;
    }

    // Tables and the directory.
    hr = writeTable(sink, miniFat);
    if (FAILED(hr))
        return hr;
    std::vector<unsigned char> entries(size_t(dirSectors * WriteSectorSize), 0);
    // Runs over every slot of the last sector too: slots beyond the nodes stay zeroed, except for
    // links that say NoStream.
    for (quint64 i = 0; i < dirSectors * (WriteSectorSize / DirEntrySize); ++i) {
        unsigned char* e = entries.data() + i * DirEntrySize;
        qToLittleEndian<quint32>(NoStream, e + DeLeft);
        qToLittleEndian<quint32>(NoStream, e + DeRight);
        qToLittleEndian<quint32>(NoStream, e + DeChild);
        if (i >= count)
            continue;
        const Node* n = dir.nodes[size_t(i)];
        // The root gets the format's fixed name whatever its node is called, which is why
        // attachTree skips entry 0 when it compares names.
        putName(e, i == 0 ? QStringLiteral("Root Entry") : n->name);
        e[DeType] = i == 0 ? TypeRoot : n->storage ? TypeStorage : TypeStream;
        e[DeColor] = dir.color[size_t(i)];
        qToLittleEndian<quint32>(dir.left[size_t(i)], e + DeLeft);
        qToLittleEndian<quint32>(dir.right[size_t(i)], e + DeRight);
        qToLittleEndian<quint32>(dir.child[size_t(i)], e + DeChild);
        // For streams the class id, state bits and times stay zero.
        if (n->storage) {
            writeGuid(e + DeClsid, n->clsid);
            qToLittleEndian<quint32>(n->stateBits, e + DeStateBits);
            // The root's creation time stays zero: the file system keeps it.
            qToLittleEndian<quint64>(i == 0 ? 0 : n->created, e + DeCreated);
            qToLittleEndian<quint64>(n->modified, e + DeModified);
        }
        // The root entry describes the mini stream, with a size that counts whole mini sectors.
        if (i == 0) {
            qToLittleEndian<quint32>(miniStreamSectors ? quint32(miniStreamStart) : EndOfChain, e + DeStart);
            qToLittleEndian<quint64>(miniSectors * MiniSectorSize, e + DeSize);
        } else {
            qToLittleEndian<quint32>(start[size_t(i)], e + DeStart);
            qToLittleEndian<quint64>(n->storage ? 0 : n->data.size(), e + DeSize);
        }
    }
    hr = sink.write(entries.data(), entries.size());
    if (SUCCEEDED(hr))
        hr = writeTable(sink, fat);
    for (quint64 d = 0; SUCCEEDED(hr) && d < difatSectors; ++d) {
        std::vector<quint32> difat(EntriesPerSector, FreeSect);
        for (quint32 k = 0; k + 1 < EntriesPerSector; ++k) {
            // The header lists the first 109 table sectors and each DIFAT sector 127 more, so the
            // second one (d = 1) begins at index 236.
            const quint64 index = HeaderDifatEntries + d * (EntriesPerSector - 1) + k;
            if (index < fatSectors)
                difat[k] = quint32(fatStart + index);
        }
        // The last word links to the next DIFAT sector, matching what load follows.
        difat[EntriesPerSector - 1] = d + 1 < difatSectors ? quint32(difatStart + d + 1) : EndOfChain;
        hr = writeTable(sink, difat);
    }
    if (FAILED(hr))
        return hr;

    // The header last: until it is there, the file is no compound file at all.
    unsigned char h[HeaderSize] = {};
    std::memcpy(h, Signature, sizeof Signature);
    qToLittleEndian<quint16>(0x003E, h + HdrMinorVersion);
    qToLittleEndian<quint16>(3, h + HdrMajorVersion);
    qToLittleEndian<quint16>(0xFFFE, h + HdrByteOrder);
    qToLittleEndian<quint16>(WriteSectorShift, h + HdrSectorShift);
    qToLittleEndian<quint16>(6, h + HdrMiniSectorShift);
    // Version 3 has no count of directory sectors, and the field must be zero.
    qToLittleEndian<quint32>(0, h + HdrDirSectorCount);
    qToLittleEndian<quint32>(quint32(fatSectors), h + HdrFatSectorCount);
    qToLittleEndian<quint32>(quint32(dirStart), h + HdrFirstDirSector);
    qToLittleEndian<quint32>(quint32(MiniStreamCutoff), h + HdrMiniStreamCutoff);
    qToLittleEndian<quint32>(miniFatSectors ? quint32(miniFatStart) : EndOfChain, h + HdrFirstMiniFatSector);
    qToLittleEndian<quint32>(quint32(miniFatSectors), h + HdrMiniFatSectorCount);
    qToLittleEndian<quint32>(difatSectors ? quint32(difatStart) : EndOfChain, h + HdrFirstDifatSector);
    qToLittleEndian<quint32>(quint32(difatSectors), h + HdrDifatSectorCount);
    for (int i = 0; i < HeaderDifatEntries; ++i)
        qToLittleEndian<quint32>(quint64(i) < fatSectors ? quint32(fatStart + i) : FreeSect, h + HdrDifat + 4 * i);
    return sink.writeHeader(h);
}

// `image` must be the file written from this very tree, so that ids match entries. Type, name and
// size are compared to catch a mismatch; on one, the streams before it have already been switched
// to the new file.
HRESULT attachTree(Node& root, const std::shared_ptr<const Image>& image)
{
    const Directory dir(root);
    const std::vector<DirEntry>& entries = image->entries();
    // More entries than nodes is normal, since the directory is filled up to a multiple of four.
    if (entries.size() < dir.nodes.size())
        return E_UNEXPECTED;
    for (size_t i = 1; i < dir.nodes.size(); ++i) {
        auto* n = const_cast<Node*>(dir.nodes[i]);
        const DirEntry& e = entries[i];
        // Names were cut to 31 units when written, so the node's name is cut the same way before
        // comparing.
        if (n->storage != (e.type == TypeStorage) || e.name != n->name.left(MaxNameLength))
            return E_UNEXPECTED;
        if (!n->storage) {
            if (e.size != n->data.size())
                return E_UNEXPECTED;
            // Drops what held the data before. An empty stream is switched too; its start is never
            // followed, because streamExtents returns early for size 0.
            n->data = StreamData(std::make_shared<FileRun>(image, e.start, e.size));
        }
    }
    return S_OK;
}

} // namespace cfb
