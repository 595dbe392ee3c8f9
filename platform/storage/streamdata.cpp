// A stream's bytes: read from its run in the file or from its changed pages, resized and
// written out.

#include "platform/storage/buffersize.h"
#include "platform/storage/compoundformat.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace cfb {

namespace {

// Walks count bytes of the run from position, extent by extent, handing each piece's
// offset in the file and length to visit. STG_E_READFAULT where the extents leave a gap.
template <class Visit>
HRESULT forEachRunPiece(const FileRun& run, quint64 position, quint64 count, Visit visit)
{
    const std::vector<Extent>* extents = nullptr;
    HRESULT hr = run.extents(&extents);
    if (FAILED(hr))
        return hr;
    // The extent before the first one that starts past position is the only one that can hold it.
    // With extents at 0 and 4096 and position 5000, the second is taken and within is 904.
    auto it = std::upper_bound(extents->begin(), extents->end(), position,
                               [](quint64 pos, const Extent& e) { return pos < e.position; });
    while (count > 0) {
        // Nothing starts at or before position: the list is empty or begins later.
        if (it == extents->begin())
            return STG_E_READFAULT;
        const Extent& e = *(it - 1);
        const quint64 within = position - e.position;
        // position lies behind the end of that extent, so no extent holds the byte.
        if (within >= e.length)
            return STG_E_READFAULT;
        const quint64 piece = std::min(count, e.length - within);
        hr = visit(e.offset + within, piece);
        if (FAILED(hr))
            return hr;
        position += piece;
        count -= piece;
        ++it;
    }
    return S_OK;
}

} // namespace

// One counter serves all streams of the process, so a number taken by one stream does not come up
// again in another. The first number given is 1.
quint64 StreamData::nextVersion()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

// run must not be null, since its size is read here. m_runValid and m_size start equal and part as
// soon as the stream grows.
StreamData::StreamData(std::shared_ptr<const FileRun> run)
    : m_run(std::move(run)), m_runValid(m_run->size()), m_size(m_run->size())
{
}

HRESULT StreamData::check() const
{
    if (!m_run)
        return S_OK;
    // Only the result of finding the extents matters here; the list itself is dropped.
    const std::vector<Extent>* extents = nullptr;
    return m_run->extents(&extents);
}

// Reads as if no page existed: bytes below m_runValid come from the run, the rest are zeros. With
// m_runValid 100, reading 100 bytes at 80 gives 20 from the run and 80 zeros.
HRESULT StreamData::readUnpaged(quint64 position, char* out, size_t count) const
{
    if (position < m_runValid) {
        const size_t fromRun = size_t(std::min<quint64>(count, m_runValid - position));
        const HRESULT hr = forEachRunPiece(*m_run, position, fromRun, [&](quint64 offset, quint64 piece) {
            const HRESULT read = m_run->image().backing().readAt(offset, out, size_t(piece));
            // out is captured by reference, so after the walk it stands behind the run's bytes,
            // where the zeros begin.
            out += piece;
            return read;
        });
        if (FAILED(hr))
            return hr;
        count -= fromRun;
    }
    std::memset(out, 0, count);
    return S_OK;
}

HRESULT StreamData::read(quint64 position, void* buffer, size_t count) const
{
    // Compared by subtraction, because position + count could overflow. Reading up to exactly
    // m_size is allowed.
    if (position > m_size || count > m_size - position)
        return STG_E_READFAULT;
    char* out = static_cast<char*>(buffer);
    while (count > 0) {
        quint64 index = position / PageSize;
        const quint32 within = quint32(position % PageSize);
        size_t piece = size_t(std::min<quint64>(count, PageSize - within));
        HRESULT hr;
        if (const Page* p = page(index)) {
            hr = p->read(within, out, piece);
        } else {
            // Neighbours without pages are read in one go.
            while (piece < count && !page(++index))
                piece = size_t(std::min<quint64>(count, piece + PageSize));
            // piece now reaches to the next page that exists or to the end of the request. For
            // 200000 bytes at 65000 with no pages it grows from 536 over 66072, 131608 and 197144
            // to 200000.
            hr = readUnpaged(position, out, piece);
        }
        if (FAILED(hr))
            return hr;
        out += piece;
        position += piece;
        count -= piece;
    }
    return S_OK;
}

