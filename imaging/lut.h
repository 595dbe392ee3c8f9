#pragma once

// Look-up tables: the engine's tone look-up table object, and the program's entries and
// lists that name and hold such objects.

#include "foundation/objectid.h"
#include "platform/hresult.h"

#include <memory>
#include <vector>

class Archive;
class IStream;
class QString;
class VARIANT;

namespace ovuImage {

class IImage;

inline constexpr CLSID CLSID_LookupTable = {
    0x12B65E10, 0x171C, 0x11D3, {0xBD, 0x0F, 0x00, 0x80, 0xC8, 0xE4, 0xAF, 0xC3}};
inline constexpr IID IID_ILookupTable = {
    0x12B65E11, 0x171C, 0x11D3, {0xBD, 0x0F, 0x00, 0x80, 0xC8, 0xE4, 0xAF, 0xC3}};

// A tone look-up table: four curves of 256 bytes, master, red, green and blue, each
// indexed by the input level; a new table is the identity. Its table travels in the form
// IImageAdjust takes (VT_ARRAY | VT_UI1, 256 x 4 bytes, lower bounds 0, rows master, red,
// green, blue), so handing GetTable's value to a picture applies it.
//
// The kind (1 or 2, 1 for a new table) is chosen by the table's owner; the engine keeps
// and persists it and does not apply it differently.
//
// The persisted form (Save / Load, all numbers little-endian):
//   u16 version 0x0100 | u16 kind | 1024 bytes: master, red, green, blue curves
// The same table always gives the same bytes.
class ILookupTable {
public:
    virtual ~ILookupTable() = default;

    // E_INVALIDARG for any kind but 1 and 2.
    virtual HRESULT SetKind(LONG kind) = 0;
    virtual HRESULT GetKind(LONG* kind) = 0;
    // Replaces the value with a new array holding the table.
    virtual HRESULT GetTable(VARIANT* table) = 0;
    // E_INVALIDARG for a value of any other type or shape; the table is then unchanged.
    virtual HRESULT SetTable(const VARIANT& table) = 0;

    // Persistence, as IPersistStream: Save writes the persisted form at the stream's
    // position; Load reads it (the position ends behind it) and leaves the table as it was
    // on HRESULT_FROM_WIN32(ERROR_INVALID_DATA) (an unknown version or kind, or bytes
    // running short).
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream) = 0;
    virtual HRESULT GetSizeMax(ULONGLONG* size) = 0;
};
using LookupTablePtr = std::shared_ptr<ILookupTable>;

// A new identity table of kind 1.
HRESULT CreateLookupTable(LookupTablePtr* table);

// The object form of a table: its 16-byte class id (Data1 to Data3 little-endian), then
// its persisted form.
HRESULT SaveLookupTableToStream(ILookupTable* table, IStream* stream);
// A new table from the object form. A class id other than the look-up table's gives
// REGDB_E_CLASSNOTREG, a stream running short HRESULT_FROM_WIN32(ERROR_INVALID_DATA).
HRESULT LoadLookupTableFromStream(IStream* stream, LookupTablePtr* table);

} // namespace ovuImage

// One look-up table as the program keeps it. A value: copies share one table object
// (never duplicated); the object lives while any entry holds it.
class CLUTEntry {
public:
    // The entry's table, made (an identity of the entry's kind) when it has none; a failure
    // raises a COM error for the table interface.
    ovuImage::LookupTablePtr GetLUT();
    // Keeps the flag and gives the table, when there is one, the kind it stands for.
    void SetKind(bool kind);
    // The table as IImageAdjust takes it; VT_EMPTY without a table.
    void GetLUTData(VARIANT* data) const;
    // Applies the table to a picture that takes adjustments; nothing without a table or for
    // a picture that takes none. A refused table raises a COM error for IImageAdjust.
    void ApplyToImage(const std::shared_ptr<ovuImage::IImage>& image) const;

    CObjectID ID;
    CStringW Description;
    // False for tables of kind 1, true for kind 2.
    bool Kind = false;
    // None until the table is first needed. Declared last so that an entry releases its
    // table before its texts.
    ovuImage::LookupTablePtr LUT;
};

// The entry form: id | description | u8 '*' | u32 n | n bytes of the table's object form
// (n is 0 without a table). The kind flag is not stored. The reader raises BadSchema for
// another marker, EndOfFile for bytes running short and Exception with the engine's code
// for an object form it refuses; the writer stores 0 for a table it cannot save.
Archive& operator>>(Archive& ar, CLUTEntry& entry);
Archive& operator<<(Archive& ar, const CLUTEntry& entry);

// An ordered list of entries. Every list that exists is entered in one process-wide
// registry of live lists (ordered by address), so that the exit step can release every
// table the lists hold at once. A list stays in one place for its whole life: it is never
// copied or moved, only its entries are.
//
// Lists are created, swept and destroyed on the GUI thread only; the registry takes no lock.
class CLUTList {
public:
    // Raises std::bad_alloc when the list cannot be registered.
    CLUTList();
    ~CLUTList();
    CLUTList(const CLUTList&) = delete;
    CLUTList& operator=(const CLUTList&) = delete;

    int GetCount() const { return int(m_entries.size()); }
    // A copy of the entry at index (0 to GetCount() - 1).
    CLUTEntry GetAt(int index) const;
    void Add(const CLUTEntry& entry);
    void RemoveAll();
    // A copy of the first entry whose id equals id exactly; a default entry when none does.
    CLUTEntry Find(const CObjectID& id) const;

    // Empties every live list, releasing the tables only lists held. The lists stay
    // registered, keep their storage and may be filled again.
    static void ClearAllLists();
    // The live lists in registry order.
    static std::vector<const CLUTList*> LiveLists();

private:
    std::vector<CLUTEntry> m_entries;
};

// The list form: u16 schema 0x0100 | u32 count | the entries. Reading checks the schema
// (BadSchema for another major version) before it empties the list; a failing entry leaves
// the entries read before it in the list.
Archive& operator>>(Archive& ar, CLUTList& list);
Archive& operator<<(Archive& ar, const CLUTList& list);

// A list kept as a binary value of the profile section "LUTs". Loading leaves the list as
// it is for a missing or empty value and keeps what was read before a failure; neither
// ever fails to the caller.
void LoadLutsFromProfile(const QString& name, CLUTList& list);
void SaveLutsToProfile(const QString& name, const CLUTList& list);

// Applies an adjustment value to a picture: true at once for VT_EMPTY, false for a picture
// that takes no adjustments; a refused value raises a COM error for IImageAdjust.
bool ApplyImageAdjustment(const VARIANT& adjustment, std::shared_ptr<ovuImage::IImage> image);
