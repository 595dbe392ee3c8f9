#pragma once

// The changed bytes of streams, held in pages under a fixed memory budget. Pages beyond
// the budget spill to a scratch file beside the job, at sector offsets after a header's
// room, so that a commit can complete that very file as the next generation: spilled
// pages become sectors of their streams where they lie, and only what is still in memory,
// unchanged streams and the tables are appended. Internal to platform/storage.
//
// A document, its pages and its scratch file are used from one thread at a time.

#include "platform/hresult.h"

#include <QByteArray>

#include <functional>
#include <map>
#include <memory>

namespace cfb {

// Bytes of a stream a page holds: a multiple of the sector size of both versions.
constexpr quint32 PageSize = 64 * 1024;
constexpr quint32 SpillSectorSize = 512;

// The memory budget of the pages of a document opened from now on (a process-wide
// default, small in tests that exercise spilling).
quint64 pageBudget();
void setPageBudget(quint64 bytes);

// Room in a scratch file, handed out in whole sectors after the first 512 bytes.
class SpillFile {
public:
    // Takes the descriptor of a new, empty file named `path`.
    SpillFile(int fd, QByteArray path);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    int fd() const { return m_fd; }
    const QByteArray& path() const { return m_path; }
    // Where bytes appended after the room handed out begin.
    quint64 end() const { return m_end; }

    // `bytes` is a multiple of the sector size.
    quint64 allocate(quint64 bytes);
    void release(quint64 offset, quint64 bytes);
    HRESULT write(quint64 offset, const void* data, size_t count);

    // The file was renamed over the job: from now on it is only read.
    void becameFile() { m_isFile = true; }
    bool isFile() const { return m_isFile; }
    // Removes the name; the space stays while pages refer to it.
    void removeName();

private:
    int m_fd;
    QByteArray m_path;
    bool m_named = true;
    bool m_isFile = false;
    quint64 m_end = SpillSectorSize;
    quint64 m_used = 0;
    std::map<quint64, quint64> m_freeByOffset;      // offset -> length
    std::multimap<quint64, quint64> m_freeByLength;  // length -> offset
};

class Page;

// The pages of one document in memory, least recently changed first, and its scratch file.
class PageCache {
public:
    using SpillMaker = std::function<HRESULT(std::shared_ptr<SpillFile>*)>;
    // Without a maker nothing spills (documents over byte arrays live in memory anyway).
    PageCache(quint64 budget, SpillMaker maker);
    ~PageCache();

    // Makes room for `bytes` more in memory by spilling the pages changed longest ago;
    // STG_E_MEDIUMFULL and the like when the scratch file cannot take them.
    HRESULT makeRoom(quint64 bytes);
    // Makes room for a page's `length` bytes and sizes `bytes` to them (their content is
    // left as it comes); STG_E_INSUFFICIENTMEMORY when they cannot be had.
    HRESULT allocate(quint32 length, QByteArray* bytes);
    // The scratch file, made when there is none yet.
    HRESULT scratch(std::shared_ptr<SpillFile>* file);
    // Pages may go to the scratch file now.
    bool spills() const { return m_maker && !m_frozen; }
    // While frozen (a commit appends to the scratch file) nothing spills and spilled
    // pages are read where they lie.
    void setFrozen(bool frozen) { m_frozen = frozen; }
    bool frozen() const { return m_frozen; }
    // The scratch file became the job file: the next spill starts a new one.
    void retire();
    // The job was released: its scratch file goes, and pages still held elsewhere (copies
    // in another job) stay in memory from now on.
    void close();
    quint64 inMemory() const { return m_inMemory; }

private:
    friend class Page;
    void link(Page* page);
    void unlink(Page* page);

    quint64 m_budget;
    SpillMaker m_maker;
    std::shared_ptr<SpillFile> m_scratch;
    bool m_frozen = false;
    quint64 m_inMemory = 0;
    Page* m_oldest = nullptr;
    Page* m_newest = nullptr;
};

// A piece of a stream's changed bytes: in memory, spilled, or both (read back, unchanged
// since). Its length is the stream's bytes from its start up to PageSize.
class Page {
public:
    Page(std::shared_ptr<PageCache> cache, QByteArray bytes);
    // One written straight to `room` bytes at `offset` of a scratch file.
    Page(std::shared_ptr<PageCache> cache, std::shared_ptr<SpillFile> spill, quint64 offset, quint32 length,
         quint64 room);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    quint32 length() const { return m_length; }
    // Where it lies in a scratch file, if it was spilled and has not changed since.
    const SpillFile* spillFile() const { return m_spill.get(); }
    quint64 spillOffset() const { return m_offset; }

    HRESULT read(quint32 at, void* out, size_t count) const;
    // The bytes to change in memory (loaded back first); call changed() after.
    HRESULT edit(QByteArray** bytes);
    void changed();
    // Shortens it without loading it back.
    void truncate(quint32 length);

private:
    friend class PageCache;
    HRESULT load() const;
    void dropSpill();
    void account();

    std::shared_ptr<PageCache> m_cache;
    mutable QByteArray m_bytes;  // empty while only spilled
    quint32 m_length = 0;
    std::shared_ptr<SpillFile> m_spill;
    quint64 m_offset = 0;
    quint64 m_room = 0;
    mutable quint64 m_accounted = 0;
    mutable bool m_linked = false;
    mutable Page* m_older = nullptr;
    mutable Page* m_newer = nullptr;
};

} // namespace cfb
