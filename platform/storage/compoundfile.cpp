// Storages and streams over compound files: the root's transaction, the elements' open
// and share rules, and the Stg* entry points.

#include "platform/storage/compoundfileio.h"
#include "platform/storage/compoundformat.h"
#include "platform/storage/filemode.h"
#include "platform/storage/storageapi.h"

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using cfb::Node;
using NodePtr = std::shared_ptr<Node>;

// New files are readable and writable by whom the umask lets through.
constexpr mode_t kNewFileMode = 0666;

constexpr qint64 FileTimeEpochOffsetMs = 11644473600000LL;  // 1601-01-01 to 1970-01-01

QDateTime toDateTime(quint64 fileTime)
{
    if (fileTime == 0)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(fileTime / 10000) - FileTimeEpochOffsetMs, Qt::UTC);
}

quint64 toFileTime(const QDateTime& time)
{
    const qint64 ms = time.toMSecsSinceEpoch() + FileTimeEpochOffsetMs;
    return ms < 0 ? 0 : quint64(ms) * 10000;
}

bool validName(const QString& name)
{
    if (name.isEmpty() || name.size() > cfb::MaxNameLength)
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('!'))
            return false;
    return true;
}

bool wantsWrite(DWORD mode)
{
    return (mode & 3) == STGM_WRITE || (mode & 3) == STGM_READWRITE;
}

HRESULT checkRootMode(DWORD mode)
{
    if ((mode & 3) == 3 || (mode & 0x70) > STGM_SHARE_DENY_NONE)
        return STG_E_INVALIDFLAG;
    return S_OK;
}

HRESULT checkElementMode(DWORD mode, bool create)
{
    if ((mode & 3) == 3 || (mode & 0x70) != STGM_SHARE_EXCLUSIVE || (mode & STGM_TRANSACTED))
        return STG_E_INVALIDFLAG;
    if (create ? !wantsWrite(mode) : (mode & STGM_CREATE) != 0)
        return STG_E_INVALIDFLAG;
    return S_OK;
}

