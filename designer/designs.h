#pragma once

// The library of designs: a job's catalogue of the design files in its template folders.
// It walks the folders (never through links to folders, never twice into one folder),
// reads each file's header once per change of the file, and sorts the designs by kind into
// thirteen sets, in which callers look designs up by name (the file name without folder
// and extension, letter case aside). A design is loaded when first asked for and kept.
//
// While watching is on (StartWatching at start-up) every library watches its folders; a
// change anywhere below them restarts a one-second timer, whose expiry rescans every
// library and fires one DesignsChange through the application's event source. A rescan
// drops the designs whose files it no longer finds.
// GUI thread only, except the watcher's callback.

#include "designer/design.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <vector>

class CFolderWatcher;
class QFileInfo;

// Fired through the application's event source when a rescan changed some library.
DECLARE_EVENT(DesignsChange);

// QString's case-insensitive order.
struct DesignNameLess {
    bool operator()(const QString& a, const QString& b) const;
};

// A name in the indexes' order (that of DesignNameLess), folded once per name so that an
// index compares plain code units instead of folding both names at every step.
struct DesignSortKey {
    DesignSortKey(const QString& name); // implicit, so an index is searched by a name
    bool operator<(const DesignSortKey& other) const { return folded < other.folded; }
    QString folded;
};

using DesignPtr = std::shared_ptr<CDesignTemplate>;
// Design key (or, for a design without one, its name) to design name.
using DesignKeyNameMap = std::multimap<QString, QString, DesignNameLess>;

struct CDesignSetEntry {
    DesignPtr design; // loaded on first request
    QString name;
    QString title;
    CDesignSource source;
    QString folder; // '/'-separated below the scanned root; empty directly in it
    QString key, priceCode, sizeCode, itemTags, defaultItem;
    int value = 0;
};

struct CDesignSet {
    // Designs in the order they came, side by side: a set of thousands makes and frees no
    // node per design. A rescan that drops designs closes the gaps and renumbers the tables.
    using Entries = std::vector<CDesignSetEntry>;
    using Position = quint32; // in `entries`
    static constexpr Position NoPosition = 0xFFFFFFFFu;
    // Designs by a key, in the key's order; designs of one key in the order they came. A
    // rescan appends and sorts once at its end, instead of keeping a tree node per design.
    using Index = std::vector<std::pair<DesignSortKey, Position>>;
    // Names by their folded key (DesignSortKey::folded), open addressing in one array: the
    // hash of the folded name and the design's position; a free slot holds NoPosition.
    struct NameSlot {
        uint hash = 0;
        Position position = NoPosition;
    };
    Entries entries;
    std::vector<NameSlot> byName; // a power of two in size, at most half full
    Index byFolder;
    Index byTitle;
    std::map<DesignSortKey, bool> folders;
};

struct CDesignListing {
    QStringList folders; // full paths, in visiting order
    // Per folder index, where the library keeps each file's path and header.
    std::vector<std::vector<quint32>> files;
};

class CDesigns {
public:
    // Sets the scan fills: 1 and 3 kind 2, 6 kind 4, 12 kind 10.
    enum : int { SetCount = 13 };

    // A new library, entered in the registry; it watches at once when watching is on.
    static std::unique_ptr<CDesigns> Create();
    ~CDesigns();
    CDesigns(const CDesigns&) = delete;
    CDesigns& operator=(const CDesigns&) = delete;

    // Where the designs come from.
    void SetDefaultFolders();                     // designs-folder list 1 (the SQL job's)
    void SetFolder(const QString& folder);        // a job's templates folder and list 0
    void SetWorkspace(const QString& code, const QString& folders, const QString& folder);
    void Reset();
    int GetMode() const { return m_mode; }
    bool Rescan(bool full);

    // The listing of the last rescan.
    QStringList GetFolders() const { return m_listing.folders; }
    int GetDesignCount(int folderIndex) const;
    QString GetDesignPath(int folderIndex, int position) const;
    CDesignHeader GetDesignHeader(int folderIndex, int position) const;

    // The sets.
    CDesignSet& GetSet(int index) { return m_sets[std::size_t(index)]; }
    CDesignSet& GetPlateSet(bool sized) { return m_sets[sized ? 3 : 2]; }

