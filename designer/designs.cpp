#include "designer/designs.h"

#include "designer/designfile.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "foundation/pathsettings.h"
#include "imaging/objects/kinds.h"
#include "platform/folderwatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace ovuImage;

// A library of thousands of designs compares names a dozen times each per index: ASCII is
// folded here, and the rest of two names is left to QString from the first other letter on.
bool DesignNameLess::operator()(const QString& a, const QString& b) const
{
    const int common = std::min(a.size(), b.size());
    const QChar* left = a.constData();
    const QChar* right = b.constData();
    for (int i = 0; i < common; ++i) {
        const char16_t x = left[i].unicode();
        const char16_t y = right[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return QStringView(a).mid(i).compare(QStringView(b).mid(i), Qt::CaseInsensitive) < 0;
        const char16_t foldedX = x >= u'A' && x <= u'Z' ? char16_t(x + 32) : x;
        const char16_t foldedY = y >= u'A' && y <= u'Z' ? char16_t(y + 32) : y;
        if (foldedX != foldedY)
            return foldedX < foldedY;
    }
    return a.size() < b.size();
}

namespace {

// The unit at `i` as QString's case-insensitive comparison folds it: a low surrogate with the
// pair it ends, a high one as it is.
inline char16_t FoldedUnit(const QChar* source, int i)
{
    const char16_t unit = source[i].unicode();
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
    if (QChar::isLowSurrogate(unit) && i > 0 && QChar::isHighSurrogate(source[i - 1].unicode()))
        return QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(source[i - 1], source[i])));
    if (!QChar::isSurrogate(unit))
        return char16_t(QChar::toCaseFolded(uint(unit)));
    return unit;
}

// Whether `name` folds to `folded`, without making its folded copy.
bool FoldsTo(const QString& name, const QString& folded)
{
    const int size = name.size();
    if (size != folded.size())
        return false;
    const QChar* source = name.constData();
    const QChar* target = folded.constData();
    for (int i = 0; i < size; ++i)
        if (FoldedUnit(source, i) != target[i].unicode())
            return false;
    return true;
}

} // namespace

// Folded code unit by code unit as QString's case-insensitive comparison folds them.
DesignSortKey::DesignSortKey(const QString& name) : folded(name)
{
    // Most names are folded already: they share the name's text until a unit changes.
    const QChar* source = name.constData();
    char16_t* units = nullptr;
    const int size = name.size();
    for (int i = 0; i < size; ++i) {
        const char16_t unit = source[i].unicode();
        const char16_t fold = FoldedUnit(source, i);
        if (fold == unit)
            continue;
        if (!units)
            units = reinterpret_cast<char16_t*>(folded.data());
        units[i] = fold;
    }
}

