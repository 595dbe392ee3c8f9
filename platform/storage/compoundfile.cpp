// Storages and streams over compound files: the root's transaction, and the elements'
// open and share rules.

#include "platform/storage/compounddocument.h"
#include "platform/storage/compoundfileio.h"
#include "platform/storage/compoundformat.h"
#include "platform/storage/fileaccess.h"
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

using cfb::Document;
using cfb::Node;
using cfb::wantsWrite;
using NodePtr = std::shared_ptr<Node>;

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

// What a stream and a storage object share: the document, the node they stand for (none
// for a root storage, which follows the document's current tree) and their open mode.
class ElementObject {
protected:
    ElementObject(std::shared_ptr<Document> doc, NodePtr node, DWORD mode)
        : m_doc(std::move(doc)), m_node(std::move(node)), m_mode(mode)
    {
        if (m_node)
            ++m_node->openCount;
    }
    ~ElementObject()
    {
        if (m_node)
            --m_node->openCount;
    }

    HRESULT alive() const { return m_doc->closed || (m_node && m_node->reverted) ? STG_E_REVERTED : S_OK; }
    bool canWrite() const { return m_doc->writable && wantsWrite(m_mode); }

    // The part of Stat every element answers alike: the name (unless left out), type and mode.
    HRESULT statElement(STATSTG* stat, DWORD flags, DWORD type) const
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        const HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        *stat = STATSTG();
        if (!(flags & STATFLAG_NONAME))
            stat->name = m_node ? m_node->name : QFile::decodeName(m_doc->path);
        stat->type = type;
        stat->mode = m_mode;
        return S_OK;
    }

    std::shared_ptr<Document> m_doc;
    NodePtr m_node;
    DWORD m_mode;
};

class StreamObject : public IStream, private ElementObject {
public:
    StreamObject(std::shared_ptr<Document> doc, NodePtr node, DWORD mode)
        : ElementObject(std::move(doc), std::move(node), mode)
    {
    }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        HRESULT hr = startTransfer(pv, cb, pcbRead);
        if (FAILED(hr))
            return hr;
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
        HRESULT hr = startTransfer(pv, cb, pcbWritten);
        if (FAILED(hr))
            return hr;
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
        const HRESULT hr = statElement(stat, flags, STGTY_STREAM);
        if (SUCCEEDED(hr))
            stat->size = m_node->data.size();
        return hr;
    }

private:
    // What a read and a write check first; nothing is done yet.
    HRESULT startTransfer(const void* pv, ULONG cb, ULONG* done) const
    {
        if (done)
            *done = 0;
        const HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        return !pv && cb ? STG_E_INVALIDPOINTER : S_OK;
    }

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

    quint64 m_position = 0;
    std::unique_ptr<char[]> m_window;
    quint64 m_windowStart = 0;
    ULONG m_windowLength = 0;
    quint64 m_windowVersion = 0; // none
};

class StorageObject : public IStorage, private ElementObject {
public:
    StorageObject(std::shared_ptr<Document> doc, NodePtr node, DWORD mode)
        : ElementObject(std::move(doc), std::move(node), mode)
    {
    }

    ~StorageObject() override
    {
        if (!m_node)
            m_doc->close();
    }

    HRESULT CreateStream(const QString& name, DWORD mode, StreamPtr* stream) override
    {
        return childObject<StreamObject>(name, mode, true, false, stream);
    }

    HRESULT OpenStream(const QString& name, DWORD mode, StreamPtr* stream) override
    {
        return childObject<StreamObject>(name, mode, false, false, stream);
    }

    HRESULT CreateStorage(const QString& name, DWORD mode, StoragePtr* storage) override
    {
        return childObject<StorageObject>(name, mode, true, true, storage);
    }

    HRESULT OpenStorage(const QString& name, DWORD mode, StoragePtr* storage) override
    {
        return childObject<StorageObject>(name, mode, false, true, storage);
    }

