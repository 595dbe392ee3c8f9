#pragma once

// A design: a print template made of objects of the imaging engine, with up to four
// versions of its layout (each one layout, or a horizontal and a vertical one), its cut
// marks and its properties, kept in a design file.
//
// CDesign is the interface; CDesignInstance adds the events and the modified flag;
// CDesignTemplate implements everything for every kind; the thirteen kind classes only
// answer their type code and capabilities. Make designs with CreateDesign (then New or
// Open), or with NewDesign / OpenDesign / OpenTemplateFile (designfile.h). GUI thread only.
//
// Errors are raised: CMyException for the design's own failures, _com_error for the
// imaging engine's.

#include "designer/cutmarks.h"
#include "designer/designsource.h"
#include "foundation/event.h"

#include <QStringList>

#include <map>
#include <memory>

class IStorage;
using StoragePtr = std::shared_ptr<IStorage>;

namespace ovuImage {
class IImageComposite;
class IObjectStore;
struct TOvuSize;
} // namespace ovuImage

using DesignObjectPtr = std::shared_ptr<ovuImage::IImageComposite>;

// Version numbers.
enum DesignVersion : int {
    DESIGN_PRINTABLE = 0,
    DESIGN_PREVIEW = 1,
    DESIGN_CUSTOMER = 2,
    DESIGN_CUSTOMIZE = 3,
};

// Type codes of the kinds (3 names none).
enum DesignType : int {
    DESIGN_PACK_LAYOUT = 0,
    DESIGN_PACK_PLATE = 1,
    DESIGN_PACK_PLATE_SIZED = 2,
    DESIGN_GROUP = 4,
    DESIGN_COMPOSITE_PAGE = 5,
    DESIGN_COMPOSITE_BLOCK = 6,
    DESIGN_COMPOSITE_BOARD = 7,
    DESIGN_SUBJECT_STRIP = 8,
    DESIGN_FOLDER_HEADER = 9,
    DESIGN_SHEET_LAYOUT = 10,
    DESIGN_ORDER_ITEM_STRIP = 11,
    DESIGN_ORDER_HEADER = 12,
    DESIGN_PACKAGE = 13,
};

// Events a design announces to its sinks; none carries data.
DECLARE_EVENT(DesignFileNewEvent);
DECLARE_EVENT(DesignFileOpenEvent);
DECLARE_EVENT(DesignFileSaveEvent);
DECLARE_EVENT(DesignFileCloseEvent);
DECLARE_EVENT(DesignEditVersionChanged);
DECLARE_EVENT(DesignMultipleBegin);
DECLARE_EVENT(DesignMultipleEnd);

class CDesign {
public:
    virtual ~CDesign();

    // Kind and capabilities.
    virtual int GetType() const = 0;
    virtual int UsesAbstractUnits() const = 0;
    virtual int IsRecordLayout() const = 0;
    virtual bool IsPlateLayout() const = 0;
    virtual bool AllowsCutMarks() const = 0;
    virtual bool AllowsImageHoles() const { return true; }
    virtual bool AllowsOrientationVersions() const { return false; }
    virtual bool KeepsOrientationSize() const { return false; }
    virtual bool AllowsPreviewVersion() const { return false; }
    virtual bool AllowsCustomerVersion() const { return false; }
    virtual bool AllowsCustomizeVersion() const { return false; }
    virtual bool ReservedFlagA() const { return false; }
    virtual bool ReservedFlagB() const { return false; }