namespace {

std::set<CDesigns*>& Registry()
{
    static std::set<CDesigns*> registry;
    return registry;
}

bool g_watching = false;
EventSource* g_applicationEvents = nullptr;
int g_changeDelay = 1000;

QStringList DefaultFolderLists(int list)
{
    return list == 0 ? SearchPaths(SearchPathList::Designs) : QStringList();
}
CDesigns::FolderLists g_folderLists = DefaultFolderLists;

void FireDesignsChange()
{
    if (g_applicationEvents)
        g_applicationEvents->FireEvent(DesignsChange());
}

// The timer that folds a burst of folder changes into one rescan; it lives on the GUI
// thread and is restarted by every change.
QTimer* ChangeTimer()
{
    static QTimer* timer = [] {
        auto* made = new QTimer(QCoreApplication::instance());
        made->setSingleShot(true);
        QObject::connect(made, &QTimer::timeout, [] {
            // No exception leaves the timer: a failed rescan is reported like a command.
            RunCommand([] { CDesigns::OnFoldersChanged(); });
        });
        return made;
    }();
    return timer;
}

// The file title: after the last '/', ':' or '\', up to the last '.'. A file's name alone
// gives the title its path gives; a name nobody else holds is cut where it stands.
QString FileTitle(QString path)
{
    const int slash = std::max({path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')),
                                path.lastIndexOf(QLatin1Char(':'))});
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        path.truncate(dot);
    if (slash >= 0)
        path.remove(0, slash + 1);
    return path;
}

// A header's text as a string; an empty one, as most of a design's codes are, without the
// allocation QString::fromStdU16String makes even for nothing.
QString HeaderText(const CStringW& text)
{
    return text.empty() ? QStringLiteral("") : QString::fromStdU16String(text);
}

QString FullPath(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return QString();
    // Relative folders are taken from the program's folder.
    const QDir base(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath());
    return QDir::cleanPath(base.absoluteFilePath(folder));
}

// The file's modification time and size, read as they are: the local-time conversion of
// QFileInfo costs more than the header read when a folder of thousands of designs is listed.
struct FileStamp {
    qint64 modified = -1; // nanoseconds since the epoch
    qint64 size = -1;
};

FileStamp StampOf(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return FileStamp();
    return {qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec, qint64(status.st_size)};
}

// One name of a folder, and what the walk makes of it.
struct FolderEntry {
    enum Kind { File, Folder, LinkToFolder };
    QString name;
    Kind kind;
};

// A folder's entries as QDir lists them when asked for files, folders, hidden and system
// entries without "." and "..": every name, whatever its case or kind (a broken link, a
// fifo), in the order the file system gives them. The entry's type from the listing spares
// the stat QFileInfo makes of each file; only a link, or a file system that gives no type,
// is looked at.
std::vector<FolderEntry> ListFolder(const QString& folder)
{
    std::vector<FolderEntry> entries;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()), &::closedir);
    if (!dir)
        return entries;
    const int descriptor = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = entry->d_type;
        struct stat status;
        if (type == DT_UNKNOWN && ::fstatat(descriptor, name, &status, AT_SYMLINK_NOFOLLOW) == 0)
            type = S_ISLNK(status.st_mode) ? DT_LNK : S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
        FolderEntry::Kind kind = FolderEntry::File;
        if (type == DT_DIR)
            kind = FolderEntry::Folder;
        else if (type == DT_LNK && ::fstatat(descriptor, name, &status, 0) == 0 && S_ISDIR(status.st_mode))
            kind = FolderEntry::LinkToFolder;
        entries.push_back({QFile::decodeName(name), kind});
    }
    return entries;
}

using Position = CDesignSet::Position;
constexpr Position NoPosition = CDesignSet::NoPosition;
using NameSlots = std::vector<CDesignSet::NameSlot>;

// The slot that holds the folded name, or the free one where it would go; the table is
// never full.
template <class Table>
auto& NameSlotOf(Table& table, const CDesignSet::Entries& entries, const QString& folded, uint hash)
{
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        auto& slot = table[i];
        if (slot.position == NoPosition || (slot.hash == hash && FoldsTo(entries[slot.position].name, folded)))
            return slot;
    }
}

Position PositionOf(const CDesignSet& set, const QString& folded)
{
    if (set.byName.empty())
        return NoPosition;
    return NameSlotOf(set.byName, set.entries, folded, qHash(folded)).position;
}

// Puts a name known to be new in the first free slot of its run.
void PlaceName(NameSlots& table, uint hash, Position position)
{
    const std::size_t mask = table.size() - 1;
    std::size_t i = hash & mask;
    while (table[i].position != NoPosition)
        i = (i + 1) & mask;
    table[i] = {hash, position};
}

// Room for `count` keys with at most half the slots taken; a table that grows is filled
// again from the hashes it keeps.
void ReserveSlots(NameSlots& table, std::size_t count)
{
    if (count * 2 <= table.size())
        return;
    std::size_t size = 16;
    while (size < count * 2)
        size *= 2;
    NameSlots grown(size);
    for (const CDesignSet::NameSlot& slot : table)
        if (slot.position != NoPosition)
            PlaceName(grown, slot.hash, slot.position);
    table.swap(grown);
}