    // Look-ups in a set; a name not in it raises E_INVALIDARG.
    static bool HasDesign(const CDesignSet& set, const QString& name);
    static DesignPtr GetDesign(CDesignSet& set, const QString& name);
    static QString GetDesignTitle(const CDesignSet& set, const QString& name);
    static QString GetDesignKey(const CDesignSet& set, const QString& name);
    static QString GetDesignPriceCode(const CDesignSet& set, const QString& name);
    static QString GetDesignSizeCode(const CDesignSet& set, const QString& name);
    static CCutMarks* GetCutMarks(CDesignSet& set, const QString& name);
    static QStringList GetDesignStrings(CDesignSet& set, const QString& name);
    // A new copy of the design's layout each call, for the caller to fill.
    static DesignObjectPtr GetDesignImage(CDesignSet& set, const QString& name, bool temporary);
    static DesignObjectPtr GetVersionImage(CDesignSet& set, const QString& name, bool landscape, bool temporary);
    // The designs filed in the root folder and in each folder along `path`: a design with a
    // key under its key (a key already met in a shallower folder keeps its designs), one
    // without under its name unless that name is some design's key.
    static DesignKeyNameMap GetKeyMap(const CDesignSet& set, const QString& path);

    struct Iterator {
        bool valid = false;
        int order = 0; // 0 insertion, 1 by title, 2 within one folder
        const CDesignSet* set = nullptr;
        CDesignSet::Entries::const_iterator entry;
        CDesignSet::Index::const_iterator node;
        QString folder;
        QString GetName() const;
    };
    static Iterator Begin(const CDesignSet& set, int order);
    static Iterator Next(const CDesignSet& set, Iterator iterator);

    // Process-wide.
    static void StartWatching();
    static void StopWatching();
    static void RescanFolderLibraries();
    static void OnFoldersChanged();
    static void FolderChangeCallback(int);
    static void SetApplicationEventSource(EventSource* source);
    // The two designs-folder lists (0 the options', 1 the open SQL job's); by default the
    // designs search paths and nothing.
    using FolderLists = QStringList (*)(int list);
    static void SetFolderLists(FolderLists lists);
    // The delay between the last folder change and the rescan.
    static void SetChangeDelay(int milliseconds);

private:
    CDesigns();
    struct ScanContext;
    void CreateWatcher();
    void ScanRoot(const QString& folder, ScanContext& context);
    void ScanFolder(const QString& folder, const QString& prefix, ScanContext& context);
    bool ScanFile(const QString& path, QString fileName, const QString& prefix, std::size_t slot,
                  ScanContext& context);
    bool AddDesign(CDesignSource source, const QString& prefix, const QString& name,
                   const CDesignHeader& header, const QString& title);
    // A design's keys, folded once for every set it goes to.
    struct EntryKeys;
    // `expected` sizes a set's tables before its first design (0: as they grow).
    static void AddToSet(CDesignSet& set, CDesignSetEntry entry, const EntryKeys& keys, int expected);
    static void ClearSet(CDesignSet& set);
    // Puts the indexes of every set in their keys' order after a rescan added to them.
    void SortIndexes();
    bool Prune();
    void RescanAndAnnounce();
    // Where the designs are looked for: the mode and its workspace and folder.
    void SetPlace(int mode, const QString& code, const QString& folders, const QString& folder);

    struct CachedHeader {
        QString path;
        qint64 modified = 0; // nanoseconds since the epoch
        qint64 size = 0;
        CDesignHeader header;
        quint64 scan = 0; // the last rescan that met the file
    };
    // The header kept for the path, or NoPosition.
    CDesignSet::Position FindHeader(const QString& path);
    void AddHeader(CachedHeader header);

    std::array<CDesignSet, SetCount> m_sets;
    int m_mode = 0;
    bool m_secondList = false;
    QString m_workspaceCode;
    QString m_workspaceFolders;
    QString m_mainFolder;
    // The headers read, in the order their files were met, and their index by path (the
    // qHash of the path, open addressing). A rescan that begins with none looks none up, so a
    // full one never makes the index; it is made when a look-up first needs it.
    std::vector<CachedHeader> m_headers;
    std::vector<CDesignSet::NameSlot> m_headerIndex; // empty: not made
    std::size_t m_headersBefore = 0;                 // headers kept when the running rescan began
    quint64 m_scan = 0;                              // rescans so far
    int m_expected = 0;                              // files the running rescan met
    CDesignListing m_listing;
    std::unique_ptr<CFolderWatcher> m_watcher;
    QStringList m_watchedFolders;
};
