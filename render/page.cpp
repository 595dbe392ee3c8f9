/*
 * Gives a printable page its pictures at the moment they are drawn. Attaching a holder records the
 * image, crop, kind and level wanted and subscribes the page's sink; when the holder is accessed,
 * the sink calls back and the page fills the holder's bitmap frame, and when the access ends the
 * picture is dropped again. Whether a final picture is a draft or the full one depends on a mode
 * map which the pages of a document share through a registry guarded by a lock. The page's
 * destructor undoes the subscriptions, so a holder or the sink may outlive the page.
 */
#include "render/page.h"

#include "document/core/document.h"
#include "document/store/onerror.h"
#include "render/comcheck.h"
#include "foundation/myexception.h"
#include "imaging/objects/kinds.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "platform/widetext.h"
#include "resources/stringtable.h"
#include "render/designdraw.h"
#include "render/designfill.h"
#include "render/designrender.h"
#include "render/icmsourcespace.h"
#include "render/renderdevice.h"

#include <QCryptographicHash>
#include <cstring>
#include <QPainter>
#include <QReadWriteLock>

#include <utility>

using namespace ovuImage;

namespace {

// The final-image states of the open documents; the states are kept alive by their pages.
QReadWriteLock& RegistryLock()
{
    static QReadWriteLock lock;
    return lock;
}

// Weak pointers let a state end with its last owner; strong ones would keep it, and a stale
// document key, for the whole run. Take RegistryLock before touching the map.
std::map<CTheDocument*, std::weak_ptr<CPage::FinalImages>>& Registry()
{
    static std::map<CTheDocument*, std::weak_ptr<CPage::FinalImages>> registry;
    return registry;
}

// The message texts of a picture file that cannot be had.
constexpr int kCannotFindBitmapFile = 912;
constexpr int kCannotOpenBitmapFile = 913;

void AppendLe(QCryptographicHash& md5, quint32 value)
{
    md5.addData(LittleEndian32(value));
}

// Hashes the exact bit pattern, low half first, so two values that differ in their last bit give
// different keys, as do 0.0 and -0.0.
void AppendDouble(QCryptographicHash& md5, double value)
{
    quint64 bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    AppendLe(md5, quint32(bits));
    AppendLe(md5, quint32(bits >> 32));
}

} // namespace

// ---- final images

CPage::FinalImages::~FinalImages()
{
    // The entry goes only if it has expired: between the last owner letting go and this lock, Get
    // may have stored a new living state under the same document, and that one must stay.
    QWriteLocker lock(&RegistryLock());
    auto found = Registry().find(m_document);
    if (found != Registry().end() && found->second.expired())
        Registry().erase(found);
}

std::shared_ptr<CPage::FinalImages> CPage::FinalImages::Get(CTheDocument* document)
{
    {
        QReadLocker lock(&RegistryLock());
        auto found = Registry().find(document);
        if (found != Registry().end())
            if (auto living = found->second.lock())
                return living;
    }
    QWriteLocker lock(&RegistryLock());
    // Look again: the read lock was released before the write lock was taken, and another thread
    // may have stored a state in between. Without this, two pages of one document could end up
    // with different mode maps.
    auto found = Registry().find(document);
    if (found != Registry().end()) {
        if (auto living = found->second.lock())
            return living;
        Registry().erase(found);
    }
    auto state = std::make_shared<FinalImages>(document);
    Registry()[document] = state;
    return state;
}

// Falls back from the type's own entry to entry 0, then to the value 0, which means full pictures.
// With modes {0: 1, 2: 0}, type 2 gives 0 and so full pictures, while type 4 has no entry and
// gives 1, drafts.
int CPage::FinalImages::GetMode(int type) const
{
    auto found = modes.find(type);
    if (found != modes.end())
        return found->second;
    found = modes.find(0);
    return found != modes.end() ? found->second : 0;
}

// Shared by the copies of a scope, so the old map goes back when the last copy is destroyed.
// Scopes nested for one document must end innermost first, or the inner one would put the outer
// one's mode back after the outer one had ended.
struct CPage::FinalImageModeScope::Scope {
    std::shared_ptr<FinalImages> images;
    std::map<int, int> replaced;
    ~Scope() { images->modes = replaced; }
};

CPage::FinalImageModeScope::FinalImageModeScope(CTheDocument* document, int mode) : m_scope(std::make_shared<Scope>())
{
    m_scope->images = FinalImages::Get(document);
    m_scope->replaced = m_scope->images->modes;
    // The whole map is replaced, not just entry 0, so that an entry for a single type cannot
    // override the scope's mode while it lasts.
    m_scope->images->modes = {{0, mode}};
}