// Fills the name table again from the entries, after they moved.
void RebuildNames(CDesignSet& set)
{
    std::fill(set.byName.begin(), set.byName.end(), CDesignSet::NameSlot());
    ReserveSlots(set.byName, set.entries.size());
    for (Position position = 0; position < set.entries.size(); ++position)
        PlaceName(set.byName, qHash(DesignSortKey(set.entries[position].name).folded), position);
}

const CDesignSetEntry& Find(const CDesignSet& set, const QString& name)
{
    const Position position = PositionOf(set, DesignSortKey(name).folded);
    if (position == NoPosition)
        THROW_HR(E_INVALIDARG);
    return set.entries[position];
}

CDesignSetEntry& Find(CDesignSet& set, const QString& name)
{
    return const_cast<CDesignSetEntry&>(Find(std::as_const(set), name));
}

// Orders an index's rows by their keys, and finds a key among them.
struct IndexLess {
    using Row = CDesignSet::Index::value_type;
    bool operator()(const Row& a, const Row& b) const { return a.first < b.first; }
    bool operator()(const Row& a, const DesignSortKey& b) const { return a.first < b; }
    bool operator()(const DesignSortKey& a, const Row& b) const { return a < b.first; }
};

} // namespace

struct CDesigns::EntryKeys {
    QString name; // folded
    uint nameHash;
    DesignSortKey folder;
    DesignSortKey title;
};

struct CDesigns::ScanContext {
    QStringList visited;          // full paths, case-sensitive
    std::set<QString> canonical;  // where they lead, so no folder is entered twice
    CDesignListing listing;
    QStringList watched; // the roots to watch
    // The files the walk met, in its order; their headers are read once the walk is done, so
    // the tables that take them are sized once.
    struct File {
        QString path;
        QString name; // in its folder
        QString prefix;
        std::size_t slot;
    };
    std::vector<File> files;
};

CDesigns::CDesigns() = default;

std::unique_ptr<CDesigns> CDesigns::Create()
{
    std::unique_ptr<CDesigns> designs(new CDesigns);
    Registry().insert(designs.get());
    if (g_watching)
        designs->CreateWatcher();
    return designs;
}

CDesigns::~CDesigns()
{
    Registry().erase(this);
    // The watcher's thread lets go of its watches by itself; a closing library does not wait.
    if (m_watcher)
        m_watcher->StopWithoutWaiting();
}

void CDesigns::CreateWatcher()
{
    m_watcher = std::make_unique<CFolderWatcher>(&CDesigns::FolderChangeCallback, 0);
}

void CDesigns::RescanAndAnnounce()
{
    if (Rescan(true))
        FireDesignsChange();
}

void CDesigns::SetDefaultFolders()
{
    m_secondList = true;
    SetPlace(1, QString(), QString(), QString());
    RescanAndAnnounce();
}

void CDesigns::SetFolder(const QString& folder)
{
    if (m_mode == 1 && !m_secondList && m_mainFolder == folder)
        return;
    m_secondList = false;
    SetPlace(1, QString(), QString(), folder);
    RescanAndAnnounce();
}

void CDesigns::SetWorkspace(const QString& code, const QString& folders, const QString& folder)
{
    if (m_mode == 2 && code.compare(m_workspaceCode, Qt::CaseInsensitive) == 0 &&
        folders.compare(m_workspaceFolders, Qt::CaseInsensitive) == 0 && folder == m_mainFolder)
        return;
    SetPlace(2, code, folders, folder);
    RescanAndAnnounce();
}

void CDesigns::Reset()
{
    m_secondList = false;
    SetPlace(0, QString(), QString(), QString());
}

void CDesigns::SetPlace(int mode, const QString& code, const QString& folders, const QString& folder)
{
    m_mode = mode;
    m_workspaceCode = code;
    m_workspaceFolders = folders;
    m_mainFolder = folder;
}

void CDesigns::ScanRoot(const QString& folder, ScanContext& context)
{
    const QString full = FullPath(folder);
    if (full.isEmpty() || context.visited.contains(full))
        return;
    if (GetOptions().MonitorTemplatePaths)
        context.watched.append(full);
    ScanFolder(full, QString(), context);
}

