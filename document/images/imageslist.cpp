#include "document/images/imageslist.h"

#include "document/people/createdstamp.h"
#include "foundation/myexception.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory_resource>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using RecordPtr = std::shared_ptr<CImageRecord>;
// The indexes point at the records the positions own: closing a large job then frees each
// record once, instead of touching its count again from every index in hash order.
using RecordRef = CImageRecord*;

// Compares in place: the name indexes take a comparison per level of every insert, and a
// copy of both texts for each made opening a large job slow.
struct NoCaseLess {
    bool operator()(const CStringW& a, const CStringW& b) const
    {
        return QStringView(a.data(), qsizetype(a.size())).compare(QStringView(b.data(), qsizetype(b.size())),
                                                                  Qt::CaseInsensitive) < 0;
    }
};

using NameIndex = std::multimap<CStringW, CObjectID, NoCaseLess>;

bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/' || c == u':';
}

// A linked image is named by the file name of its path; any other by the whole text.
CStringW FileNameKey(const CImageRecord& record)
{
    if (!(record.Flags & ImageFlagLinked))
        return record.File;
    const auto separator = std::find_if(record.File.rbegin(), record.File.rend(), IsSeparator);
    return CStringW(separator.base(), record.File.end());
}

// The file name without its extension; a leading dot is part of the name.
CStringW TitleKey(const CImageRecord& record)
{
    if (!(record.Flags & ImageFlagLinked))
        return record.File;
    const CStringW name = FileNameKey(record);
    const std::size_t dot = name.rfind(u'.');
    return dot == CStringW::npos || dot == 0 ? name : name.substr(0, dot);
}

void EraseName(NameIndex& index, const CStringW& key, const CObjectID& id)
{
    const auto range = index.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == id) {
            index.erase(it);
            return;
        }
    }
}

// Ids are hashed as the id order makes them equivalent: numeric ids by value ("7" and "07"
// are one id), all others by text. The key points at the record's own id (or the id looked
// up), which an indexed record never changes: no copy of the text per record.
struct IdRef {
    const CObjectID* id;
};

struct IdHash {
    std::size_t operator()(IdRef key) const
    {
        const CObjectID& id = *key.id;
        return id.IsNumeric() ? std::hash<DWORD>()(id.NumericValue()) : std::hash<CObjectID>()(id);
    }
};

struct IdEquivalent {
    bool operator()(IdRef a, IdRef b) const { return !(*a.id < *b.id) && !(*b.id < *a.id); }
};

// The records by id, in one array of slots probed in order from the slot of the id's hash:
// an insert or look-up reads one place of the array (and the record it finds), where a
// table of linked nodes reads a bucket and a node or two scattered over the heap, each a
// cache miss once a large list no longer fits in the cache. The slot keeps the hash, so a
// probe passing other ids reads no record. At most half the slots are used.
class IdIndex {
public:
    struct Entry {
        RecordRef record = nullptr; // null: a free slot
        int typeKey = 0;
    };

    std::size_t size() const { return m_count; }

    void reserve(std::size_t count)
    {
        if (count * 2 > m_slots.size())
            Rehash(count * 2);
    }

    const Entry* find(const CObjectID& id) const
    {
        if (m_count == 0)
            return nullptr;
        const std::size_t hash = IdHash()(IdRef{&id});
        for (std::size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            const Slot& slot = m_slots[i];
            if (!slot.entry.record)
                return nullptr;
            if (slot.hash == hash && IdEquivalent()(IdRef{&slot.entry.record->Id}, IdRef{&id}))
                return &slot.entry;
        }
    }

    // Keyed by the record's own id; an id already indexed keeps its record.
    void emplace(int typeKey, RecordRef record)
    {
        reserve(m_count + 1);
        const std::size_t hash = IdHash()(IdRef{&record->Id});
        for (std::size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            Slot& slot = m_slots[i];
            if (!slot.entry.record) {
                slot = Slot{Entry{record, typeKey}, hash};
                ++m_count;
                return;
            }
            if (slot.hash == hash && IdEquivalent()(IdRef{&slot.entry.record->Id}, IdRef{&record->Id}))
                return;
        }
    }