// Every stream below the node can be read (its chain in the file is whole).
HRESULT checkTree(const Node& node)
{
    if (!node.storage)
        return node.data.check();
    for (const auto& entry : node.children) {
        const HRESULT hr = checkTree(*entry.second);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// The last storage of a subtree placed under `parent` must stay within the nesting limit.
bool fitsUnder(const Node& parent, const Node& subtree)
{
    return parent.depth() + subtree.height() < cfb::MaxDepth;
}

// A whole file in memory; the header's room comes first.
class MemorySink : public cfb::Sink {
public:
    explicit MemorySink(QByteArray* out) : m_out(out) { m_out->fill('\0', int(cfb::HeaderSize)); }
    quint64 start() const override { return cfb::HeaderSize; }
    HRESULT write(const void* data, size_t count) override
    {
        if (quint64(m_out->size()) + count > cfb::MaxStreamSize)
            return STG_E_MEDIUMFULL;
        m_out->append(static_cast<const char*>(data), int(count));
        return S_OK;
    }
    HRESULT writeHeader(const void* header) override
    {
        std::memcpy(m_out->data(), header, cfb::HeaderSize);
        return S_OK;
    }

private:
    QByteArray* m_out;
};

// One open root storage and everything below it.
class Document {
public:
    NodePtr root;
    std::shared_ptr<const cfb::Image> image;  // the file as last read or committed
    DWORD mode = 0;
    bool writable = false;
    bool transacted = false;
    bool dirty = false;
    bool closed = false;
    // Where changed stream bytes are held; over a file they spill to a scratch file.
    std::shared_ptr<cfb::PageCache> cache;
    // Over a file:
    QByteArray path;
    struct stat status = {};
    cfb::ShareMode share;
    std::unique_ptr<cfb::ShareLock> lock;
    // Over a byte array:
    LockBytesPtr bytes;

    HRESULT commit();
    HRESULT revert();
    void close();
};

HRESULT writeToLockBytes(ILockBytes& bytes, const QByteArray& data)
{
    constexpr int Piece = 1 << 26;
    for (int at = 0; at < data.size(); at += Piece) {
        const ULONG count = ULONG(std::min(Piece, data.size() - at));
        ULONG written = 0;
        const HRESULT hr = bytes.WriteAt(ULONGLONG(at), data.constData() + at, count, &written);
        if (FAILED(hr))
            return hr;
        if (written != count)
            return STG_E_WRITEFAULT;
    }
    HRESULT hr = bytes.SetSize(ULONGLONG(data.size()));
    if (SUCCEEDED(hr))
        hr = bytes.Flush();
    return hr;
}

HRESULT Document::commit()
{
    if (closed)
        return STG_E_REVERTED;
    if (!writable || !dirty)
        return S_OK;
    std::shared_ptr<const cfb::Image> written;
    if (bytes) {
        QByteArray data;
        MemorySink sink(&data);
        HRESULT hr = cfb::writeCompoundFile(*root, sink);
        if (SUCCEEDED(hr))
            hr = writeToLockBytes(*bytes, data);
        if (SUCCEEDED(hr))
            hr = cfb::Image::load(cfb::memoryBacking(data), &written);
        if (FAILED(hr))
            return hr;
    } else {
        // The scratch file, with the pages spilled so far, is completed as the new file.
        std::shared_ptr<cfb::SpillFile> scratch;
        HRESULT hr = cache->scratch(&scratch);
        if (FAILED(hr))
            return hr;
        cfb::OpenedFile file;
        cfb::Replacement how;
        how.previous = &status;
        cache->setFrozen(true);
        hr = cfb::replaceFile(
            path, how, share, *scratch,
            [&](cfb::Sink& sink) { return cfb::writeCompoundFile(*root, sink, scratch.get()); }, &file);
        cache->setFrozen(false);
        if (FAILED(hr))
            return hr;
        cache->retire();
        // The new file holds the locks now; the old one's go with its lock object.
        lock = std::move(file.lock);
        status = file.status;
        hr = cfb::Image::load(cfb::fileBacking(file.fd, quint64(file.status.st_size)), &written);
        if (FAILED(hr))
            return hr;
    }
    const HRESULT hr = cfb::attachTree(*root, written);
    if (FAILED(hr))
        return hr;
    image = written;
    dirty = false;
    return S_OK;
}

HRESULT Document::revert()
{
    if (closed)
        return STG_E_REVERTED;
    if (!transacted || !dirty)
        return S_OK;
    NodePtr fresh;
    const HRESULT hr = cfb::buildTree(image, &fresh);
    if (FAILED(hr))
        return hr;
    root->markReverted();
    root = fresh;
    dirty = false;
    return S_OK;
}

void Document::close()
{
    if (closed)
        return;
    if (writable && !transacted && dirty) {
        const HRESULT hr = commit();
        if (FAILED(hr))
            qWarning("Compound file %s: changes could not be written on release (0x%08X)", path.constData(),
                     unsigned(hr));
    }
    closed = true;
    root->markReverted();
    cache->close();
    lock.reset();
    image.reset();
    bytes.reset();
}

class StreamObject : public IStream {
public:
    StreamObject(std::shared_ptr<Document> doc, NodePtr node, DWORD mode)
        : m_doc(std::move(doc)), m_node(std::move(node)), m_mode(mode)
    {
        ++m_node->openCount;
    }
    ~StreamObject() override { --m_node->openCount; }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (pcbRead)
            *pcbRead = 0;
        HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        const cfb::StreamData& data = m_node->data;
        const quint64 size = data.size();
        const ULONG count = m_position < size ? ULONG(std::min<quint64>(cb, size - m_position)) : 0;
        if (count > 0 && count <= kSmallRead && ReadAhead(data, count))
            std::memcpy(pv, m_window.get() + (m_position - m_windowStart), count);
        else if (FAILED(hr = data.read(m_position, pv, count)))
            return hr;
        m_position += count;
        if (pcbRead)
            *pcbRead = count;
        return S_OK;
    }

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        if (pcbWritten)
            *pcbWritten = 0;
        HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        if (!canWrite())
            return STG_E_ACCESSDENIED;
        if (m_position > cfb::MaxStreamSize)
            return STG_E_MEDIUMFULL;
        size_t done = 0;
        hr = m_node->data.write(m_doc->cache, m_position, pv, cb, &done);
        m_position += done;
        if (done)
            m_doc->dirty = true;
        if (pcbWritten)
            *pcbWritten = ULONG(done);
        return hr;
    }

    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override
    {
        const HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        quint64 base = 0;
        switch (origin) {
        case STREAM_SEEK_SET:
            break;
        case STREAM_SEEK_CUR:
            base = m_position;
            break;
        case STREAM_SEEK_END:
            base = m_node->data.size();
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        qint64 target = 0;
        if (base > quint64(std::numeric_limits<qint64>::max()) || __builtin_add_overflow(qint64(base), move, &target)
            || target < 0)
            return STG_E_INVALIDFUNCTION;
        m_position = quint64(target);
        if (newPosition)
            *newPosition = m_position;
        return S_OK;
    }

    HRESULT SetSize(ULONGLONG newSize) override
    {
        HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        if (!canWrite())
            return STG_E_ACCESSDENIED;
        hr = m_node->data.resize(m_doc->cache, newSize);
        if (SUCCEEDED(hr))
            m_doc->dirty = true;
        return hr;
    }

    HRESULT CopyTo(IStream* target, ULONGLONG cb, ULONGLONG* pcbRead, ULONGLONG* pcbWritten) override
    {
        quint64 read = 0;
        quint64 written = 0;
        auto report = [&](HRESULT hr) {
            if (pcbRead)
                *pcbRead = read;
            if (pcbWritten)
                *pcbWritten = written;
            return hr;
        };
        HRESULT hr = alive();
        if (FAILED(hr))
            return report(hr);
        if (!target)
            return report(STG_E_INVALIDPOINTER);
        std::vector<char> buffer;
        while (read < cb) {
            const quint64 size = m_node->data.size();
            const quint64 left = m_position < size ? size - m_position : 0;
            const ULONG piece = ULONG(std::min<quint64>({cb - read, left, 1u << 20}));
            if (piece == 0)
                break;
            buffer.resize(piece);
            hr = m_node->data.read(m_position, buffer.data(), piece);
            if (FAILED(hr))
                return report(hr);
            m_position += piece;
            read += piece;
            ULONG done = 0;
            hr = target->Write(buffer.data(), piece, &done);
            written += done;
            if (FAILED(hr))
                return report(hr);
            if (done < piece)
                break;
        }
        return report(S_OK);
    }

    HRESULT Commit(DWORD) override { return alive(); }
    HRESULT Revert() override { return alive(); }

    HRESULT Stat(STATSTG* stat, DWORD flags) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        const HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        *stat = STATSTG();
        if (!(flags & STATFLAG_NONAME))
            stat->name = m_node->name;
        stat->type = STGTY_STREAM;
        stat->size = m_node->data.size();
        stat->mode = m_mode;
        return S_OK;
    }

private:
    HRESULT alive() const { return m_doc->closed || m_node->reverted ? STG_E_REVERTED : S_OK; }
    bool canWrite() const { return m_doc->writable && wantsWrite(m_mode); }

    // Records are read a few bytes at a time: small reads come from a window read ahead,
    // good while the stream's bytes stay at the version they were read at. False when the
    // window cannot be filled, and the read goes to the stream as it asked.
    bool ReadAhead(const cfb::StreamData& data, ULONG count)
    {
        if (m_windowVersion == data.version() && m_position >= m_windowStart &&
            m_position + count <= m_windowStart + m_windowLength)
            return true;
        m_windowVersion = 0;
        const ULONG length = ULONG(std::min<quint64>(kWindow, data.size() - m_position));
        if (!m_window)
            m_window.reset(new char[kWindow]);
        if (FAILED(data.read(m_position, m_window.get(), length)))
            return false;
        m_windowStart = m_position;
        m_windowLength = length;
        m_windowVersion = data.version();
        return true;
    }

    static constexpr ULONG kSmallRead = 256;
    static constexpr ULONG kWindow = 8192;

    std::shared_ptr<Document> m_doc;
    NodePtr m_node;
    DWORD m_mode;
    quint64 m_position = 0;
    std::unique_ptr<char[]> m_window;
    quint64 m_windowStart = 0;
    ULONG m_windowLength = 0;
    quint64 m_windowVersion = 0; // none
};

