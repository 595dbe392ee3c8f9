#pragma once

// The store interface: every query and change of a job, as virtual operations grouped by
// topic and listed in the tables of document/store/ops/ (storeops.h explains them). The SQL
// store and the job-file store implement it; the rest of the program reaches it only through
// the document (CTheDocument), which forwards. The order of the operations is the order of
// the virtual table and stays as it is.
//
// Object ids are CObjectID texts, the empty id meaning none. Image types are -2 for the
// individual images and -1 for the group images; several image operations take 0 for the
// individual images too. Operations that change the job fire their events through the
// owning document after the change; a store without an owner fires nothing.

#include "document/store/peopleobjectkind.h"
#include "document/store/storeops.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSharedPointer>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

class QByteArray;
class QImage;
class QSize;
class QString;
class QWidget;
class VARIANT;
class Event;

namespace ovuImage {
class IImage;
using ImagePtr = std::shared_ptr<IImage>;
} // namespace ovuImage

class CTheDocument;
class TheDocumentSignals;
class CDesigns;
class ColorProfileStreamIn;
class ColorProfileStreamOut;
struct CJobStampInfo;
struct HeightSettings;
struct NewItem;
struct MatchStatus;
struct NumericNoCaseLess;
struct UnphotographedItems;
class LookupSubjectQuery;
using CPoseSet = std::set<CStringW, NumericNoCaseLess>;
using NewJobParameters = std::map<CStringW, VARIANT>;

class CDetailsFields;
class CDetailsSetup;
class CDetailsTagSet;
class CDetailsValues;
class CFamilyRecord;
class CFamilySetRecord;
class CFolderRecord;
class CSubjectRecord;
struct CFamilyMemberInfo;

class CColorCorrect;
class CDraftChromaKeyProvider;
class CImageProcessing;
class CImageRecord;
struct CCropScale;
struct CCropScaleChange;
struct CImageFace;
struct CImageMarks;
struct CNewImageInfo;
struct ChromaKey;

struct CAspectRatioList;
struct CGraphicNamedValue;
struct CGraphicValue;
struct CGraphicValueCache;

class COleCurrency;
class COrderItemIdentifiyObject;
class COrderItemIdentifyIterator;
struct CCustomerRecord;
struct COffer;
struct COfferScope;
struct COrder;
struct COrderCode;
struct COrderItem;
struct COrderItemWithKey;
struct COrderObject;
struct CPackageInfo;
struct CPackages;
struct CProduct;
struct CRetouch;
using CPreOrder = QMap<CObjectID, COrderCode>;
using CPreOrders = QMap<QPair<CObjectID, CStringW>, CPreOrder>;

class CGroupNames;
struct CGroupCopies;
struct CGroupDescription;
struct CGroupImage;
struct CGroupVersions;

// Names for the answers whose types have a comma, which a table's column cannot hold.
using CImageFileNames = std::pair<CStringW, CStringW>;
using CObjectIDsByText = std::map<CStringW, CObjectID>;
using CIdentifiedLookups = std::map<CStringW, COrderObject>;
using CRetouchList = QList<std::pair<int, CRetouch>>;
using COrderedTemplates = std::map<CStringW, int>;
using COrderedProductOptions = std::map<CStringW, std::map<CStringW, int>>;
// Makes a picture for a size on any thread (GetFinalPictureReader).
using CFinalPictureReader = std::function<QImage(const QSize& cover)>;
// Decodes a stored draft on any thread (GetDraftPictureReader).
using CDraftPictureReader = std::function<ovuImage::ImagePtr()>;

class CTheDocumentImpl : public QObject {
    Q_OBJECT

public:
    // The owner may be null: such a store fires no events. The owner is the document, whose
    // event side is all the store itself needs; the conversion happens where the document's
    // type is known.
    template <class Owner>
    explicit CTheDocumentImpl(Owner* owner) : CTheDocumentImpl(owner, owner) {}
    explicit CTheDocumentImpl(std::nullptr_t) : CTheDocumentImpl(nullptr, nullptr) {}
    ~CTheDocumentImpl() override;
    CTheDocumentImpl(const CTheDocumentImpl&) = delete;
    CTheDocumentImpl& operator=(const CTheDocumentImpl&) = delete;

    CTheDocument* GetOwner() const { return m_owner; }
    // The document calls it when it drops the store: a store kept alive elsewhere then no
    // longer reaches the document's sinks.
    void DetachOwner()
    {
        m_owner = nullptr;
        m_events = nullptr;
    }
    // Sends the event through the owning document; nothing without an owner.
    void FireEvent(Event& event);
    void FireEvent(Event&& event) { FireEvent(static_cast<Event&>(event)); }

    int GetFreezeDepth() const { return m_freezeDepth; }
    CDraftChromaKeyProvider* GetDraftChromaKeyProvider() const { return m_draftChromaKeyProvider; }
    // The chroma key of a draft whose own key is off: the provider's, else the default.
    ChromaKey GetDraftChromaKey(const CObjectID& image);
    // The cache of decoded graphics for full or for reduced pictures, made on first use.
    CGraphicValueCache& GetGraphicCache(bool full);
    // The poses of images together, and the first of the images that carries the pose (empty
    // when none does): what the poses of a subject's, family's or folder's matched images are
    // answered with.
    CPoseSet GetPosesOfImages(const QList<CObjectID>& images);
    CObjectID GetImageWithPose(const QList<CObjectID>& images, const CStringW& pose);

    // The store operations, from the tables; pure unless the interface gives a body.
#define STORE_OP(kind, ret, name, params, args)                                              \
    virtual ret name params STORE_OP_IF(kind, ABSTRACT, = 0);
#include "document/store/ops/all.def"

signals:
    void fileClosing();
    void fileClosed();
    void icmChanged();

private:
    CTheDocumentImpl(CTheDocument* owner, TheDocumentSignals* events);

    CTheDocument* m_owner = nullptr;
    TheDocumentSignals* m_events = nullptr;
    int m_freezeDepth = 0;
    CDraftChromaKeyProvider* m_draftChromaKeyProvider = nullptr;
    std::unique_ptr<CGraphicValueCache> m_graphicCaches[2];
};