// The range is taken to lie within the stream; unlike in read(), it is not compared with m_size.
HRESULT StreamData::writeTo(Sink& sink, quint64 position, quint64 length) const
{
    static const char zeros[4096] = {};
    std::vector<char> buffer;
    while (length > 0) {
        quint64 index = position / PageSize;
        const quint32 within = quint32(position % PageSize);
        quint64 piece = std::min<quint64>(length, PageSize - within);
        HRESULT hr = S_OK;
        if (const Page* p = page(index)) {
            buffer.resize(size_t(piece));
            hr = p->read(within, buffer.data(), size_t(piece));
            if (SUCCEEDED(hr))
                hr = sink.write(buffer.data(), size_t(piece));
        } else {
            while (piece < length && !page(++index))
                piece = std::min<quint64>(length, piece + PageSize);
            // The run's bytes are copied from file to file; past them come zeros.
            const quint64 fromRun = position < m_runValid ? std::min(piece, m_runValid - position) : 0;
            // fromRun is 0 when position is at or past m_runValid, so m_run is not touched for a
            // stream that has none.
            if (fromRun > 0)
                hr = forEachRunPiece(*m_run, position, fromRun, [&](quint64 offset, quint64 part) {
                    return sink.copy(m_run->image().backing(), offset, part);
                });
            // A failed copy or write ends the loop with its result kept in hr. A rest of 10000
            // goes out as 4096, 4096 and 1808 bytes.
            for (quint64 rest = piece - fromRun; SUCCEEDED(hr) && rest > 0;) {
                const size_t part = size_t(std::min<quint64>(rest, sizeof zeros));
                hr = sink.write(zeros, part);
                rest -= part;
            }
        }
        if (FAILED(hr))
            return hr;
        position += piece;
        length -= piece;
    }
    return S_OK;
}

// A page of the stream to change: made from the bytes it covers, copied when another
// stream shares it, loaded back when spilled.
HRESULT StreamData::writablePage(const std::shared_ptr<PageCache>& cache, quint64 index, bool whole, Page** page)
{
    // Slots skipped on the way to index stay null, and their ranges are still read through
    // readUnpaged().
    if (index >= m_pages.size())
        m_pages.resize(size_t(index) + 1);
    std::shared_ptr<Page>& slot = m_pages[size_t(index)];
    // A use count above 1 means another holder still needs the old bytes. Only this stream's slot
    // gets the new page; the shared one is left unchanged.
    if (!slot || slot.use_count() > 1) {
        // m_size must already include this page, which is why write() resizes first. With m_size
        // 70000, page 1 is 4464 bytes long.
        const quint32 length = quint32(std::min<quint64>(PageSize, m_size - index * PageSize));
        QByteArray bytes;
        HRESULT hr = cache->allocate(length, &bytes);
        if (FAILED(hr))
            return hr;
        // allocate() leaves the content undefined. It may stay so only when the caller overwrites
        // every byte, which is what whole promises.
        if (!whole)
            hr = slot ? slot->read(0, bytes.data(), length) : readUnpaged(index * PageSize, bytes.data(), length);
        if (FAILED(hr))
            return hr;
        // The slot is replaced last, so a failed allocation or read leaves the old page in place.
        slot = std::make_shared<Page>(cache, std::move(bytes));
    }
    *page = slot.get();
    return S_OK;
}

HRESULT StreamData::editablePage(const std::shared_ptr<PageCache>& cache, quint64 index, bool whole, Page** page,
                                 QByteArray** bytes)
{
    // The caller must finish with the bytes and call changed() before it uses the cache again,
    // because makeRoom() may spill this page and empty the array behind *bytes.
    const HRESULT hr = writablePage(cache, index, whole, page);
    return FAILED(hr) ? hr : (*page)->edit(bytes);
}

