/*
 * Keeps changed stream pages in memory up to a budget and moves those changed longest ago to a
 * scratch file. PageCache links the pages in memory from oldest to newest and counts their bytes;
 * makeRoom() spills from the old end before a new buffer is handed out. A Page holds its bytes, a
 * place in a SpillFile, or both, and loads itself back when read or edited. SpillFile hands out
 * and takes back room and lives as long as the cache or a page refers to it. An edit must run
 * edit(), then the change, then changed(), so that length, order and count stay right.
 */
#include "platform/storage/streampages.h"

#include "platform/storage/buffersize.h"
#include "platform/storage/fileaccess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace cfb {

namespace {

// Small on purpose: every byte reaches the scratch file once either way, and pages that
// spill soon after they were written are copied to the file from the processor's cache.
std::atomic<quint64> g_pageBudget{4u << 20};

// 1 and 512 both give 512, 513 gives 1024.
quint64 roundToSector(quint64 bytes)
{
    return (bytes + SpillSectorSize - 1) / SpillSectorSize * SpillSectorSize;
}

// Writes the vectors in full at `offset`.
HRESULT pwritevAll(int fd, std::vector<iovec>& vectors, quint64 offset)
{
    size_t first = 0;
    while (first < vectors.size()) {
        // One call takes at most IOV_MAX vectors; the outer loop sends the rest.
        const int count = int(std::min<size_t>(vectors.size() - first, IOV_MAX));
        ssize_t done = ::pwritev(fd, vectors.data() + first, count, off_t(offset));
        if (done < 0 && errno == EINTR)
            continue;
        // A write that moves no bytes is reported as a full disk, as the loop would otherwise
        // repeat without progress.
        if (done <= 0)
            return hresultFromErrno(done < 0 ? errno : ENOSPC, STG_E_WRITEFAULT);
        offset += quint64(done);
        // After a short write, finished vectors are skipped and the one cut in the middle is
        // trimmed in place. With vectors of 100 and 200 bytes and 150 written, the second goes on
        // at its byte 50 with 150 left. The caller's list is used up by this.
        while (done > 0) {
            iovec& v = vectors[first];
            if (size_t(done) >= v.iov_len) {
                done -= ssize_t(v.iov_len);
                ++first;
            } else {
                v.iov_base = static_cast<char*>(v.iov_base) + done;
                v.iov_len -= size_t(done);
                done = 0;
            }
        }
    }
    return S_OK;
}

} // namespace

quint64 pageBudget()
{
    return g_pageBudget.load();
}

void setPageBudget(quint64 bytes)
{
    g_pageBudget.store(bytes);
}

// ---------------------------------------------------------------------------------------
// SpillFile

SpillFile::SpillFile(int fd, QByteArray path) : m_fd(fd), m_path(std::move(path)) {}

SpillFile::~SpillFile()
{
    // Must come before the close, since removeName() compares the file behind m_fd with the one at
    // the path.
    removeName();
    ::close(m_fd);
}

void SpillFile::removeName()
{
    if (!m_named || m_isFile)
        return;
    m_named = false;
    // Only while the name still leads to this file.
    struct stat own;
    struct stat named;
    if (::fstat(m_fd, &own) == 0 && ::lstat(m_path.constData(), &named) == 0 && own.st_dev == named.st_dev
        && own.st_ino == named.st_ino)
        ::unlink(m_path.constData());
}

// Takes the shortest free piece that fits, else room at the end. Both maps describe the same
// pieces and must change together. From a free piece of 2048 bytes at 512, a request for 512
// returns 512 and leaves 1536 bytes at 1024.
quint64 SpillFile::allocate(quint64 bytes)
{
    m_used += bytes;
    const auto fit = m_freeByLength.lower_bound(bytes);
    if (fit == m_freeByLength.end()) {
        const quint64 offset = m_end;
        m_end += bytes;
        return offset;
    }
    const quint64 length = fit->first;
    const quint64 offset = fit->second;
    m_freeByLength.erase(fit);
    m_freeByOffset.erase(offset);
    if (length > bytes) {
        m_freeByOffset.emplace(offset + bytes, length - bytes);
        m_freeByLength.emplace(length - bytes, offset + bytes);
    }
    return offset;
}