class StorageObject : public IStorage {
public:
    // A root storage (null node) follows the document's current tree.
    StorageObject(std::shared_ptr<Document> doc, NodePtr node, DWORD mode)
        : m_doc(std::move(doc)), m_node(std::move(node)), m_mode(mode)
    {
        if (m_node)
            ++m_node->openCount;
    }

    ~StorageObject() override
    {
        if (m_node)
            --m_node->openCount;
        else
            m_doc->close();
    }

    HRESULT CreateStream(const QString& name, DWORD mode, StreamPtr* stream) override
    {
        if (!stream)
            return STG_E_INVALIDPOINTER;
        stream->reset();
        NodePtr child;
        const HRESULT hr = createElement(name, mode, false, &child);
        if (SUCCEEDED(hr))
            *stream = std::make_shared<StreamObject>(m_doc, child, mode);
        return hr;
    }

    HRESULT OpenStream(const QString& name, DWORD mode, StreamPtr* stream) override
    {
        if (!stream)
            return STG_E_INVALIDPOINTER;
        stream->reset();
        NodePtr child;
        HRESULT hr = openElement(name, mode, false, &child);
        if (SUCCEEDED(hr))
            hr = child->data.check();
        if (SUCCEEDED(hr))
            *stream = std::make_shared<StreamObject>(m_doc, child, mode);
        return hr;
    }