// ---- the holders' access events

class CPage::AccessSink final : public IImageAccessEvents {
public:
    explicit AccessSink(CPage* page) : m_page(page) {}
    // From here on the guarded calls return 0 without touching the page, so a holder that still
    // keeps the sink cannot reach a destroyed page.
    void Detach() { m_page = nullptr; }

    // Nothing raised here may reach the drawing engine: a holder that cannot be filled
    // stays empty on the page.
    LONG BeginAccess(IUnknown* holder) override { return Guard([&] { return m_page->OnBeginAccess(holder, false); }); }
    LONG BeginFullAccess(IUnknown* holder) override
    {
        // Full access fills at level 0, with mask and background, whatever level the holder was
        // attached with.
        return Guard([&] { return m_page->OnBeginAccess(holder, true); });
    }
    void EndAccess(IUnknown* holder) override { Guard([&] { m_page->OnEndAccess(holder); return 0L; }); }
    void EndFullAccess(IUnknown* holder) override { EndAccess(holder); }
    LONG QueryAccess(IUnknown*) override { return -1; }
    void AccessChanged(IUnknown*) override {}

private:
    template <class F>
    LONG Guard(F work)
    {
        if (!m_page)
            return 0;
        try {
            return work();
        } catch (...) {
            return 0; // the reason was shown where it arose (the missing-picture box) or is empty content
        }
    }

    CPage* m_page;
};

CPage::CPage(CTheDocument* document)
    : CInfoSource(document), m_finalImages(FinalImages::Get(document)), m_sink(std::make_shared<AccessSink>(this))
{
}

CPage::~CPage()
{
    // Holders that are already gone cannot be locked and are skipped; the living ones are
    // unsubscribed with the cookie that Advise gave.
    for (auto& [key, record] : m_holders)
        if (auto holder = record.holder.lock())
            if (auto source = std::dynamic_pointer_cast<IImageAccessSource>(holder))
                source->Unadvise(record.cookie);
    m_holders.clear();
    m_sink->Detach();
}

std::set<CObjectID>& CPage::CollectUsedImages(std::set<CObjectID>& out, UsedImagesScratch&)
{
    // GetUsedImages returns a copy, so it is kept in a variable: begin and end must come from the
    // same set.
    const std::set<CObjectID> used = GetUsedImages();
    out.insert(used.begin(), used.end());
    return out;
}

void CPage::GetUsedImagesScratch(std::set<CObjectID>& out)
{
    UsedImagesScratch scratch;
    CollectUsedImages(out, scratch);
}

CDesigns* CPage::GetDesigns()
{
    return Document() ? Document()->GetDesigns() : nullptr;
}

bool CPage::GetValue(const CStringW*, const CStringW&, int, VARIANT&, int)
{
    return false;
}

void CPage::Draw(QPainter* painter, RenderDevice& device, int part, const PageDrawContext& context,
                 const OvuFrame& pageFrame, const ObjectAttributes& placement, LONG options, int /*block*/)
{
    const ImageObjectPtr object = GetPageObject(part);
    if (!object)
        return;
    const OvuFrame size = SizeToDevice(context, pageFrame);
    const TOvuMapping& mapping = context.mapping;
    // The page's centre is measured from the mapping's logical centre, turned into device units
    // and added to the device centre. With a page centre at 4 inches, a logical centre at 4.25 and
    // 600 pixels an inch, x is -0.25 and the destination lies 150 pixels left of the device
    // centre.
    const double x = ConvertUnits(pageFrame.cx, pageFrame.units, mapping.scale.units) - mapping.logicalCentre.x;
    const double y = ConvertUnits(pageFrame.cy, pageFrame.units, mapping.scale.units) - mapping.logicalCentre.y;
    const OvuFrame offset = SizeToDevice(context, OvuFrame{mapping.scale.units, 0, 0, x, y, 0});
    const OvuFrame destination{UNITS_DEVICE, mapping.deviceCentre.x + offset.width,
                               mapping.deviceCentre.y + offset.height, size.width, size.height, pageFrame.angle};
    // The upright box around the page is filled, so for a turned page the white also covers the
    // corners outside its edges.
    painter->fillRect(destination.BoundingFrame().ToDeviceRect(), Qt::white);
    ImageSourceSpace source(Document());
    DrawObjectIcm(painter, device, source, object, mapping, pageFrame, placement, options);
}

// ---- final pictures and holders