void SpillFile::release(quint64 offset, quint64 bytes)
{
    // Once the file has become the job, its room is not handed back: the bytes there belong to the
    // job.
    if (m_isFile || bytes == 0)
        return;
    m_used -= bytes;
    if (m_used == 0) {
        // Everything is free again: give the space back.
        m_freeByOffset.clear();
        m_freeByLength.clear();
        m_end = SpillSectorSize;
        // A file that cannot shrink only keeps its bytes longer.
        (void)::ftruncate(m_fd, off_t(m_end));
        return;
    }
    // Several free pieces can have the same length, so the entry to erase is found by its offset
    // as well.
    auto eraseFree = [this](std::map<quint64, quint64>::iterator it) {
        const auto range = m_freeByLength.equal_range(it->second);
        for (auto l = range.first; l != range.second; ++l)
            if (l->second == it->first) {
                m_freeByLength.erase(l);
                break;
            }
        return m_freeByOffset.erase(it);
    };
    // Joins the piece with free neighbours on both sides. With 512 bytes free at 512 and at 1536,
    // releasing 512 at 1024 leaves one piece of 1536 at 512.
    auto next = m_freeByOffset.lower_bound(offset);
    if (next != m_freeByOffset.end() && next->first == offset + bytes) {
        bytes += next->second;
        next = eraseFree(next);
    }
    if (next != m_freeByOffset.begin()) {
        auto previous = std::prev(next);
        if (previous->first + previous->second == offset) {
            offset = previous->first;
            bytes += previous->second;
            eraseFree(previous);
        }
    }
    // A piece that reaches the end is not listed as free; the end moves back over it instead.
    if (offset + bytes == m_end) {
        m_end = offset;
        return;
    }
    m_freeByOffset.emplace(offset, bytes);
    m_freeByLength.emplace(bytes, offset);
}

HRESULT SpillFile::write(quint64 offset, const void* data, size_t count)
{
    std::vector<iovec> vector{{const_cast<void*>(data), count}};
    return pwritevAll(m_fd, vector, offset);
}

// ---------------------------------------------------------------------------------------
// PageCache

PageCache::PageCache(quint64 budget, SpillMaker maker) : m_budget(budget), m_maker(std::move(maker)) {}

PageCache::~PageCache()
{
    retire();
}

void PageCache::link(Page* page)
{
    page->m_older = m_newest;
    page->m_newer = nullptr;
    if (m_newest)
        m_newest->m_newer = page;
    else
        m_oldest = page;
    m_newest = page;
    page->m_linked = true;
}

// A page at either end of the list has no neighbour there, so m_oldest or m_newest is corrected in
// its place.
void PageCache::unlink(Page* page)
{
    (page->m_older ? page->m_older->m_newer : m_oldest) = page->m_newer;
    (page->m_newer ? page->m_newer->m_older : m_newest) = page->m_older;
    page->m_older = page->m_newer = nullptr;
    page->m_linked = false;
}

HRESULT PageCache::scratch(std::shared_ptr<SpillFile>* file)
{
    if (!m_scratch) {
        if (!m_maker)
            return E_UNEXPECTED;
        const HRESULT hr = m_maker(&m_scratch);
        if (FAILED(hr))
            return hr;
    }
    *file = m_scratch;
    return S_OK;
}

// removeName() does nothing if the file has become the job. Pages that lie in the file share it,
// so its descriptor stays open until the last of them lets go.
void PageCache::retire()
{
    if (m_scratch)
        m_scratch->removeName();
    m_scratch.reset();
}

void PageCache::close()
{
    retire();
    m_maker = nullptr;
}

// The buffer is not counted in m_inMemory yet; that happens in account(), once a page holds it.
HRESULT PageCache::allocate(quint32 length, QByteArray* bytes)
{
    const HRESULT hr = makeRoom(length);
    return FAILED(hr) ? hr : ResizeBuffer(*bytes, length);
}

HRESULT PageCache::makeRoom(quint64 bytes)
{
    // Without a maker or while frozen, the budget may be exceeded: the request succeeds and
    // nothing is spilled.
    if (!m_maker || m_frozen || m_inMemory + bytes <= m_budget)
        return S_OK;
    // Spill down to three quarters, so that the next pages find room without another write.
    const quint64 target = m_budget / 4 * 3;
    std::vector<Page*> victims;
    std::vector<Page*> changed;
    quint64 freed = 0;
    // With a budget of 4 MiB, 4 MiB in memory and 64 KiB asked for, pages are chosen until 1088
    // KiB are freed, which is 17 pages that count 64 KiB each.
    for (Page* page = m_oldest; page && m_inMemory - freed + bytes > target; page = page->m_newer) {
        victims.push_back(page);
        freed += page->m_accounted;
        // A page that still has its place in a scratch file was read back unchanged, so its bytes
        // can be dropped without a write.
        if (!page->m_spill)
            changed.push_back(page);
    }
    if (!changed.empty()) {
        std::shared_ptr<SpillFile> file;
        HRESULT hr = scratch(&file);
        if (FAILED(hr))
            return hr;
        std::vector<std::pair<quint64, Page*>> placed;
        placed.reserve(changed.size());
        for (Page* page : changed)
            placed.emplace_back(file->allocate(roundToSector(page->m_length)), page);
        // Reused free pieces can come in any order; sorted by offset, adjacent ones stand next to
        // each other for the loop below.
        std::sort(placed.begin(), placed.end());
        // Neighbouring pages go out in one write; the tail of a sector is zeros.
        static const char zeros[SpillSectorSize] = {};
        std::vector<iovec> vectors;
        size_t i = 0;
        while (SUCCEEDED(hr) && i < placed.size()) {
            const quint64 start = placed[i].first;
            quint64 at = start;
            vectors.clear();
            while (i < placed.size() && placed[i].first == at) {
                Page* page = placed[i].second;
                vectors.push_back({page->m_bytes.data(), page->m_length});
                const quint64 room = roundToSector(page->m_length);
                // A page of 1000 bytes is followed by 24 zeros, so the next vector starts at its
                // own sector.
                if (room > page->m_length)
                    vectors.push_back({const_cast<char*>(zeros), size_t(room - page->m_length)});
                at += room;
                ++i;
            }
            hr = pwritevAll(file->fd(), vectors, start);
        }
        // No page has been told its place yet, so returning the room leaves them all in memory as
        // before.
        if (FAILED(hr)) {
            for (const auto& [offset, page] : placed)
                file->release(offset, roundToSector(page->m_length));
            return hr;
        }
        for (const auto& [offset, page] : placed) {
            page->m_spill = file;
            page->m_offset = offset;
            page->m_room = roundToSector(page->m_length);
        }
    }
    // The bytes go only now, when every victim has a copy in a scratch file.
    for (Page* page : victims) {
        unlink(page);
        m_inMemory -= page->m_accounted;
        page->m_accounted = 0;
        page->m_bytes = QByteArray();
    }
    return S_OK;
}