    HRESULT CreateStorage(const QString& name, DWORD mode, StoragePtr* storage) override
    {
        if (!storage)
            return STG_E_INVALIDPOINTER;
        storage->reset();
        NodePtr child;
        const HRESULT hr = createElement(name, mode, true, &child);
        if (SUCCEEDED(hr))
            *storage = std::make_shared<StorageObject>(m_doc, child, mode);
        return hr;
    }

    HRESULT OpenStorage(const QString& name, DWORD mode, StoragePtr* storage) override
    {
        if (!storage)
            return STG_E_INVALIDPOINTER;
        storage->reset();
        NodePtr child;
        const HRESULT hr = openElement(name, mode, true, &child);
        if (SUCCEEDED(hr))
            *storage = std::make_shared<StorageObject>(m_doc, child, mode);
        return hr;
    }

    HRESULT CopyTo(IStorage* target) override
    {
        HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        auto* to = dynamic_cast<StorageObject*>(target);
        if (!to)
            return STG_E_INVALIDPOINTER;
        hr = to->alive();
        if (FAILED(hr))
            return hr;
        if (!to->canWrite())
            return STG_E_ACCESSDENIED;
        Node* from = node();
        Node* into = to->node();
        if (into->isWithin(from))
            return STG_E_ACCESSDENIED;
        if (into->depth() + from->height() > cfb::MaxDepth)
            return STG_E_INVALIDFUNCTION;
        hr = checkTree(*from);
        if (FAILED(hr))
            return hr;
        hr = merge(*from, *into);
        to->touch();
        return hr;
    }

    HRESULT MoveElementTo(const QString& name, IStorage* target, const QString& newName, DWORD flags) override
    {
        HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        if (flags != STGMOVE_MOVE && flags != STGMOVE_COPY)
            return STG_E_INVALIDFLAG;
        auto* to = dynamic_cast<StorageObject*>(target);
        if (!to)
            return STG_E_INVALIDPOINTER;
        hr = to->alive();
        if (FAILED(hr))
            return hr;
        if (!validName(newName))
            return STG_E_INVALIDNAME;
        const QString key = cfb::nameKey(name);
        const auto it = node()->children.find(key);
        if (it == node()->children.end())
            return STG_E_FILENOTFOUND;
        const NodePtr element = it->second;
        Node* into = to->node();
        const QString newKey = cfb::nameKey(newName);
        if (!to->canWrite() || (flags == STGMOVE_MOVE && !canWrite()) || element->openCount > 0
            || into->isWithin(element.get()) || (into == node() && newKey == key))
            return STG_E_ACCESSDENIED;
        if (into->children.count(newKey))
            return STG_E_FILEALREADYEXISTS;
        if (!fitsUnder(*into, *element))
            return STG_E_INVALIDFUNCTION;
        hr = checkTree(*element);
        if (FAILED(hr))
            return hr;
        NodePtr copy = element->clone();
        copy->name = newName;
        copy->parent = into;
        into->children.emplace(newKey, copy);
        to->touch();
        if (flags == STGMOVE_MOVE) {
            element->markReverted();
            node()->children.erase(key);
            touch();
        }
        return S_OK;
    }