    // Versions and their root composites. "temporary": the caller wants the object for a
    // moment (a design opened read-only then loads a fresh one and keeps nothing).
    virtual bool HasOrientationVersions(int version) { return version == 0 && IsOrientationSplit(); }
    virtual bool IsOrientationSplit() { return false; }
    virtual DesignObjectPtr GetObject(bool temporary) = 0;
    virtual DesignObjectPtr GetVersionObject(int version, bool temporary);
    virtual DesignObjectPtr GetDefaultObject(bool temporary) { return GetObject(temporary); }
    virtual DesignObjectPtr GetVersionHorizontalObject(int version, bool temporary);
    virtual DesignObjectPtr GetHorizontalObject(bool temporary);
    virtual DesignObjectPtr GetVersionVerticalObject(int version, bool temporary);
    virtual DesignObjectPtr GetVerticalObject(bool temporary);
    virtual bool HasVersion(int version) { return version == 0; }
    virtual void MakeOrientationVersions(int version, bool swapSize);
    virtual void KeepHorizontalVersion(int version);
    virtual void KeepVerticalVersion(int version);
    virtual void MakePreviewVersion() {}
    virtual void DiscardPreviewVersion() {}
    virtual void MakeCustomerVersion() {}
    virtual void DiscardCustomerVersion() {}
    virtual void MakeCustomizeVersion() {}
    virtual void DiscardCustomizeVersion() {}

    virtual CCutMarks* GetCutMarks() = 0;
    // The parts the job export writes for the design: none for every kind.
    virtual QStringList GetParts() const { return {}; }

    virtual bool IsTemplate() const { return false; }
    virtual bool IsEditable() const { return false; }
    virtual bool IsNewFile() const { return false; }
    virtual void SetCutMarks(const CCutMarks&) {}
    // Element names in "@Images"; null where the version cannot exist.
    virtual const wchar_t* GetVersionName(int) const { return nullptr; }
    virtual const wchar_t* GetHorizontalVersionName(int) const { return nullptr; }
    virtual const wchar_t* GetVerticalVersionName(int) const { return nullptr; }
};

class CDesignInstance : public CDesign, public EventSource {
public:
    bool IsTemplate() const override { return false; }
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

protected:
    bool m_modified = false;
};

class CDesignTemplate : public CDesignInstance {
public:
    CDesignTemplate();
    ~CDesignTemplate() override;

    bool IsOrientationSplit() override { return HasOrientationVersions(0); }
    DesignObjectPtr GetObject(bool temporary) override { return GetVersionObject(0, temporary); }
    DesignObjectPtr GetVersionObject(int version, bool temporary) override;
    DesignObjectPtr GetVersionHorizontalObject(int version, bool temporary) override;
    DesignObjectPtr GetHorizontalObject(bool temporary) override { return GetVersionHorizontalObject(0, temporary); }
    DesignObjectPtr GetVersionVerticalObject(int version, bool temporary) override;
    DesignObjectPtr GetVerticalObject(bool temporary) override { return GetVersionVerticalObject(0, temporary); }
    bool HasOrientationVersions(int version) override;
    bool HasVersion(int version) override { return m_versions.count(version) != 0; }
    void MakeOrientationVersions(int version, bool swapSize) override;
    void KeepHorizontalVersion(int version) override;
    void KeepVerticalVersion(int version) override;
    void MakePreviewVersion() override { MakeVersion(DESIGN_PREVIEW); }
    void DiscardPreviewVersion() override { DiscardVersion(DESIGN_PREVIEW); }
    void MakeCustomerVersion() override { MakeVersion(DESIGN_CUSTOMER); }
    void DiscardCustomerVersion() override { DiscardVersion(DESIGN_CUSTOMER); }
    void MakeCustomizeVersion() override { MakeVersion(DESIGN_CUSTOMIZE); }
    void DiscardCustomizeVersion() override { DiscardVersion(DESIGN_CUSTOMIZE); }
    CCutMarks* GetCutMarks() override { return &m_cutMarks; }
    bool IsTemplate() const override { return true; }
    bool IsEditable() const override { return true; }
    bool IsNewFile() const override { return m_newFile; }
    void SetCutMarks(const CCutMarks& marks) override;
    const wchar_t* GetVersionName(int version) const override;
    const wchar_t* GetHorizontalVersionName(int version) const override;
    const wchar_t* GetVerticalVersionName(int version) const override;