    // Removes the entry found; the entries after it move back so that no probe stops short.
    void erase(const Entry* entry)
    {
        std::size_t hole = std::size_t(reinterpret_cast<const Slot*>(entry) - m_slots.data());
        for (std::size_t i = (hole + 1) & Mask(); m_slots[i].entry.record; i = (i + 1) & Mask()) {
            const std::size_t home = m_slots[i].hash & Mask();
            // Moves back when its home is not in the cyclic range (hole, i].
            const bool between = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
            if (!between) {
                m_slots[hole] = m_slots[i];
                hole = i;
            }
        }
        m_slots[hole] = Slot();
        --m_count;
    }

private:
    // The entry first: a found entry's address is its slot's.
    struct Slot {
        Entry entry;
        std::size_t hash = 0;
    };

    std::size_t Mask() const { return m_slots.size() - 1; }

    void Rehash(std::size_t atLeast)
    {
        std::size_t size = 16;
        while (size < atLeast)
            size *= 2;
        std::vector<Slot> old(size);
        old.swap(m_slots);
        for (const Slot& slot : old) {
            if (!slot.entry.record)
                continue;
            std::size_t i = slot.hash & Mask();
            while (m_slots[i].entry.record)
                i = (i + 1) & Mask();
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

// Keys likewise refer to the record's own key. Not noexcept on purpose: the table then keeps
// each node's hash instead of hashing its text again at every step of a bucket walk.
struct KeyRef {
    const CStringW* key;
};

struct KeyHash {
    std::size_t operator()(KeyRef ref) const { return std::hash<CStringW>()(*ref.key); }
};

struct KeyEqual {
    bool operator()(KeyRef a, KeyRef b) const { return *a.key == *b.key; }
};

struct NumberHash {
    std::size_t operator()(const std::pair<int, LONG>& key) const noexcept
    {
        return std::hash<std::uint64_t>()((std::uint64_t(std::uint32_t(key.first)) << 32) |
                                          std::uint32_t(key.second));
    }
};

// Blocks of one size, the records' (each with its count), cut from chunks of a few hundred in
// the order asked for; a freed block is given again before a new one is cut. A general pool
// rounds a record up to its next size class, a third more memory for a large list. Any other
// size goes to the heap.
class RecordArena : public std::pmr::memory_resource {
public:
    RecordArena() = default;
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;
    ~RecordArena() override
    {
        for (void* chunk : m_chunks)
            ::operator delete(chunk);
    }

private:
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr std::size_t kBlocksPerChunk = 256;

    struct FreeBlock {
        FreeBlock* next;
    };

    bool IsBlock(std::size_t bytes, std::size_t alignment) const
    {
        return bytes == m_requested && alignment <= kAlign;
    }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        if (m_requested == 0 && bytes >= sizeof(FreeBlock) && alignment <= kAlign) {
            m_requested = bytes;
            m_block = (bytes + kAlign - 1) / kAlign * kAlign;
        }
        if (!IsBlock(bytes, alignment))
            return std::pmr::new_delete_resource()->allocate(bytes, alignment);
        if (m_free) {
            FreeBlock* block = m_free;
            m_free = block->next;
            return block;
        }
        if (m_left == 0) {
            m_chunks.reserve(m_chunks.size() + 1);
            m_next = static_cast<char*>(::operator new(m_block * kBlocksPerChunk));
            m_chunks.push_back(m_next);
            m_left = kBlocksPerChunk;
        }
        void* block = m_next;
        m_next += m_block;
        --m_left;
        return block;
    }

    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override
    {
        if (!IsBlock(bytes, alignment)) {
            std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
            return;
        }
        m_free = new (p) FreeBlock{m_free};
    }

    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::size_t m_requested = 0;
    std::size_t m_block = 0;
    std::vector<void*> m_chunks;
    char* m_next = nullptr;
    std::size_t m_left = 0;
    FreeBlock* m_free = nullptr;
};

CImageRecord& NotFound(int line)
{
    throw CMyException(E_INVALIDARG, "E_INVALIDARG", "imageslist", line);
}

} // namespace

const CStringA& GetObjectGid(CImageRecord& record)
{
    record.Gid = DeriveObjectGid(record.Gid, record.Id);
    return record.Gid;
}

// The records are shared between copies of the data; each index of a copy is its own. Every
// record an index points at is held by the positions of the same data.
struct CImagesList::DATA {
    DATA() = default;
    DATA(const DATA& other) : records(other.records)
    {
        byPosition = other.byPosition;
        byNumber = other.byNumber;
        byId = other.byId;
        byFileName = other.byFileName;
        byTitle = other.byTitle;
        unindexed = other.unindexed;
        byKey = other.byKey;
        byGid = other.byGid;
    }
    DATA& operator=(const DATA&) = delete;

