#pragma once

// The concrete sheet: which subjects of an items set go on the sheets in which order, which
// of their images and how often, laid out over pages of blocks; the current page built into
// a design object (the page background holding each entry's filled plate design in its
// block); and the fields the designs of a page ask for.

#include "foundation/itemsset.h"
#include "render/sheetpage.h"
#include "render/sheetsettings.h"

#include <QList>
#include <QVector>

#include <map>

class CSheetPageItems : public CSheetPage {
public:
    // Builds the subject list and the pages; a failure leaves no pages.
    CSheetPageItems(CTheDocument* document, const QString& sheetName, const CItemsSet& items,
                    const SheetDesignChoice& choice, const SheetSettings& settings);
    ~CSheetPageItems() override;

    void BuildSubjectList();
    // False (or E_FAIL raised) when there is nothing to lay out.
    bool BuildEntryPages(bool raiseErrors);

    const QList<CObjectID>& Subjects() const { return m_subjects; }
    const QVector<SheetEntryPage>& Pages() const { return m_pages; }

    // CPage
    CStringW GetPageTitle() override;
    int GetPageCount() override { return m_pages.size(); }
    int GetCurrentPage() override { return m_currentPage; }
    void SetCurrentPage(int index) override;
    ovuImage::ImageObjectPtr GetPageObject(int part) override;
    void StartPreparing() override;
    bool PrepareStep(int* out) override;
    void PrepareAll() override;
    void Draw(QPainter* painter, RenderDevice& device, int part, const ovuImage::PageDrawContext& context,
              const ovuImage::OvuFrame& pageFrame, const ovuImage::ObjectAttributes& placement, LONG options,
              int block) override;

    // CSheetPage
    bool BuildPages() override;
    void InvalidatePages() override { m_needsRebuild = true; }
    bool IsBackSide() override { return m_currentPage >= 0 && (m_currentPage % 2) == 1; }
    bool IsStacked() override { return Arrangement().Has(SheetArrangement::Stacked); }

    // The sheet's own fields.
    bool GetValueChained(const CInfoAttributes* attributes, const CStringW* object, const CStringW& field, int flags,
                         VARIANT& value, int mode) override;
    bool GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode) override;

    // A picture of the image in the crop view as a bitmap frame keyed by its content.
    ovuImage::ImageObjectPtr MakePicture(const CObjectID& image, const CObjectID& view, int variant, bool final);

    // The content keys of pictures and of shared holders.
    static QByteArray PictureKey(const CObjectID& image, const CObjectID& view, int variant, bool final);
    static QByteArray HolderKey(const CObjectID& subject, const QString& pose, const QString& view);

    class CPageItemInfoSource;
    class CPageObjectInfoSource;
    class CMultipleObjectInfoSource;

private:
    struct HolderKeyPart {
        QString pose;
        QString view;
        bool operator<(const HolderKeyPart& o) const;
    };
    using HolderMap = std::map<HolderKeyPart, ovuImage::ImageObjectPtr>;
    struct EntryRecord {
        ovuImage::ImageObjectPtr design;
        HolderMap holders;
    };
    struct PageState {
        bool progressive = false;
        bool finalImages = false;
        int status = 0; // 0 new, 2 needs filling, 3 ready
        ovuImage::ImageObjectPtr composite;
        std::map<SheetEntry, EntryRecord> entries;
    };

    ovuImage::ImageObjectPtr EnsurePageState(PageState& state);
    void MakePageComposite(PageState& state);
    void InsertBlocks(PageState& state);
    void FillBlock(PageState& state, const SheetEntry& entry, int block);
    void ClearEntryCache(PageState& state);
    ovuImage::ImageObjectPtr GetEntryDesign(PageState& state, const SheetEntry& entry);
    void FillEntryDesign(const SheetEntry& entry, bool final, const ovuImage::ImageObjectPtr& design, HolderMap& holders);
    void PrepareEntry(const SheetEntry& entry);
    CObjectID ImageFor(const SheetEntry& entry, const QString& pose);
    CObjectID ViewCode(const QString& view) const;
    void PreparePageContext();
    bool GetSubjectValue(const CObjectID& subject, const CInfoAttributes* attributes, const CStringW& field,
                         int flags, VARIANT& value, int mode);
    bool GetLabelledSubjectValue(const CStringW& label, const CInfoAttributes* attributes, const CStringW& field,
                                 int flags, VARIANT& value, int mode, bool* handled);
    bool FolderChainValue(const CStringW& field, VARIANT& value);
    QString PickListed(const CInfoAttributes* attributes, const CStringW& name, const QStringList& known) const;

    QString m_sheetName;
    CItemsSet m_items;
    SheetSettings m_settings;
    std::map<QString, CObjectID> m_views; // lower-case name -> code
    QStringList m_viewNames;
    bool m_built = false;
    bool m_needsRebuild = true;
    struct PageContext {
        bool prepared = false;
        CObjectID folder;
        CObjectID subject;
    } m_context;
    QList<CObjectID> m_orderSets;
    QList<CObjectID> m_subjects;
    QVector<SheetEntryPage> m_pages;
    int m_nextEntry = -1;
    int m_currentPage = -1;
    PageState m_states[3];
};