HRESULT StreamData::write(const std::shared_ptr<PageCache>& cache, quint64 position, const void* buffer,
                          size_t count, size_t* done)
{
    *done = 0;
    // Taken before the checks, so a write that fails also gives the stream a new version.
    m_version = nextVersion();
    if (position > MaxStreamSize || count > MaxStreamSize - position)
        return STG_E_MEDIUMFULL;
    // Growing first lets each page be made at its final length. Writing 10 bytes at 100 into an
    // empty stream makes page 0 110 bytes long, with zeros in front.
    if (position + count > m_size) {
        const HRESULT hr = resize(cache, position + count);
        if (FAILED(hr))
            return hr;
    }
    const char* in = static_cast<const char*>(buffer);
    while (count > 0) {
        const quint64 index = position / PageSize;
        const quint32 within = quint32(position % PageSize);
        if (within == 0 && count >= PageSize && cache->spills()) {
            // Whole pages go from the caller's bytes to the scratch file in one write:
            // nothing to hold, nothing to copy twice.
            const quint64 pages = count / PageSize;
            // For 200000 bytes at position 0, three pages (196608 bytes) go this way and the last
            // 3392 take the path through memory.
            std::shared_ptr<SpillFile> file;
            HRESULT hr = cache->scratch(&file);
            if (FAILED(hr))
                return hr;
            const quint64 offset = file->allocate(pages * PageSize);
            hr = file->write(offset, in, size_t(pages * PageSize));
            if (FAILED(hr)) {
                // No Page owns this room yet, so it has to be given back by hand.
                file->release(offset, pages * PageSize);
                return hr;
            }
            if (m_pages.size() < index + pages)
                m_pages.resize(size_t(index + pages));
            // The room was allocated in one piece, but each page owns its own PageSize of it and
            // releases that part alone. The old pages are let go only now that the new bytes are
            // written.
            for (quint64 k = 0; k < pages; ++k)
                m_pages[size_t(index + k)] =
                    std::make_shared<Page>(cache, file, offset + k * PageSize, PageSize, PageSize);
            in += pages * PageSize;
            position += pages * PageSize;
            count -= size_t(pages * PageSize);
            *done += size_t(pages * PageSize);
            continue;
        }
        const size_t piece = size_t(std::min<quint64>(count, PageSize - within));
        Page* page = nullptr;
        QByteArray* bytes = nullptr;
        // A page is also whole when the piece runs from its start to the end of the stream, as
        // 4464 bytes at 65536 do when m_size is 70000.
        const bool whole = within == 0 && (piece == PageSize || position + piece == m_size);
        const HRESULT hr = editablePage(cache, index, whole, &page, &bytes);
        if (FAILED(hr))
            return hr;
        std::memcpy(bytes->data() + within, in, piece);
        page->changed();
        in += piece;
        position += piece;
        count -= piece;
        *done += piece;
    }
    return S_OK;
}

HRESULT StreamData::resize(const std::shared_ptr<PageCache>& cache, quint64 size)
{
    m_version = nextVersion();
    if (size > MaxStreamSize)
        return STG_E_MEDIUMFULL;
    if (size < m_size) {
        // Rounded up: size 70000 keeps two pages, size 0 none.
        const quint64 pages = (size + PageSize - 1) / PageSize;
        if (m_pages.size() > pages)
            m_pages.resize(size_t(pages));
        const quint32 tail = quint32(size % PageSize);
        // A nonzero tail means pages is at least 1, so pages - 1 cannot wrap.
        if (tail && pages <= m_pages.size() && m_pages[size_t(pages - 1)]) {
            std::shared_ptr<Page>& last = m_pages[size_t(pages - 1)];
            // Another stream still needs the full page, so this one gets a shorter copy.
            if (last.use_count() > 1) {
                QByteArray head(int(tail), Qt::Uninitialized);
                const HRESULT hr = last->read(0, head.data(), tail);
                if (FAILED(hr))
                    return hr;
                last = std::make_shared<Page>(cache, std::move(head));
            } else {
                last->truncate(tail);
            }
        }
        // Bytes cut off must not return. A run of 1000 bytes shrunk to 400 and grown again reads
        // as zeros from 400 on, because m_runValid stays at 400.
        m_runValid = std::min(m_runValid, size);
        m_size = size;
        return S_OK;
    }
    // Without a page there is nothing to fill, since readUnpaged() gives zeros past m_runValid.
    if (size > m_size && m_size % PageSize != 0 && page(m_size / PageSize)) {
        // The last page grows to cover the new bytes of its range, as zeros.
        const quint64 index = m_size / PageSize;
        // Growing from 70000 to 100000 takes page 1 from 4464 to 34464 bytes.
        const int grown = int(std::min<quint64>(PageSize, size - index * PageSize));
        Page* last = nullptr;
        QByteArray* bytes = nullptr;
        // m_size must still be the old size here: writablePage() derives from it how many bytes to
        // copy out of a shared page.
        const HRESULT hr = editablePage(cache, index, false, &last, &bytes);
        if (FAILED(hr))
            return hr;
        const int old = bytes->size();
        const HRESULT grew = ResizeBuffer(*bytes, size_t(grown));
        if (FAILED(grew))
            return grew;
        std::memset(bytes->data() + old, 0, size_t(grown - old));
        last->changed();
    }
    m_size = size;
    return S_OK;
}

} // namespace cfb