    // The records themselves, shared by every copy of the data that holds them: a large list
    // lies in a few blocks, walked in order and freed at once on closing, instead of a heap
    // block per record among the blocks of its texts. First, so it goes last.
    std::shared_ptr<RecordArena> records = std::make_shared<RecordArena>();
    std::pmr::unsynchronized_pool_resource pool;
    std::map<int, std::vector<RecordPtr>> byPosition;
    // Numbers and ids are only looked up, never walked in order: hashed, since a tree of
    // tens of thousands of nodes costs each lookup a cache miss per level, and closing the job
    // a walk of them all.
    std::pmr::unordered_map<std::pair<int, LONG>, RecordRef, NumberHash> byNumber{&pool};
    IdIndex byId;
    std::map<int, NameIndex> byFileName;
    std::map<int, NameIndex> byTitle;
    // Records added but not yet in the name, key and global id indexes, with their type keys,
    // in the order added: those indexes are built at the first need, since opening and
    // listing a job looks no image up by them, and a global id derived costs a digest.
    std::vector<std::pair<int, RecordRef>> unindexed;
    // Keys and global ids are only looked up, never listed: hashed, since a sorted map of
    // them costs a dozen text comparisons per image.
    std::pmr::unordered_map<KeyRef, RecordRef, KeyHash, KeyEqual> byKey{&pool};
    std::pmr::unordered_map<std::pmr::string, RecordRef> byGid{&pool};
};

namespace {

std::pmr::polymorphic_allocator<CImageRecord> RecordAllocator(CImagesList::DATA& data)
{
    return std::pmr::polymorphic_allocator<CImageRecord>(data.records.get());
}

// In the order added, so that of two records with one name, key or global id the first
// added is found, as when each was indexed on adding.
void IndexPending(CImagesList::DATA& data)
{
    if (data.unindexed.empty())
        return;
    data.byKey.reserve(data.byKey.size() + data.unindexed.size());
    data.byGid.reserve(data.byGid.size() + data.unindexed.size());
    for (const auto& [typeKey, record] : data.unindexed) {
        data.byFileName[typeKey].emplace(FileNameKey(*record), record->Id);
        data.byTitle[typeKey].emplace(TitleKey(*record), record->Id);
        if (!record->Key.empty())
            data.byKey.emplace(KeyRef{&record->Key}, record);
        const CStringA gid = DeriveObjectGid(record->Gid, record->Id);
        if (!gid.empty())
            data.byGid.emplace(gid, record);
    }
    data.unindexed.clear();
    data.unindexed.shrink_to_fit();
}

} // namespace

CImagesList::CImagesList() = default;
CImagesList::CImagesList(const CImagesList& other) : m_data(other.m_data) {}
CImagesList& CImagesList::operator=(const CImagesList& other)
{
    m_data = other.m_data;
    m_changed = false;
    return *this;
}
CImagesList::~CImagesList() = default;

const CImagesList::DATA& CImagesList::Indexed() const
{
    Read();
    // Every copy sharing the data holds the same records, so the indexes built serve them all.
    IndexPending(*m_data);
    return *m_data;
}

const CImagesList::DATA& CImagesList::Read() const
{
    if (!m_data)
        m_data = std::make_shared<DATA>();
    return *m_data;
}

CImagesList::DATA& CImagesList::Write()
{
    if (!m_data)
        m_data = std::make_shared<DATA>();
    else if (m_data.use_count() > 1)
        m_data = std::make_shared<DATA>(*m_data);
    return *m_data;
}

int CImagesList::GetCountOfType(int typeKey) const
{
    const DATA& data = Read();
    const auto it = data.byPosition.find(typeKey);
    return it == data.byPosition.end() ? 0 : int(it->second.size());
}

CImageRecord& CImagesList::GetImageOfType(int position, int typeKey) const
{
    const DATA& data = Read();
    const auto it = data.byPosition.find(typeKey);
    if (it == data.byPosition.end() || position < 0 || std::size_t(position) >= it->second.size())
        throw std::out_of_range("image position out of range");
    return *it->second[std::size_t(position)];
}

bool CImagesList::HasNumber(LONG number, int typeKey) const
{
    return Read().byNumber.count({typeKey, number}) != 0;
}

bool CImagesList::HasId(const CObjectID& id) const
{
    return Read().byId.find(id) != nullptr;
}

bool CImagesList::HasGid(const CStringA& gid) const
{
    return Indexed().byGid.count(std::pmr::string(gid)) != 0;
}

bool CImagesList::HasKey(const CStringW& key) const
{
    return Indexed().byKey.count(KeyRef{&key}) != 0;
}

CImageRecord& CImagesList::FindByNumber(LONG number, int typeKey) const
{
    const DATA& data = Read();
    const auto it = data.byNumber.find({typeKey, number});
    return it == data.byNumber.end() ? NotFound(68) : *it->second;
}

CImageRecord& CImagesList::FindById(const CObjectID& id) const
{
    const DATA& data = Read();
    const IdIndex::Entry* entry = data.byId.find(id);
    return entry ? *entry->record : NotFound(83);
}

CImageRecord* CImagesList::FindIfById(const CObjectID& id) const
{
    const DATA& data = Read();
    const IdIndex::Entry* entry = data.byId.find(id);
    return entry ? entry->record : nullptr;
}

CImageRecord& CImagesList::FindByKey(const CStringW& key) const
{
    const DATA& data = Indexed();
    const auto it = data.byKey.find(KeyRef{&key});
    return it == data.byKey.end() ? NotFound(98) : *it->second;
}

CImageRecord& CImagesList::FindByGid(const CStringA& gid) const
{
    const DATA& data = Indexed();
    const auto it = data.byGid.find(std::pmr::string(gid));
    return it == data.byGid.end() ? NotFound(113) : *it->second;
}

QList<CObjectID> CImagesList::FindByFileName(const CStringW& name, int typeKey) const
{
    const DATA& data = Indexed();
    QList<CObjectID> ids;
    for (const auto* indexes : {&data.byFileName, &data.byTitle}) {
        const auto index = indexes->find(typeKey);
        if (index == indexes->end())
            continue;
        const auto range = index->second.equal_range(name);
        for (auto it = range.first; it != range.second; ++it)
            ids.append(it->second);
        if (!ids.isEmpty())
            break;
    }
    return ids;
}

void CImagesList::Add(const CImageRecord& record, int typeKey)
{
    RecordPtr copy;
    try {
        copy = std::allocate_shared<CImageRecord>(RecordAllocator(Write()), record);
    } catch (const std::bad_alloc&) {
        throw CMyException(E_OUTOFMEMORY, "E_OUTOFMEMORY", "imageslist", 267);
    }
    AddRecord(std::move(copy), typeKey);
}

void CImagesList::Add(CImageRecord&& record, int typeKey)
{
    RecordPtr moved;
    try {
        moved = std::allocate_shared<CImageRecord>(RecordAllocator(Write()), std::move(record));
    } catch (const std::bad_alloc&) {
        throw CMyException(E_OUTOFMEMORY, "E_OUTOFMEMORY", "imageslist", 267);
    }
    AddRecord(std::move(moved), typeKey);
}

void CImagesList::Reserve(int count, int typeKey)
{
    if (count <= 0)
        return;
    DATA& data = Write();
    std::vector<RecordPtr>& records = data.byPosition[typeKey];
    const std::size_t more = std::size_t(count);
    records.reserve(records.size() + more);
    data.byNumber.reserve(data.byNumber.size() + more);
    data.byId.reserve(data.byId.size() + more);
    data.unindexed.reserve(data.unindexed.size() + more);
}

void CImagesList::AddRecord(RecordPtr copy, int typeKey)
{
    DATA& data = Write();
    std::vector<RecordPtr>& records = data.byPosition[typeKey];
    // A list read from a file comes in number order: each record goes at the end without a
    // search, so that reading stays linear in the images.
    const auto before = records.empty() || records.back()->Number < copy->Number
                            ? records.end()
                            : std::find_if(records.begin(), records.end(),
                                           [&](const RecordPtr& other) { return other->Number >= copy->Number; });
    records.insert(before, copy);
    const RecordRef ref = copy.get();
    data.byNumber.emplace(std::make_pair(typeKey, ref->Number), ref);
    data.byId.emplace(typeKey, ref);
    data.unindexed.emplace_back(typeKey, ref);
    m_changed = true;
}

void CImagesList::RemoveAt(int position, int typeKey)
{
    const RecordPtr record = [&] {
        const DATA& data = Read();
        const auto it = data.byPosition.find(typeKey);
        if (it == data.byPosition.end() || position < 0 || std::size_t(position) >= it->second.size())
            throw std::out_of_range("image position out of range");
        return it->second[std::size_t(position)];
    }();
    DATA& data = Write();
    // Only the entries that index this very record go: a later record of the same number or
    // id was never indexed in its place.
    const auto number = data.byNumber.find({typeKey, record->Number});
    if (number != data.byNumber.end() && number->second == record.get())
        data.byNumber.erase(number);
    const IdIndex::Entry* id = data.byId.find(record->Id);
    if (id && id->record == record.get())
        data.byId.erase(id);
    IndexPending(data);
    EraseName(data.byFileName[typeKey], FileNameKey(*record), record->Id);
    EraseName(data.byTitle[typeKey], TitleKey(*record), record->Id);
    if (!record->Key.empty()) {
        const auto key = data.byKey.find(KeyRef{&record->Key});
        if (key != data.byKey.end() && key->second == record.get())
            data.byKey.erase(key);
    }
    const CStringA gid = DeriveObjectGid(record->Gid, record->Id);
    if (!gid.empty()) {
        const auto entry = data.byGid.find(std::pmr::string(gid));
        if (entry != data.byGid.end() && entry->second == record.get())
            data.byGid.erase(entry);
    }
    std::vector<RecordPtr>& records = data.byPosition[typeKey];
    records.erase(records.begin() + position);
    m_changed = true;
}

void CImagesList::Remove(const CImageRecord& record, int typeKey)
{
    const DATA& data = Read();
    const auto it = data.byPosition.find(typeKey);
    if (it == data.byPosition.end())
        throw std::out_of_range("image position out of range");
    const auto found = std::find_if(it->second.begin(), it->second.end(),
                                    [&](const RecordPtr& other) { return other->Number >= record.Number; });
    RemoveAt(int(found - it->second.begin()), typeKey);
}

void CImagesList::RemoveById(const CObjectID& id)
{
    const DATA& data = Read();
    const IdIndex::Entry* entry = data.byId.find(id);
    if (!entry)
        NotFound(405);
    Remove(*entry->record, entry->typeKey);
}

void CImagesList::ReplaceAt(int position, const CImageRecord& record, int typeKey)
{
    // The record may be the one at the position itself.
    const CImageRecord copy = record;
    RemoveAt(position, typeKey);
    Add(copy, typeKey);
}

void CImagesList::Clear()
{
    m_data.reset();
    m_changed = true;
}