// ---------------------------------------------------------------------------------------
// Page

Page::Page(std::shared_ptr<PageCache> cache, QByteArray bytes)
    : m_cache(std::move(cache)), m_bytes(std::move(bytes)), m_length(quint32(m_bytes.size()))
{
    m_cache->link(this);
    account();
}

// Such a page starts without bytes in memory, so it is neither linked nor counted until load()
// brings it in.
Page::Page(std::shared_ptr<PageCache> cache, std::shared_ptr<SpillFile> spill, quint64 offset, quint32 length,
           quint64 room)
    : m_cache(std::move(cache)), m_length(length), m_spill(std::move(spill)), m_offset(offset), m_room(room)
{
}

Page::~Page()
{
    if (m_linked) {
        m_cache->unlink(this);
        m_cache->m_inMemory -= m_accounted;
    }
    dropSpill();
}

// Counts the capacity, which is what the array really takes, and replaces the page's earlier
// share.
void Page::account()
{
    const quint64 now = quint64(m_bytes.capacity());
    m_cache->m_inMemory = m_cache->m_inMemory - m_accounted + now;
    m_accounted = now;
}

void Page::dropSpill()
{
    if (m_spill)
        m_spill->release(m_offset, m_room);
    m_spill.reset();
    m_offset = m_room = 0;
}

HRESULT Page::load() const
{
    QByteArray bytes;
    // This may spill other pages but not this one, which is not linked while its bytes are out of
    // memory.
    HRESULT hr = m_cache->allocate(m_length, &bytes);
    if (FAILED(hr))
        return hr;
    hr = readFullyAt(m_spill->fd(), bytes.data(), m_length, m_offset);
    if (FAILED(hr))
        return hr;
    // Set only after a complete read, so a failure leaves the page as it was. m_spill is kept: the
    // copy in the file is still good.
    m_bytes = bytes;
    m_cache->link(const_cast<Page*>(this));
    const_cast<Page*>(this)->account();
    return S_OK;
}

HRESULT Page::read(quint32 at, void* out, size_t count) const
{
    if (m_bytes.isEmpty()) {
        // Read back whole unless a commit is writing the scratch file.
        if (m_cache->frozen())
            return readFullyAt(m_spill->fd(), static_cast<char*>(out), count, m_offset + at);
        const HRESULT hr = load();
        if (FAILED(hr))
            return hr;
    }
    std::memcpy(out, m_bytes.constData() + at, count);
    return S_OK;
}

HRESULT Page::edit(QByteArray** bytes)
{
    if (m_bytes.isEmpty()) {
        const HRESULT hr = load();
        if (FAILED(hr))
            return hr;
    }
    // Changed, its spilled copy is stale.
    dropSpill();
    m_bytes.detach();
    *bytes = &m_bytes;
    return S_OK;
}

void Page::changed()
{
    m_length = quint32(m_bytes.size());
    // A changed page moves to the newest end and is spilled last. Reading a page already in memory
    // does not move it.
    if (m_linked && m_cache->m_newest != this) {
        m_cache->unlink(this);
        m_cache->link(this);
    }
    account();
}

void Page::truncate(quint32 length)
{
    // A spilled copy stays valid for its first bytes, and m_room is left alone so that the whole
    // room is released later.
    m_length = length;
    if (!m_bytes.isEmpty()) {
        m_bytes.truncate(int(length));
        account();
    }
}

} // namespace cfb
