#pragma once

// The Compound File Binary format: reading a file into allocation tables and directory
// entries, the in-memory element tree, and writing a tree out as a new version 3 file.
// Internal to platform/storage; callers use storageapi.h.

#include "platform/hresult.h"
#include "platform/storage/streampages.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace cfb {

constexpr quint32 MaxRegSect = 0xFFFFFFFA;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 NoStream = 0xFFFFFFFF;

constexpr quint32 HeaderSize = 512;
constexpr quint32 DirEntrySize = 128;
constexpr quint32 MiniSectorSize = 64;
constexpr quint64 MiniStreamCutoff = 4096;
constexpr int MaxNameLength = 31;
// Storages nest at most this deep; deeper trees are refused when read and when made.
constexpr int MaxDepth = 1024;
// Streams, and the tables a writer builds in memory, stay within what one QByteArray can hold.
constexpr quint64 MaxStreamSize = 0x7FFF0000;

enum EntryType : quint8 { TypeUnused = 0, TypeStorage = 1, TypeStream = 2, TypeRoot = 5 };

extern const unsigned char Signature[8];

// Random access to the bytes of a compound file.
class Backing {
public:
    virtual ~Backing() = default;
    virtual quint64 size() const = 0;
    // Reads exactly `count` bytes or fails.
    virtual HRESULT readAt(quint64 offset, void* buffer, size_t count) const = 0;
    // The file descriptor behind it, or -1 (lets a file be copied inside the kernel).
    virtual int fd() const { return -1; }
};

// Takes ownership of the descriptor.
std::shared_ptr<Backing> fileBacking(int fd, quint64 size);
std::shared_ptr<Backing> memoryBacking(const QByteArray& bytes);

struct DirEntry {
    QString name;
    quint8 type = TypeUnused;
    quint32 left = NoStream;
    quint32 right = NoStream;
    quint32 child = NoStream;
    GUID clsid;
    quint32 stateBits = 0;
    quint64 created = 0;   // FILETIME
    quint64 modified = 0;  // FILETIME
    quint32 start = EndOfChain;
    quint64 size = 0;
};

// A piece of a stream: `length` bytes at `offset` in the file, holding the stream's bytes
// from `position` on.
struct Extent {
    quint64 position;
    quint64 offset;
    quint64 length;
};

// A parsed compound file. Every table is checked against the file's size when loaded;
// stream chains are followed on demand, each walk bounded.
class Image {
public:
    // STG_E_FILEALREADYEXISTS for an empty file, STG_E_INVALIDHEADER for a wrong signature
    // or header, STG_E_DOCFILECORRUPT for broken tables.
    static HRESULT load(std::shared_ptr<Backing> backing, std::shared_ptr<const Image>* image);

    const Backing& backing() const { return *m_backing; }
    const std::vector<DirEntry>& entries() const { return m_entries; }
    int version() const { return m_version; }
    HRESULT streamExtents(quint32 start, quint64 size, std::vector<Extent>* extents) const;

private:
    Image() = default;
    HRESULT chain(quint32 start, quint64 minSectors, std::vector<quint32>* sectors) const;
    HRESULT readSectors(const std::vector<quint32>& sectors, QByteArray* bytes) const;
    HRESULT readSectors(const std::vector<quint32>& sectors, char* out) const;
    quint64 sectorOffset(quint32 sector) const { return (quint64(sector) + 1) << m_sectorShift; }

    std::shared_ptr<Backing> m_backing;
    quint64 m_fileSize = 0;
    int m_version = 3;
    int m_sectorShift = 9;
    quint64 m_sectorCount = 0;    // sectors after the header, the last one possibly short
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    std::vector<quint32> m_miniStreamSectors;
    quint64 m_miniStreamSize = 0;
    std::vector<DirEntry> m_entries;
};

// A run of a stream inside a parsed file, resolved to extents on first use.
class FileRun {
public:
    FileRun(std::shared_ptr<const Image> image, quint32 start, quint64 size);
    quint64 size() const { return m_size; }
    const Image& image() const { return *m_image; }
    HRESULT extents(const std::vector<Extent>** extents) const;

private:
    std::shared_ptr<const Image> m_image;
    quint32 m_start;
    quint64 m_size;
    mutable bool m_resolved = false;
    mutable HRESULT m_status = S_OK;
    mutable std::vector<Extent> m_extents;
};

class Sink;