bool CDesigns::Rescan(bool full)
{
    if (!m_watcher)
        return false;
    // The listing points into the headers this rescan rewrites: it is made again whole.
    m_listing = CDesignListing();
    if (full) {
        for (CDesignSet& set : m_sets)
            ClearSet(set);
        m_headers.clear();
        m_headerIndex.clear();
    }
    ++m_scan;
    ScanContext context;
    if (!m_mainFolder.isEmpty())
        ScanRoot(m_mainFolder, context);
    if (m_mode == 2) {
        for (const QString& field : m_workspaceFolders.split(QLatin1Char('\t'), Qt::SkipEmptyParts))
            ScanRoot(field.trimmed(), context);
    } else if (m_mode == 1) {
        for (const QString& folder : g_folderLists(m_secondList ? 1 : 0))
            ScanRoot(folder, context);
    }
    // Sized for every file met, the tables never grow by rehashing thousands of entries.
    m_expected = int(std::min<std::size_t>(context.files.size(), INT_MAX / 2));
    if (m_headers.capacity() < std::size_t(m_expected))
        m_headers.reserve(std::size_t(m_expected));
    m_headersBefore = m_headers.size();
    // Each folder's listing is sized once for the files the walk met in it.
    std::vector<std::size_t> perFolder(context.listing.files.size(), 0);
    for (const ScanContext::File& file : context.files)
        ++perFolder[file.slot];
    for (std::size_t slot = 0; slot < perFolder.size(); ++slot)
        context.listing.files[slot].reserve(perFolder[slot]);
    bool changed = false;
    for (ScanContext::File& file : context.files)
        changed |= ScanFile(file.path, std::move(file.name), file.prefix, file.slot, context);
    m_expected = 0;
    // A file not met again is gone: its designs leave at this rescan, not only at a full one.
    // The headers kept close up, and the listing follows them.
    std::vector<Position> moved(m_headers.size(), NoPosition);
    Position kept = 0;
    for (Position position = 0; position < m_headers.size(); ++position) {
        if (m_headers[position].scan != m_scan)
            continue;
        if (kept != position)
            m_headers[kept] = std::move(m_headers[position]);
        moved[position] = kept++;
    }
    const bool gone = kept != m_headers.size();
    if (gone) {
        m_headers.erase(m_headers.begin() + std::ptrdiff_t(kept), m_headers.end());
        m_headerIndex.clear(); // positions moved
        for (std::vector<quint32>& files : context.listing.files)
            for (quint32& file : files)
                file = moved[file];
    }
    // Every design of the sets has its file's header kept, unless the file has just gone.
    if (gone)
        changed |= Prune();
    SortIndexes();
    m_listing = std::move(context.listing);
    // A watch that goes on over the same folders misses nothing; a restarted one would miss
    // the changes made while it sets up.
    const bool watch = GetOptions().MonitorTemplatePaths && m_mode != 0;
    if (!watch || !m_watcher->IsRunning() || context.watched != m_watchedFolders) {
        m_watcher->StopWithoutWaiting();
        m_watcher->ClearFolders();
        m_watchedFolders.clear();
        if (watch) {
            for (const QString& folder : context.watched)
                m_watcher->AddFolder(folder);
            m_watcher->Start();
            m_watchedFolders = context.watched;
        }
    }
    return changed;
}

void CDesigns::ScanFolder(const QString& folder, const QString& prefix, ScanContext& context)
{
    if (context.visited.contains(folder))
        return;
    // A folder reached again under another name (a bind mount, a link higher up) is a cycle.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || !context.canonical.insert(canonical).second)
        return;
    context.visited.append(folder);
    context.listing.folders.append(folder);
    context.listing.files.emplace_back();
    const std::size_t slot = context.listing.files.size() - 1;
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const FolderEntry& entry : ListFolder(folder)) {
        if (entry.kind == FolderEntry::LinkToFolder)
            continue; // links to folders are never followed
        if (entry.kind == FolderEntry::Folder) {
            const QString sub = prefix.isEmpty() ? entry.name : prefix + QLatin1Char('/') + entry.name;
            ScanFolder(base + entry.name, sub, context);
        } else {
            context.files.push_back({base + entry.name, entry.name, prefix, slot});
        }
    }
}