int CPage::ImageMatchType(const CObjectID& image)
{
    CTheDocument* document = Document();
    if (!document->HasImageMatchEntry(image))
        return 0;
    const CObjectID entry = document->GetImageMatchEntry(image);
    if (document->IsMatchedToFolder(entry))
        return 1;
    if (document->IsMatchedToItem(entry))
        return 2;
    if (document->IsMatchedToMiscellaneous(entry))
        return 3;
    if (document->IsMatchedToFamily(entry))
        return 4;
    return 0;
}

ImagePtr CPage::GetFinalImage(const CObjectID& image)
{
    CTheDocument* document = Document();
    if (m_finalImages->UsesDrafts(ImageMatchType(image)))
        return document->GetDraftBitmap(image, 2);
    // Retry falls out of the catch and reads the file again. Abort rethrows the same error, which
    // the sink swallows if the call came from a draw event. Ignore returns null, which
    // FillImageHolder then turns into E_FAIL.
    for (;;) {
        try {
            return document->GetFinalBitmap(image);
        } catch (const CMyException& error) {
            if (error.code != E_CANNOT_FIND_IMAGE_FILE && error.code != E_CANNOT_OPEN_IMAGE_FILE)
                throw;
            const int message = error.code == E_CANNOT_FIND_IMAGE_FILE ? kCannotFindBitmapFile : kCannotOpenBitmapFile;
            const QString text = FormatResString(message, {AsQString(document->GetImagePath(image))});
            const int answer = AfxMessageBox(text, MB_ABORTRETRYIGNORE | MB_ICONWARNING | MB_SYSTEMMODAL);
            if (answer == IDABORT)
                throw;
            if (answer == IDIGNORE)
                return nullptr;
        }
    }
}

ImagePtr CPage::GetPictureBackground(const CObjectID& image, bool final)
{
    if (!final)
        return Document()->GetImageBackgroundBitmap(image);
    OnErrorAbortRetryIgnore onError;
    return Document()->GetImageCachedBackgroundBitmap(image, onError);
}

ImagePtr CPage::GetPictureMask(const CObjectID& image, bool full)
{
    ImagePtr mask = Document()->GetImageMaskBitmap(image, full);
    if (!mask) {
        // The same text is noted once, however often the image is drawn before the list is taken.
        const QString leftOut = Document()->GetImageMaskLeftOut(image);
        if (!leftOut.isEmpty() && !m_leftOutMasks.contains(leftOut))
            m_leftOutMasks << leftOut;
    }
    return mask;
}

QStringList CPage::TakeLeftOutMasks()
{
    // The list is emptied as it is handed over, so a mask left out again in a later draw is
    // reported again.
    return std::exchange(m_leftOutMasks, QStringList());
}

void CPage::AttachImageHolder(const ImageObjectPtr& holder, int kind, const CObjectID& image, const CObjectID& view,
                              int level)
{
    if (!holder)
        THROW_MY(E_POINTER, "E_POINTER");
    if (image.IsEmpty()) {
        if (auto content = std::dynamic_pointer_cast<IImageHolder>(holder))
            CheckCom(content->SetContent(nullptr));
        return;
    }
    const CCropScale crop = Document()->GetImageCropScale(image, view);
    if (m_holders.count(holder.get()))
        THROW_MY(E_UNEXPECTED, "E_UNEXPECTED");
    auto source = std::dynamic_pointer_cast<IImageAccessSource>(holder);
    if (!source)
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    // The record is in the map before Advise runs, so the cookie is written straight into it. It
    // holds the holder weakly: attaching does not keep a holder alive.
    HolderRecord& record = m_holders[holder.get()];
    record = HolderRecord{kind, image, crop, 0, level, holder};
    const HRESULT hr = source->Advise(m_sink, &record.cookie);
    if (FAILED(hr)) {
        // Without a subscription the record must go, or IsAttached would report the holder and
        // another attempt would raise E_UNEXPECTED.
        m_holders.erase(holder.get());
        THROW_HR(hr);
    }
}

void CPage::DetachImageHolder(const ImageObjectPtr& holder)
{
    auto found = m_holders.find(holder.get());
    if (found == m_holders.end())
        return;
    // The cookie is copied out first, since erasing the record invalidates the iterator that leads
    // to it.
    const DWORD cookie = found->second.cookie;
    m_holders.erase(found);
    if (auto source = std::dynamic_pointer_cast<IImageAccessSource>(holder))
        source->Unadvise(cookie);
}