// The bytes of a stream: the first bytes of a run of a file, overlaid by pages of changed
// bytes. Bytes past the run's valid part and in no page are zeros.
class StreamData {
public:
    StreamData() = default;
    explicit StreamData(std::shared_ptr<const FileRun> run);

    quint64 size() const { return m_size; }
    const FileRun* run() const { return m_run.get(); }
    // The page holding the stream's bytes from index * PageSize on, or null.
    const Page* page(quint64 index) const
    {
        return index < m_pages.size() ? m_pages[size_t(index)].get() : nullptr;
    }
    // Checks that the bytes can be read (a file's chain is intact).
    HRESULT check() const;
    HRESULT read(quint64 position, void* buffer, size_t count) const;
    // Appends the bytes from `position` on to the sink.
    HRESULT writeTo(Sink& sink, quint64 position, quint64 length) const;
    // Changed bytes take pages counted in `cache`; `done` tells how many were written.
    HRESULT write(const std::shared_ptr<PageCache>& cache, quint64 position, const void* buffer, size_t count,
                  size_t* done);
    HRESULT resize(const std::shared_ptr<PageCache>& cache, quint64 size);
    // Differs for every content: a change takes a number never given before, and a copy keeps
    // its source's with its bytes, so bytes read at a version are still the bytes at it.
    quint64 version() const { return m_version; }

private:
    static quint64 nextVersion();

    // The bytes no page holds: the run's, then zeros.
    HRESULT readUnpaged(quint64 position, char* out, size_t count) const;
    // `whole`: the caller overwrites all of it, so a new page need not be filled first.
    HRESULT writablePage(const std::shared_ptr<PageCache>& cache, quint64 index, bool whole, Page** page);
    // The same page with its bytes, to change them in place.
    HRESULT editablePage(const std::shared_ptr<PageCache>& cache, quint64 index, bool whole, Page** page,
                         QByteArray** bytes);

    std::shared_ptr<const FileRun> m_run;
    quint64 m_runValid = 0;  // the run's bytes that count: a shrink cuts them for good
    quint64 m_size = 0;
    std::vector<std::shared_ptr<Page>> m_pages;
    quint64 m_version = nextVersion();
};

// The key elements are found by: names compare by length first, then by their
// upper-cased UTF-16 units.
QString nameKey(const QString& name);
struct KeyLess {
    bool operator()(const QString& a, const QString& b) const;
};

// One storage or stream of an open compound file.
struct Node {
    QString name;
    bool storage = false;
    GUID clsid;
    quint32 stateBits = 0;
    quint64 created = 0;
    quint64 modified = 0;
    std::map<QString, std::shared_ptr<Node>, KeyLess> children;  // by nameKey
    StreamData data;
    Node* parent = nullptr;
    bool reverted = false;  // destroyed, replaced or dropped by a revert
    int openCount = 0;

    std::shared_ptr<Node> clone() const;
    int depth() const;
    int height() const;
    bool isWithin(const Node* ancestor) const;
    void markReverted();
};

quint64 fileTimeNow();

// The element tree of a parsed file; STG_E_DOCFILECORRUPT for a broken directory.
HRESULT buildTree(const std::shared_ptr<const Image>& image, std::shared_ptr<Node>* root);

// Where written bytes go, in order after a start, with room for the header before it.
class Sink {
public:
    virtual ~Sink() = default;
    // Where appended bytes begin: a whole number of sectors, the header's included.
    virtual quint64 start() const = 0;
    virtual HRESULT write(const void* data, size_t count) = 0;
    // Appends `length` bytes from `offset` of another file.
    virtual HRESULT copy(const Backing& from, quint64 offset, quint64 length);
    // The file's first 512 bytes, written last.
    virtual HRESULT writeHeader(const void* header) = 0;
};

// Writes the tree as a version 3 file: stream data, then the mini stream, the mini
// allocation table, the directory and the allocation table. Pages of regular streams
// spilled to `inPlace` (the file the sink appends to) become their streams' sectors
// where they lie; the rest is appended, each stream's appended bytes in one run. Sectors
// before the sink's start that no stream takes are marked free.
HRESULT writeCompoundFile(const Node& root, Sink& sink, const SpillFile* inPlace = nullptr);

// After a file was written from `root` and loaded as `image`, makes every stream of the
// tree read from it (dropping the bytes held in memory).
HRESULT attachTree(Node& root, const std::shared_ptr<const Image>& image);

} // namespace cfb