    HRESULT CopyTo(IStorage* target) override
    {
        HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        StorageObject* to = nullptr;
        hr = targetStorage(target, &to);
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
        StorageObject* to = nullptr;
        hr = targetStorage(target, &to);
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
        Children::iterator it;
        const HRESULT hr = childToChange(name, &it);
        if (FAILED(hr))
            return hr;
        // Whatever is still open of it answers STG_E_REVERTED from now on.
        it->second->markReverted();
        node()->children.erase(it);
        touch();
        return S_OK;
    }

    HRESULT RenameElement(const QString& oldName, const QString& newName) override
    {
        const HRESULT hr = writable();
        if (FAILED(hr))
            return hr;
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
        Children::iterator it;
        const HRESULT hr = childToChange(name, &it);
        if (FAILED(hr))
            return hr;
        if (created.isValid())
            it->second->created = toFileTime(created);
        if (modified.isValid())
            it->second->modified = toFileTime(modified);
        m_doc->dirty = true;
        return S_OK;
    }

    HRESULT SetClass(const CLSID& clsid) override
    {
        const HRESULT hr = writable();
        if (FAILED(hr))
            return hr;
        node()->clsid = clsid;
        m_doc->dirty = true;
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD flags) override
    {
        const HRESULT hr = statElement(stat, flags, STGTY_STORAGE);
        if (FAILED(hr))
            return hr;
        const Node& n = *node();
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
    // Makes or opens a child element and the object over it. A stream whose chain in the
    // file is broken is refused when opened.
    template <class Object, class Pointer>
    HRESULT childObject(const QString& name, DWORD mode, bool create, bool storage, Pointer* object)
    {
        if (!object)
            return STG_E_INVALIDPOINTER;
        object->reset();
        NodePtr child;
        HRESULT hr = create ? createElement(name, mode, storage, &child) : openElement(name, mode, storage, &child);
        if (SUCCEEDED(hr) && !create && !storage)
            hr = child->data.check();
        if (SUCCEEDED(hr))
            *object = std::make_shared<Object>(m_doc, child, mode);
        return hr;
    }

    Node* node() const { return m_node ? m_node.get() : m_doc->root.get(); }
    // S_OK when the storage is open and may be changed.
    HRESULT writable() const
    {
        const HRESULT hr = alive();
        if (FAILED(hr))
            return hr;
        return canWrite() ? S_OK : STG_E_ACCESSDENIED;
    }

    void touch()
    {
        node()->modified = cfb::fileTimeNow();
        m_doc->dirty = true;
    }

    using Children = decltype(Node::children);

    // A child element to change: the storage open and writable, the child there.
    HRESULT childToChange(const QString& name, Children::iterator* it) const
    {
        const HRESULT hr = writable();
        if (FAILED(hr))
            return hr;
        *it = node()->children.find(cfb::nameKey(name));
        return *it == node()->children.end() ? STG_E_FILENOTFOUND : S_OK;
    }

    // Where elements are copied or moved to: another storage object, still open.
    static HRESULT targetStorage(IStorage* target, StorageObject** to)
    {
        *to = dynamic_cast<StorageObject*>(target);
        return *to ? (*to)->alive() : STG_E_INVALIDPOINTER;
    }

    // The storage open, and a child's mode fit to create it (or to open it).
    HRESULT aliveForElement(DWORD mode, bool create) const
    {
        const HRESULT hr = alive();
        return FAILED(hr) ? hr : checkElementMode(mode, create);
    }

    HRESULT createElement(const QString& name, DWORD mode, bool storage, NodePtr* element)
    {
        const HRESULT hr = aliveForElement(mode, true);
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
        const HRESULT hr = aliveForElement(mode, false);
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
};

} // namespace

namespace cfb {

bool wantsWrite(DWORD mode)
{
    return (mode & 3) == STGM_WRITE || (mode & 3) == STGM_READWRITE;
}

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

} // namespace cfb