LONG CPage::OnBeginAccess(IUnknown* holder, bool full)
{
    auto found = m_holders.find(holder);
    if (found == m_holders.end())
        return 0;
    // A copy, because the fill gets references to the image and crop, which would dangle if the
    // record were erased meanwhile.
    const HolderRecord record = found->second;
    if (auto object = record.holder.lock())
        FillImageHolder(object, record.image, record.crop, record.kind, full ? 0 : record.level);
    return -1;
}

void CPage::OnEndAccess(IUnknown* holder)
{
    auto found = m_holders.find(holder);
    if (found == m_holders.end())
        return;
    auto object = std::dynamic_pointer_cast<IImageHolder>(found->second.holder.lock());
    if (!object)
        return;
    // The frame stays in the holder and just its picture is released, so the next access finds the
    // frame again and keeps its key.
    ImageObjectPtr content;
    CheckCom(object->GetContent(&content));
    if (auto frame = std::dynamic_pointer_cast<IBitmapFrame>(content))
        CheckCom(frame->SetImage(nullptr));
}

QByteArray BitmapFrameKey(const CObjectID& image, const CCropScale& crop, int kind, int level)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    // The 14 bytes are the 13 visible characters and the zero after them, which separates the
    // prefix from the image's text.
    md5.addData("bitmap/image/\0", 14);
    md5.addData(reinterpret_cast<const char*>(image.text().data()), int(image.text().size() * 2));
    AppendDouble(md5, crop.CropX);
    AppendDouble(md5, crop.CropY);
    AppendDouble(md5, crop.Scale);
    AppendLe(md5, quint32(kind));
    AppendLe(md5, quint32(level));
    // The flag goes in even without a trim, so a crop with no trim and one trimmed by 0 and 0 get
    // different keys.
    const char aspect = crop.HasTrim ? 1 : 0;
    md5.addData(&aspect, 1);
    if (crop.HasTrim) {
        AppendLe(md5, quint32(crop.TrimX));
        AppendLe(md5, quint32(crop.TrimY));
    }
    return md5.result();
}

void CPage::FillImageHolder(const ImageObjectPtr& holderObject, const CObjectID& image, const CCropScale& crop,
                            int kind, int level)
{
    auto holder = std::dynamic_pointer_cast<IImageHolder>(holderObject);
    if (!holder)
        THROW_MY(E_POINTER, "E_POINTER");
    if (image.IsEmpty()) {
        CheckCom(holder->SetContent(nullptr));
        return;
    }
    CTheDocument* document = Document();
    ImagePtr picture;
    switch (kind) {
    case HolderDraft: picture = document->GetDraftBitmap(image, 4); break;
    case HolderDraftSmall: picture = document->GetDraftBitmap(image, 2); break;
    case HolderFinal: picture = GetFinalImage(image); break;
    default: THROW_MY(E_UNEXPECTED, "E_UNEXPECTED");
    }
    ImagePtr mask;
    // Level 0 asks for mask and background, level 1 for the mask alone, and 2 or more for neither.
    if (level < 2)
        mask = GetPictureMask(image, kind == HolderFinal);
    ImagePtr background;
    if (level == 0)
        background = GetPictureBackground(image, kind == HolderFinal);
    // Checked before the holder is touched, so a missing picture leaves its present content as it
    // was.
    if (!picture)
        THROW_MY(E_FAIL, "E_FAIL");

    ImageObjectPtr content;
    CheckCom(holder->GetContent(&content));
    auto frame = std::dynamic_pointer_cast<IBitmapFrame>(content);
    if (!frame) {
        ImageObjectPtr made;
        if (FAILED(CreateImageObject(KIND_BITMAP_FRAME, &made)) || !made)
            THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
        // The key is set when the frame is made; later fills reuse the frame and do not compute it
        // again, even if they come with another level.
        SetContentKey(made.get(), BitmapFrameKey(image, crop, kind, level));
        CheckCom(holder->SetContent(made));
        content = made;
        frame = std::dynamic_pointer_cast<IBitmapFrame>(made);
    }
    SetFramePicture(content, picture, mask, background, crop);
    CheckCom(content->SetValue(kIcmTransformValue, VariantFromI4(document->GetImageType(image))));
    if (kind == HolderFinal) {
        CheckCom(content->SetValue(QStringLiteral("id"), VariantFromQString(image.toQString())));
        if (document->IsLinkedImage(image)) {
            const CStringW path = document->GetLinkedImageFile(image);
            if (!path.empty())
                CheckCom(content->SetValue(QStringLiteral("reference"), VariantFromQString(AsQString(path))));
        }
    }
    // SetImage sets the frame's size to the picture's; the frame's key stays that of its
    // first fill, so the drawn page keeps recognising it.
    CheckCom(frame->SetImage(picture));
}