    HRESULT Commit(DWORD) override
    {
        const HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        // Sub-storages are direct: their changes are already in the root's.
        return m_node ? S_OK : m_doc->commit();
    }

    HRESULT Revert() override
    {
        const HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        return m_node ? S_OK : m_doc->revert();
    }

    HRESULT EnumElements(std::vector<STATSTG>* elements) override
    {
        if (!elements)
            return STG_E_INVALIDPOINTER;
        elements->clear();
        const HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        for (const auto& entry : node()->children) {
            const Node& n = *entry.second;
            STATSTG stat;
            stat.name = n.name;
            stat.type = n.storage ? STGTY_STORAGE : STGTY_STREAM;
            stat.size = n.storage ? 0 : n.data.size();
            stat.created = toDateTime(n.created);
            stat.modified = toDateTime(n.modified);
            stat.clsid = n.clsid;
            stat.stateBits = n.stateBits;
            elements->push_back(stat);
        }
        return S_OK;
    }

    HRESULT DestroyElement(const QString& name) override
    {
        const HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        if (!canWrite())
            return STG_E_ACCESSDENIED;
        const auto it = node()->children.find(cfb::nameKey(name));
        if (it == node()->children.end())
            return STG_E_FILENOTFOUND;
        // Whatever is still open of it answers STG_E_REVERTED from now on.
        it->second->markReverted();
        node()->children.erase(it);
        touch();
        return S_OK;
    }

    HRESULT RenameElement(const QString& oldName, const QString& newName) override
    {
        const HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        if (!canWrite())
            return STG_E_ACCESSDENIED;
        if (!validName(newName))
            return STG_E_INVALIDNAME;
        auto& children = node()->children;
        const QString oldKey = cfb::nameKey(oldName);
        const auto it = children.find(oldKey);
        if (it == children.end())
            return STG_E_FILENOTFOUND;
        const QString newKey = cfb::nameKey(newName);
        if (newKey != oldKey && children.count(newKey))
            return STG_E_FILEALREADYEXISTS;
        if (it->second->openCount > 0)
            return STG_E_ACCESSDENIED;
        NodePtr element = it->second;
        children.erase(it);
        element->name = newName;
        children.emplace(newKey, element);
        touch();
        return S_OK;
    }

    HRESULT SetElementTimes(const QString& name, const QDateTime& created, const QDateTime&,
                            const QDateTime& modified) override
    {
        const HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        if (!canWrite())
            return STG_E_ACCESSDENIED;
        const auto it = node()->children.find(cfb::nameKey(name));
        if (it == node()->children.end())
            return STG_E_FILENOTFOUND;
        if (created.isValid())
            it->second->created = toFileTime(created);
        if (modified.isValid())
            it->second->modified = toFileTime(modified);
        m_doc->dirty = true;
        return S_OK;
    }

    HRESULT SetClass(const CLSID& clsid) override
    {
        const HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        if (!canWrite())
            return STG_E_ACCESSDENIED;
        node()->clsid = clsid;
        m_doc->dirty = true;
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD flags) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        const HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        const Node& n = *node();
        *stat = STATSTG();
        if (!(flags & STATFLAG_NONAME))
            stat->name = m_node ? n.name : QFile::decodeName(m_doc->path);
        stat->type = STGTY_STORAGE;
        stat->mode = m_mode;
        stat->clsid = n.clsid;
        stat->stateBits = n.stateBits;
        stat->created = toDateTime(n.created);
        stat->modified = toDateTime(n.modified);
        if (!m_node && !m_doc->bytes) {
            stat->created = QDateTime::fromSecsSinceEpoch(m_doc->status.st_ctime, Qt::UTC);
            stat->modified = QDateTime::fromSecsSinceEpoch(m_doc->status.st_mtime, Qt::UTC);
        }
        return S_OK;
    }