bool CDesigns::ScanFile(const QString& path, QString fileName, const QString& prefix, std::size_t slot,
                        ScanContext& context)
{
    // The files of the folder being listed go to its own slot.
    auto& listed = context.listing.files[slot];
    // A file met for the first time is stamped by the read of its header.
    FileStamp stamp;
    // A walk meets a path once: when the rescan began with no headers, none is looked up.
    const Position cached = m_headersBefore == 0 ? NoPosition : FindHeader(path);
    if (cached != NoPosition) {
        CachedHeader& kept = m_headers[cached];
        kept.scan = m_scan; // met again: kept
        stamp = StampOf(path);
        if (kept.modified == stamp.modified && kept.size == stamp.size) {
            listed.push_back(cached);
            return false;
        }
    }
    const QString name = FileTitle(std::move(fileName));
    if (name.isEmpty())
        return false;
    CDesignHeader header;
    try {
        StgFileStamp read;
        header = ReadDesignFileHeader(path, &read);
        stamp = {read.modified, read.size};
    } catch (const std::exception& error) {
        // One damaged or foreign compound file must not hide the designs after it.
        qWarning("Not a design: %s (%s)", qUtf8Printable(path), error.what());
        return false;
    }
    if (header.IsEmpty() || (header.flags & CDesignHeader::NotADesign))
        return false;
    const Position position = cached != NoPosition ? cached : Position(m_headers.size());
    if (cached != NoPosition)
        m_headers[cached] = {path, stamp.modified, stamp.size, header, m_scan};
    else
        AddHeader({path, stamp.modified, stamp.size, header, m_scan});
    const QString title =
        header.description.empty() ? name : QString::fromStdU16String(header.description);
    if (!AddDesign(CDesignSource::FromFile(path), prefix, name, header, title))
        return false;
    listed.push_back(position);
    return true;
}

bool CDesigns::AddDesign(CDesignSource source, const QString& prefix, const QString& name,
                         const CDesignHeader& header, const QString& title)
{
    CDesignSetEntry entry;
    entry.name = name;
    entry.title = title;
    entry.source = std::move(source);
    entry.folder = prefix;
    entry.key = HeaderText(header.key);
    entry.priceCode = HeaderText(header.priceCode);
    entry.sizeCode = HeaderText(header.sizeCode);
    entry.itemTags = HeaderText(header.itemTags);
    entry.defaultItem = HeaderText(header.defaultItem);
    // Folded once, whichever sets the design goes to.
    const DesignSortKey nameKey(name);
    const EntryKeys keys{nameKey.folded, qHash(nameKey.folded), DesignSortKey(prefix), DesignSortKey(title)};
    switch (header.type) {
    case DESIGN_PACK_PLATE_SIZED:
        AddToSet(m_sets[1], entry, keys, m_expected);
        AddToSet(m_sets[3], std::move(entry), keys, m_expected);
        return true;
    case DESIGN_GROUP: AddToSet(m_sets[6], std::move(entry), keys, m_expected); return true;
    case DESIGN_SHEET_LAYOUT: AddToSet(m_sets[12], std::move(entry), keys, m_expected); return true;
    default: return false;
    }
}

