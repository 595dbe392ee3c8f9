#pragma once

// A printable page of a job: drawn from a design object through a render device, a field
// source for its designs' texts, and the owner of the image holders of its designs. An
// attached holder asks the page for its picture when it is drawn and gives it back after,
// so that a long print run keeps only the pictures of the page being drawn.

#include "document/images/imagetypes.h"
#include "foundation/infosource.h"
#include "foundation/objectid.h"
#include "imaging/objects/imageobject.h"

#include <QObject>
#include <QStringList>

#include <map>
#include <memory>
#include <set>

class CDesigns;
class CTheDocument;
class QPainter;
class RenderDevice;

class CPage : public CInfoSource {
public:
    // The final-image mode of a document: per match type (0: every type without an entry),
    // 1 drafts, anything else full pictures. One per document, shared by its pages.
    class FinalImages : public QObject {
    public:
        explicit FinalImages(CTheDocument* document) : m_document(document) {}
        ~FinalImages() override;
        static std::shared_ptr<FinalImages> Get(CTheDocument* document);
        int GetMode(int type) const;
        bool UsesDrafts(int type) const { return GetMode(type) == 1; }
        std::map<int, int> modes;

    private:
        CTheDocument* m_document;
    };

    // Puts {0 -> mode} in place for the document until the last copy ends, then the map it
    // replaced back.
    class FinalImageModeScope {
    public:
        FinalImageModeScope(CTheDocument* document, int mode);

    private:
        struct Scope;
        std::shared_ptr<Scope> m_scope;
    };

    // The kinds of picture an attached holder gets.
    enum : int { HolderDraft = 0, HolderDraftSmall = 1, HolderFinal = 2 };

    explicit CPage(CTheDocument* document);
    ~CPage() override;
    CPage(const CPage&) = delete;
    CPage& operator=(const CPage&) = delete;

    virtual CStringW GetPageTitle() { return CStringW(); }
    virtual int GetPageCount() { return 1; }
    virtual int GetCurrentPage() { return 0; }
    virtual void SetCurrentPage(int) {}
    virtual int GetCopies() { return 1; }
    // {units, width, height, turn}.
    virtual ovuImage::TOvuSize GetPageFrame() = 0;
    // A page whose size comes from what it holds is printed on paper of its own size.
    virtual bool IsOwnPaper() { return false; }
    // Which page object: 0 the screen page, 1 drafts at once, 2 final pictures.
    virtual ovuImage::ImageObjectPtr GetPageObject(int part) = 0;
    virtual void StartPreparing() {}
    virtual bool PrepareStep(int* /*out*/) { return false; }
    virtual void PrepareAll() {}
    // Draws the part into the page frame (on the paper, logical units of the context's
    // mapping) after filling its rectangle white; block numbers are for pages of blocks.
    virtual void Draw(QPainter* painter, RenderDevice& device, int part, const ovuImage::PageDrawContext& context,
                      const ovuImage::OvuFrame& pageFrame, const ovuImage::ObjectAttributes& placement,
                      LONG options, int block);

    std::set<CObjectID> GetUsedImages() const { return m_usedImages; }
    // Scratch space of a collection, for pages that gather the images of pages of their own.
    using UsedImagesScratch = std::map<CObjectID, int>;
    // Adds the images the page's content used to `out` and gives `out` back.
    virtual std::set<CObjectID>& CollectUsedImages(std::set<CObjectID>& out, UsedImagesScratch& scratch);
    // The same with a scratch space of its own.
    void GetUsedImagesScratch(std::set<CObjectID>& out);
    // The job's library of designs; none without a document.
    CDesigns* GetDesigns();

    bool GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode) override;

    // The final picture of an image: its draft when its type uses drafts, else its full
    // picture; a picture file that cannot be had asks Abort, Retry or Ignore (Ignore: none).
    ovuImage::ImagePtr GetFinalImage(const CObjectID& image);
    // Attaches a holder: it gets its picture (of the kind, in the crop view) while it is
    // drawn. An empty image empties the holder instead. Attaching twice raises E_UNEXPECTED.
    void AttachImageHolder(const ovuImage::ImageObjectPtr& holder, int kind, const CObjectID& image,
                           const CObjectID& view, int level);
    void DetachImageHolder(const ovuImage::ImageObjectPtr& holder);
    bool IsAttached(const ovuImage::ImageObjectPtr& holder) const { return m_holders.count(holder.get()) != 0; }
    // Puts the image into the holder's bitmap frame (made once, keyed by its content).
    void FillImageHolder(const ovuImage::ImageObjectPtr& holder, const CObjectID& image, const CCropScale& crop,
                         int kind, int level);
    // The masks left out of the pictures drawn since the last take, their stored pictures
    // being damaged: a line of words for each image, once.
    QStringList TakeLeftOutMasks();

protected:
    CTheDocument* Document() const { return GetDocument(); }
    void NoteUsedImage(const CObjectID& image) { m_usedImages.insert(image); }
    // The background of an image's picture; for a final picture read through the cache,
    // asking Abort, Retry or Ignore when its file cannot be had (Abort raises).
    ovuImage::ImagePtr GetPictureBackground(const CObjectID& image, bool final);
    // The mask of an image's picture (the full one for a final picture); none when the image
    // has none or its stored picture is damaged, which is noted for TakeLeftOutMasks: the
    // picture is drawn unmasked.
    ovuImage::ImagePtr GetPictureMask(const CObjectID& image, bool full);

private:
    class AccessSink;
    struct HolderRecord {
        int kind = 0;
        CObjectID image;
        CCropScale crop;
        DWORD cookie = 0;
        int level = 0;
        std::weak_ptr<ovuImage::IImageObject> holder;
    };
    friend class AccessSink;
    LONG OnBeginAccess(IUnknown* holder, bool full);
    void OnEndAccess(IUnknown* holder);
    int ImageMatchType(const CObjectID& image);

    std::shared_ptr<FinalImages> m_finalImages;
    std::set<CObjectID> m_usedImages;
    QStringList m_leftOutMasks;
    std::shared_ptr<AccessSink> m_sink;
    std::map<IUnknown*, HolderRecord> m_holders;
};

// The content key of a new bitmap frame for a holder's picture.
QByteArray BitmapFrameKey(const CObjectID& image, const CCropScale& crop, int kind, int level);