    // The design's properties.
    const GUID& GetIdentity() const { return m_identity; }
    DWORD GetRevision() const { return m_revision; }
    CStringW m_description, m_key, m_priceCode, m_sizeCode, m_itemTags, m_defaultItem;
    bool m_component = false;

    // File operations (designfile.cpp).
    void New();
    void Open(const CDesignSource& source, bool writable);
    void Close();
    bool IsOpen() const { return m_open; }
    bool IsReadOnly() const { return m_readOnly; }
    const CDesignSource& GetSource() const { return m_source; }
    const QString& GetSourcePath() const { return m_source.path; }
    // Writes the design back to its file as one transaction: a failure leaves the file as
    // it was. A design without a source is saved with SaveTo. False when not open.
    bool Save();
    // Writes the design to another file (or saves in place when it is the same file). The
    // new file is completed beside its final name and renamed over it, so objects never
    // loaded are copied from the old file before anything there is replaced.
    bool SaveTo(const CDesignSource& target);

    // Storage access: the design holds its file open only between Begin and End.
    void BeginStorageAccess();
    void EndStorageAccess();
    StoragePtr GetRootStorage() const { return m_root; }
    class StorageAccess {
    public:
        explicit StorageAccess(CDesignTemplate& design) : m_design(design) { m_design.BeginStorageAccess(); }
        ~StorageAccess() { m_design.EndStorageAccess(); }
        StorageAccess(const StorageAccess&) = delete;
        StorageAccess& operator=(const StorageAccess&) = delete;

    private:
        CDesignTemplate& m_design;
    };

    void LoadContents(IStorage* storage);
    void WriteContents(IStorage* storage);
    void WriteContentsTo(IStorage* destination, IStorage* source);
    void WriteHeader(IStorage* storage);
    void WriteAttributes(IStorage* storage);
    void ReadCutMarks(IStorage* storage);
    void WriteCutMarks(IStorage* storage, bool force);

    // Versions (designversions.cpp).
    struct VersionEntry {
        bool oriented = false;
        DesignObjectPtr defaultObject;
        DesignObjectPtr horizontal;
        DesignObjectPtr vertical;
    };
    void ReadVersions(IStorage* storage);
    void WriteVersions(IStorage* storage);
    void CopyVersions(IStorage* destination, IStorage* source);
    DesignObjectPtr LoadVersionObject(const wchar_t* name, bool plain);
    const std::map<int, VersionEntry>& Versions() const { return m_versions; }

private:
    enum class Slot { Default, Horizontal, Vertical };
    DesignObjectPtr GetSlotObject(int version, Slot slot, bool temporary);
    // Puts every version the kind names into the store as its entry says: the default
    // object or the two oriented ones, each as loaded or else copied from `from` (when
    // given), the names not used removed. A version without an entry loses its default
    // name, and its oriented names as asked.
    void PlaceVersions(ovuImage::IObjectStore* store, ovuImage::IObjectStore* from, bool missingRemovesOriented);
    void MakeVersion(int target);
    void DiscardVersion(int version);
    void KeepOrientation(int version, Slot slot);
    void SaveInPlace();

    CDesignSource m_source;
    GUID m_identity;
    DWORD m_revision = 0;
    bool m_open = false;
    bool m_newFile = false;
    bool m_openedForWriting = true;
    bool m_readOnly = false;
    CCutMarks m_cutMarks;
    StoragePtr m_root;
    int m_accessCount = 0;
    std::map<int, VersionEntry> m_versions;
};

// A new design of the kind, not yet New or Open; null for a code that names no kind.
CDesign* CreateDesign(int type);
// The same, as the template every kind is.
std::unique_ptr<CDesignTemplate> CreateDesignTemplate(int type);

// The default page size per kind, in the profile section "Design" ("Size2", "Size10").
ovuImage::TOvuSize GetDefaultDesignSize(int type);
void SetDefaultDesignSize(int type, const ovuImage::TOvuSize& size);
void LoadDesignSettings();
void SaveDesignSettings();