private:
    Node* node() const { return m_node ? m_node.get() : m_doc->root.get(); }
    HRESULT alive() const { return m_doc->closed || (m_node && m_node->reverted) ? STG_E_REVERTED : S_OK; }
    bool canWrite() const { return m_doc->writable && wantsWrite(m_mode); }

    void touch()
    {
        node()->modified = cfb::fileTimeNow();
        m_doc->dirty = true;
    }

    HRESULT createElement(const QString& name, DWORD mode, bool storage, NodePtr* element)
    {
        HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        hr = checkElementMode(mode, true);
        if (FAILED(hr))
            return hr;
        if (!validName(name))
            return STG_E_INVALIDNAME;
        if (!canWrite())
            return STG_E_ACCESSDENIED;
        if (storage && node()->depth() + 1 >= cfb::MaxDepth)
            return STG_E_INVALIDFUNCTION;
        auto& children = node()->children;
        const QString key = cfb::nameKey(name);
        const auto it = children.find(key);
        if (it != children.end()) {
            if (!(mode & STGM_CREATE))
                return STG_E_FILEALREADYEXISTS;
            if (it->second->openCount > 0)
                return STG_E_ACCESSDENIED;
            it->second->markReverted();
            children.erase(it);
        }
        auto child = std::make_shared<Node>();
        child->name = name;
        child->storage = storage;
        if (storage)
            child->created = child->modified = cfb::fileTimeNow();
        child->parent = node();
        children.emplace(key, child);
        touch();
        *element = std::move(child);
        return S_OK;
    }

    HRESULT openElement(const QString& name, DWORD mode, bool storage, NodePtr* element)
    {
        HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        hr = checkElementMode(mode, false);
        if (FAILED(hr))
            return hr;
        if (name.isEmpty() || name.size() > cfb::MaxNameLength)
            return STG_E_INVALIDNAME;
        if (wantsWrite(mode) && !canWrite())
            return STG_E_ACCESSDENIED;
        const auto it = node()->children.find(cfb::nameKey(name));
        if (it == node()->children.end() || it->second->storage != storage)
            return STG_E_FILENOTFOUND;
        if (it->second->openCount > 0)
            return STG_E_ACCESSDENIED;
        *element = it->second;
        return S_OK;
    }

    // Copies the elements of one storage into another, merging storages of one name.
    static HRESULT merge(const Node& from, Node& into)
    {
        into.clsid = from.clsid;
        into.stateBits = from.stateBits;
        for (const auto& [key, child] : from.children) {
            const auto it = into.children.find(key);
            if (it != into.children.end()) {
                if (child->storage && it->second->storage) {
                    const HRESULT hr = merge(*child, *it->second);
                    if (FAILED(hr))
                        return hr;
                    continue;
                }
                if (it->second->openCount > 0)
                    return STG_E_ACCESSDENIED;
                it->second->markReverted();
                into.children.erase(it);
            }
            NodePtr copy = child->clone();
            copy->parent = &into;
            into.children.emplace(key, copy);
        }
        return S_OK;
    }

    std::shared_ptr<Document> m_doc;
    NodePtr m_node;
    DWORD m_mode;
};

HRESULT openDocument(const std::shared_ptr<Document>& doc, const std::shared_ptr<const cfb::Image>& image,
                     StoragePtr* storage)
{
    NodePtr root;
    const HRESULT hr = cfb::buildTree(image, &root);
    if (FAILED(hr))
        return hr;
    doc->image = image;
    doc->root = root;
    doc->writable = wantsWrite(doc->mode);
    doc->transacted = (doc->mode & STGM_TRANSACTED) != 0;
    cfb::PageCache::SpillMaker spill;
    if (!doc->bytes) {
        // Owner-only: it holds the job's data before the job's own permissions apply.
        spill = [path = doc->path](std::shared_ptr<cfb::SpillFile>* file) {
            return cfb::createScratch(path, 0600, file);
        };
    }
    doc->cache = std::make_shared<cfb::PageCache>(cfb::pageBudget(), std::move(spill));
    *storage = std::make_shared<StorageObject>(doc, nullptr, doc->mode);
    return S_OK;
}

HRESULT emptyFile(QByteArray* data)
{
    Node root;
    root.storage = true;
    MemorySink sink(data);
    return cfb::writeCompoundFile(root, sink);
}

} // namespace