void CDesigns::AddToSet(CDesignSet& set, CDesignSetEntry entry, const EntryKeys& keys, int expected)
{
    // A rescan that met thousands of files sizes the set once, at its first design.
    if (set.entries.capacity() < std::size_t(expected)) {
        set.entries.reserve(std::size_t(expected));
        set.byFolder.reserve(std::size_t(expected));
        set.byTitle.reserve(std::size_t(expected));
    }
    ReserveSlots(set.byName, std::max(std::size_t(expected), set.entries.size() + 1));
    // One look-up: a name met for the first time gets its slot filled here.
    CDesignSet::NameSlot& slot = NameSlotOf(set.byName, set.entries, keys.name, keys.nameHash);
    if (slot.position == NoPosition) {
        const Position added = Position(set.entries.size());
        slot = {keys.nameHash, added};
        // The designs of a folder come one after another: its name is looked up once.
        const bool newFolder = set.entries.empty() || set.entries.back().folder != entry.folder;
        set.entries.push_back(std::move(entry));
        set.byFolder.emplace_back(keys.folder, added);
        set.byTitle.emplace_back(keys.title, added);
        if (newFolder)
            set.folders.try_emplace(keys.folder, true);
        return;
    }
    const Position position = slot.position;
    CDesignSetEntry& existing = set.entries[position];
    if ((existing.source.kind == CDesignSource::None) != (entry.source.kind == CDesignSource::None))
        return;
    if (existing.title != entry.title) {
        // Last among its new title's designs, once the rescan sorts the index.
        set.byTitle.erase(std::find_if(set.byTitle.begin(), set.byTitle.end(),
                                       [&](const auto& row) { return row.second == position; }));
        set.byTitle.emplace_back(keys.title, position);
    }
    // The new header's facts replace the old ones; the design keeps its name, place and
    // folder, and is read again when next asked for (a new entry holds no design).
    entry.name = std::move(existing.name);
    entry.source = std::move(existing.source);
    entry.folder = std::move(existing.folder);
    existing = std::move(entry);
}

void CDesigns::ClearSet(CDesignSet& set)
{
    set.folders.clear();
    set.byName.clear();
    set.byFolder.clear();
    set.byTitle.clear();
    set.entries.clear();
}

void CDesigns::SortIndexes()
{
    for (CDesignSet& set : m_sets) {
        for (CDesignSet::Index* index : {&set.byFolder, &set.byTitle}) {
            // Stable: designs of one key stay in the order they came.
            if (!std::is_sorted(index->begin(), index->end(), IndexLess()))
                std::stable_sort(index->begin(), index->end(), IndexLess());
        }
    }
}

bool CDesigns::Prune()
{
    bool removed = false;
    for (CDesignSet& set : m_sets) {
        // Where each design kept moves to, closing the gaps of the gone ones.
        std::vector<Position> moved(set.entries.size(), NoPosition);
        Position kept = 0;
        for (Position position = 0; position < set.entries.size(); ++position) {
            const CDesignSource& source = set.entries[position].source;
            QString key;
            if (source.kind == CDesignSource::File)
                key = source.path;
            else if (source.kind == CDesignSource::DatabaseRow)
                key = source.table + QLatin1Char(':') + source.condition + QLatin1Char(':') + source.column;
            else if (source.kind == CDesignSource::Resource)
                key = QStringLiteral("rc/") + source.resourceName;
            if (FindHeader(key) != NoPosition)
                moved[position] = kept++;
        }
        if (kept == set.entries.size())
            continue;
        for (Position position = 0; position < set.entries.size(); ++position)
            if (moved[position] != NoPosition && moved[position] != position)
                set.entries[moved[position]] = std::move(set.entries[position]);
        set.entries.erase(set.entries.begin() + std::ptrdiff_t(kept), set.entries.end());
        // The indexes keep their order, without the gone designs.
        for (CDesignSet::Index* index : {&set.byFolder, &set.byTitle}) {
            auto out = index->begin();
            for (auto row = index->begin(); row != index->end(); ++row) {
                if (moved[row->second] == NoPosition)
                    continue;
                row->second = moved[row->second];
                if (out != row)
                    *out = std::move(*row);
                ++out;
            }
            index->erase(out, index->end());
        }
        RebuildNames(set);
        removed = true;
    }
    return removed;
}

CDesignSet::Position CDesigns::FindHeader(const QString& path)
{
    if (m_headers.empty())
        return NoPosition;
    if (m_headerIndex.empty()) {
        ReserveSlots(m_headerIndex, m_headers.size());
        for (Position position = 0; position < m_headers.size(); ++position)
            PlaceName(m_headerIndex, qHash(m_headers[position].path), position);
    }
    const uint hash = qHash(path);
    const std::size_t mask = m_headerIndex.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const CDesignSet::NameSlot& slot = m_headerIndex[i];
        if (slot.position == NoPosition)
            return NoPosition;
        if (slot.hash == hash && m_headers[slot.position].path == path)
            return slot.position;
    }
}

void CDesigns::AddHeader(CachedHeader header)
{
    const uint hash = m_headerIndex.empty() ? 0 : qHash(header.path);
    m_headers.push_back(std::move(header));
    // A made index is kept whole; one not made waits for its first look-up.
    if (!m_headerIndex.empty()) {
        ReserveSlots(m_headerIndex, m_headers.size());
        PlaceName(m_headerIndex, hash, Position(m_headers.size() - 1));
    }
}

int CDesigns::GetDesignCount(int folderIndex) const
{
    if (folderIndex < 0 || std::size_t(folderIndex) >= m_listing.files.size())
        return 0;
    return int(m_listing.files[std::size_t(folderIndex)].size());
}

QString CDesigns::GetDesignPath(int folderIndex, int position) const
{
    if (position < 0 || position >= GetDesignCount(folderIndex))
        return QString();
    return m_headers[m_listing.files[std::size_t(folderIndex)][std::size_t(position)]].path;
}

CDesignHeader CDesigns::GetDesignHeader(int folderIndex, int position) const
{
    if (position < 0 || position >= GetDesignCount(folderIndex))
        return CDesignHeader();
    return m_headers[m_listing.files[std::size_t(folderIndex)][std::size_t(position)]].header;
}

bool CDesigns::HasDesign(const CDesignSet& set, const QString& name)
{
    return PositionOf(set, DesignSortKey(name).folded) != NoPosition;
}

DesignPtr CDesigns::GetDesign(CDesignSet& set, const QString& name)
{
    CDesignSetEntry& entry = Find(set, name);
    if (!entry.design)
        entry.design = OpenTemplateFile(entry.source);
    return entry.design;
}

QString CDesigns::GetDesignTitle(const CDesignSet& set, const QString& name) { return Find(set, name).title; }
QString CDesigns::GetDesignKey(const CDesignSet& set, const QString& name) { return Find(set, name).key; }
QString CDesigns::GetDesignPriceCode(const CDesignSet& set, const QString& name)
{
    return Find(set, name).priceCode;
}
QString CDesigns::GetDesignSizeCode(const CDesignSet& set, const QString& name) { return Find(set, name).sizeCode; }

CCutMarks* CDesigns::GetCutMarks(CDesignSet& set, const QString& name) { return GetDesign(set, name)->GetCutMarks(); }

QStringList CDesigns::GetDesignStrings(CDesignSet& set, const QString& name)
{
    return GetDesign(set, name)->GetParts();
}

namespace {

DesignObjectPtr CopyForCaller(const DesignObjectPtr& composite)
{
    if (!composite)
        THROW_HR(E_FAIL);
    ImageObjectPtr object;
    if (FAILED(QueryInterface(composite, &object)))
        ThrowComError(E_POINTER);
    ImageObjectPtr copy;
    const HRESULT hr = object->Clone(&copy);
    if (FAILED(hr))
        ThrowComError(hr);
    DesignObjectPtr result;
    QueryInterface(copy, &result);
    return result;
}

} // namespace

DesignObjectPtr CDesigns::GetDesignImage(CDesignSet& set, const QString& name, bool temporary)
{
    return CopyForCaller(GetDesign(set, name)->GetObject(temporary));
}

DesignObjectPtr CDesigns::GetVersionImage(CDesignSet& set, const QString& name, bool landscape, bool temporary)
{
    const DesignPtr design = GetDesign(set, name);
    if (design->IsOrientationSplit())
        return CopyForCaller(landscape ? design->GetHorizontalObject(temporary) : design->GetVerticalObject(temporary));
    return CopyForCaller(design->GetDefaultObject(temporary));
}