HRESULT StgCreateDocfile(const QString& path, DWORD mode, StoragePtr* storage)
{
    if (!storage)
        return STG_E_INVALIDPOINTER;
    storage->reset();
    HRESULT hr = checkRootMode(mode);
    if (FAILED(hr))
        return hr;
    if (!wantsWrite(mode))
        return STG_E_INVALIDFLAG;
    QByteArray real;
    hr = cfb::resolvePath(path, false, &real);
    if (FAILED(hr))
        return hr;

    auto doc = std::make_shared<Document>();
    doc->mode = mode;
    doc->share = cfb::shareModeOf(mode);
    struct stat previous;
    const bool exists = ::stat(real.constData(), &previous) == 0;
    // While the old file is replaced, its openers are held off by our claim on it.
    std::unique_ptr<cfb::ShareLock> oldClaim;
    int oldFd = -1;
    if (exists) {
        if (!(mode & STGM_CREATE))
            return STG_E_FILEALREADYEXISTS;
        if (!S_ISREG(previous.st_mode) || ::faccessat(AT_FDCWD, real.constData(), W_OK, AT_EACCESS) != 0)
            return STG_E_ACCESSDENIED;
        oldFd = ::open(real.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (oldFd >= 0) {
            hr = cfb::ShareLock::claim(oldFd, doc->share, &oldClaim);
            if (FAILED(hr)) {
                ::close(oldFd);
                return hr;
            }
        }
    }
    QByteArray empty;
    hr = emptyFile(&empty);
    std::shared_ptr<cfb::SpillFile> made;
    if (SUCCEEDED(hr))
        hr = cfb::createScratch(real, kNewFileMode, &made);
    cfb::OpenedFile file;
    // Not synced: until the first commit there is nothing in it to lose.
    cfb::Replacement how;
    how.previous = exists ? &previous : nullptr;
    how.failIfExists = !exists;
    how.synced = false;
    if (SUCCEEDED(hr))
        hr = cfb::replaceFile(
            real, how, doc->share, *made,
            [&empty](cfb::Sink& sink) {
                // The empty file in memory holds its header's room first.
                const HRESULT written = sink.write(empty.constData() + cfb::HeaderSize,
                                                   size_t(empty.size()) - cfb::HeaderSize);
                return FAILED(written) ? written : sink.writeHeader(empty.constData());
            },
            &file);
    made.reset();
    oldClaim.reset();
    if (oldFd >= 0)
        ::close(oldFd);
    if (FAILED(hr))
        return hr;
    doc->path = file.path;
    doc->status = file.status;
    doc->lock = std::move(file.lock);
    std::shared_ptr<const cfb::Image> image;
    hr = cfb::Image::load(cfb::fileBacking(file.fd, quint64(file.status.st_size)), &image);
    if (FAILED(hr))
        return hr;
    return openDocument(doc, image, storage);
}

HRESULT StgOpenStorage(const QString& path, DWORD mode, StoragePtr* storage)
{
    if (!storage)
        return STG_E_INVALIDPOINTER;
    storage->reset();
    HRESULT hr = checkRootMode(mode);
    if (FAILED(hr))
        return hr;
    if (mode & STGM_CREATE)
        return STG_E_INVALIDFLAG;
    auto doc = std::make_shared<Document>();
    doc->mode = mode;
    doc->share = cfb::shareModeOf(mode);
    cfb::OpenedFile file;
    hr = cfb::openShared(path, doc->share, &file);
    if (FAILED(hr))
        return hr;
    if (doc->share.write && doc->share.denyWrite)
        cfb::removeStaleTemporaries(file.path);
    doc->path = file.path;
    doc->status = file.status;
    doc->lock = std::move(file.lock);
    std::shared_ptr<const cfb::Image> image;
    hr = cfb::Image::load(cfb::fileBacking(file.fd, quint64(file.status.st_size)), &image);
    if (FAILED(hr))
        return hr;
    return openDocument(doc, image, storage);
}

HRESULT StgReadFileShared(const QString& path, DWORD mode, quint64 limit, QByteArray* bytes, StgFileStamp* stamp)
{
    if (!bytes)
        return STG_E_INVALIDPOINTER;
    bytes->clear();
    const HRESULT valid = checkRootMode(mode);
    if (FAILED(valid))
        return valid;
    if (wantsWrite(mode) || (mode & STGM_CREATE))
        return STG_E_INVALIDFLAG;
    struct stat status;
    const HRESULT hr = cfb::readShared(path, cfb::shareModeOf(mode), std::min(limit, quint64(cfb::MaxStreamSize)),
                                       bytes, stamp ? &status : nullptr);
    if (stamp && (hr == S_OK || hr == S_FALSE))
        *stamp = {qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec, qint64(status.st_size)};
    return hr;
}

HRESULT StgCreateDocfileOnILockBytes(const LockBytesPtr& bytes, DWORD mode, StoragePtr* storage)
{
    if (!storage)
        return STG_E_INVALIDPOINTER;
    storage->reset();
    if (!bytes)
        return STG_E_INVALIDPOINTER;
    HRESULT hr = checkRootMode(mode);
    if (FAILED(hr))
        return hr;
    if (!wantsWrite(mode))
        return STG_E_INVALIDFLAG;
    STATSTG stat;
    hr = bytes->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        return hr;
    if (stat.size > 0 && !(mode & STGM_CREATE))
        return STG_E_FILEALREADYEXISTS;
    QByteArray empty;
    hr = emptyFile(&empty);
    if (SUCCEEDED(hr))
        hr = writeToLockBytes(*bytes, empty);
    if (FAILED(hr))
        return hr;
    auto doc = std::make_shared<Document>();
    doc->mode = mode;
    doc->bytes = bytes;
    std::shared_ptr<const cfb::Image> image;
    hr = cfb::Image::load(cfb::memoryBacking(empty), &image);
    if (FAILED(hr))
        return hr;
    return openDocument(doc, image, storage);
}

HRESULT StgOpenStorageOnILockBytes(const LockBytesPtr& bytes, DWORD mode, StoragePtr* storage)
{
    if (!storage)
        return STG_E_INVALIDPOINTER;
    storage->reset();
    if (!bytes)
        return STG_E_INVALIDPOINTER;
    HRESULT hr = checkRootMode(mode);
    if (FAILED(hr))
        return hr;
    if (mode & STGM_CREATE)
        return STG_E_INVALIDFLAG;
    STATSTG stat;
    hr = bytes->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        return hr;
    if (stat.size > cfb::MaxStreamSize)
        return STG_E_INSUFFICIENTMEMORY;
    // A snapshot of the bytes: commits rewrite the array while streams still read the old file.
    QByteArray data(int(stat.size), Qt::Uninitialized);
    int have = 0;
    while (have < data.size()) {
        ULONG got = 0;
        hr = bytes->ReadAt(ULONGLONG(have), data.data() + have, ULONG(data.size() - have), &got);
        if (FAILED(hr))
            return hr;
        if (got == 0)
            break;
        have += int(got);
    }
    data.truncate(have);
    auto doc = std::make_shared<Document>();
    doc->mode = mode;
    doc->bytes = bytes;
    std::shared_ptr<const cfb::Image> image;
    hr = cfb::Image::load(cfb::memoryBacking(data), &image);
    if (FAILED(hr))
        return hr;
    return openDocument(doc, image, storage);
}

HRESULT StgIsStorageFile(const QString& path)
{
    QByteArray real;
    HRESULT hr = cfb::resolvePath(path, true, &real);
    if (FAILED(hr))
        return hr;
    const int fd = ::open(real.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return cfb::hresultFromErrno(errno, STG_E_ACCESSDENIED);
    unsigned char head[sizeof cfb::Signature] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (got < 0)
        return STG_E_READFAULT;
    return got == ssize_t(sizeof head) && std::memcmp(head, cfb::Signature, sizeof head) == 0 ? S_OK : S_FALSE;
}

HRESULT StgSetNewFileMode(const QString& path)
{
    QByteArray real;
    const HRESULT hr = cfb::resolvePath(path, true, &real);
    if (FAILED(hr))
        return hr;
    if (::chmod(real.constData(), kNewFileMode & ~cfb::currentUmask()) != 0)
        return cfb::hresultFromErrno(errno, STG_E_ACCESSDENIED);
    return S_OK;
}