DesignKeyNameMap CDesigns::GetKeyMap(const CDesignSet& set, const QString& path)
{
    DesignKeyNameMap map;
    std::set<QString, DesignNameLess> metNames;
    std::set<QString, DesignNameLess> shallowerKeys;
    QStringList waiting;
    const QStringList components = path.split(QLatin1Char('/'));
    QString level;
    for (int depth = 0;; ++depth) {
        std::set<QString, DesignNameLess> keysHere;
        const auto range =
            std::equal_range(set.byFolder.begin(), set.byFolder.end(), DesignSortKey(level), IndexLess());
        for (auto node = range.first; node != range.second; ++node) {
            const QString& name = set.entries[node->second].name;
            if (!metNames.insert(name).second)
                continue;
            const QString key = Find(set, name).key;
            if (key.isEmpty()) {
                waiting.append(name);
            } else if (!shallowerKeys.count(key)) {
                map.emplace(key, name);
                keysHere.insert(key);
            }
        }
        shallowerKeys.insert(keysHere.begin(), keysHere.end());
        if (depth >= components.size() || components[depth].isEmpty())
            break;
        level = depth == 0 ? components[0] : level + QLatin1Char('/') + components[depth];
    }
    for (const QString& name : waiting)
        if (map.find(name) == map.end())
            map.emplace(name, name);
    return map;
}

QString CDesigns::Iterator::GetName() const
{
    if (!valid)
        THROW_HR(E_HANDLE);
    switch (order) {
    case 0: return entry->name;
    case 1:
    case 2: return set->entries[node->second].name;
    default: THROW_HR(E_UNEXPECTED);
    }
}

CDesigns::Iterator CDesigns::Begin(const CDesignSet& set, int order)
{
    Iterator iterator;
    iterator.set = &set;
    iterator.order = order;
    if (order == 0) {
        iterator.entry = set.entries.begin();
        iterator.valid = iterator.entry != set.entries.end();
    } else if (order == 1) {
        iterator.node = set.byTitle.begin();
        iterator.valid = iterator.node != set.byTitle.end();
    } else {
        THROW_HR(E_INVALIDARG);
    }
    return iterator;
}

CDesigns::Iterator CDesigns::Next(const CDesignSet& set, Iterator iterator)
{
    switch (iterator.order) {
    case 0:
        ++iterator.entry;
        iterator.valid = iterator.entry != set.entries.end();
        break;
    case 1:
        ++iterator.node;
        iterator.valid = iterator.node != set.byTitle.end();
        break;
    case 2:
        ++iterator.node;
        iterator.valid = iterator.node != set.byFolder.end() &&
                         iterator.node != std::upper_bound(set.byFolder.begin(), set.byFolder.end(),
                                                           DesignSortKey(iterator.folder), IndexLess());
        break;
    default: THROW_HR(E_INVALIDARG);
    }
    return iterator;
}

void CDesigns::StartWatching()
{
    for (CDesigns* designs : Registry())
        designs->CreateWatcher();
    g_watching = true;
}

void CDesigns::StopWatching()
{
    for (CDesigns* designs : Registry()) {
        if (designs->m_watcher)
            designs->m_watcher->Stop();
        designs->m_watcher.reset();
        ClearSet(designs->m_sets[0]);
        ClearSet(designs->m_sets[3]);
        ClearSet(designs->m_sets[12]);
    }
    g_watching = false;
}

void CDesigns::RescanFolderLibraries()
{
    for (CDesigns* designs : Registry())
        if (designs->m_mode == 1 && designs->Rescan(true))
            FireDesignsChange();
}

void CDesigns::OnFoldersChanged()
{
    bool changed = false;
    for (CDesigns* designs : Registry())
        changed |= designs->Rescan(false);
    if (changed)
        FireDesignsChange();
}

void CDesigns::FolderChangeCallback(int)
{
    // Called on the watcher's thread: the timer is restarted on the GUI thread.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, [] { ChangeTimer()->start(g_changeDelay); }, Qt::QueuedConnection);
}

void CDesigns::SetApplicationEventSource(EventSource* source) { g_applicationEvents = source; }
void CDesigns::SetFolderLists(FolderLists lists) { g_folderLists = lists ? lists : DefaultFolderLists; }
void CDesigns::SetChangeDelay(int milliseconds) { g_changeDelay = milliseconds; }
