/*
 * Puts data from an info source into the objects of a design, changing them in place.
 * FillDesignObject picks a handler by the interfaces the object offers. An object without one is
 * parsed into its nested items, and each child of a composite that has a handler is swapped for a
 * duplicate, which is then filled. One FillContext lives for the whole call, so repeated labels
 * and page areas share the content found first. The barcode, image and colour handlers derive the
 * new content key from the old one, so the old key must still be on the object when they start.
 */
#include "render/designfill.h"

#include "render/comcheck.h"
#include "render/designrender.h"
#include "foundation/myexception.h"
#include "imaging/objects/kinds.h"
#include "imaging/objects/textkinds.h"
#include "platform/variant.h"
#include "platform/widetext.h"
#include "render/page.h"
#include "render/textmarkup.h"

#include <QCryptographicHash>

#include <map>

using namespace ovuImage;

namespace {

QByteArray Md5(std::initializer_list<QByteArray> parts)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (const QByteArray& part : parts)
        md5.addData(part);
    return md5.result();
}

// The raw UTF-16 code units without a terminator, two bytes each: "AB" gives four bytes.
QByteArray Utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Labels differing only in case share one entry, so "Logo" and "LOGO" get the same content.
struct NoCaseLess {
    bool operator()(const QString& a, const QString& b) const { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }
};

// A page area's content: kind, name, then the attributes' text form.
struct PageAreaKey {
    LONG kind = 0;
    QString name;
    QString attributes;
    bool operator<(const PageAreaKey& o) const
    {
        if (kind != o.kind)
            return kind < o.kind;
        if (name != o.name)
            return name < o.name;
        return attributes < o.attributes;
    }
};

// Gives attributes a comparable form for PageAreaKey: a text "1" under a and a number 2 under b
// become "a=1|b=2|". A value that cannot be turned into text raises its COM error, so no key is
// built from half the attributes.
QString AttributesText(const CInfoAttributes& attributes)
{
    QString text;
    for (const auto& [name, value] : attributes) {
        QString valueText;
        if (value.vt == VT_BSTR) {
            valueText = VariantToQString(value);
        } else {
            VARIANT converted;
            const HRESULT hr = VariantChangeType(&converted, &value, 0, VT_BSTR);
            if (FAILED(hr))
                ThrowComError(hr);
            valueText = VariantToQString(converted);
        }
        text += AsQString(name) + QLatin1Char('=') + valueText + QLatin1Char('|');
    }
    return text;
}

// What this fill has looked up so far. A null entry is a valid result: it records that the source
// had nothing, so the question is not asked again.
struct FillContext {
    std::map<QString, ImageObjectPtr, NoCaseLess> labeledContent;
    std::map<PageAreaKey, ImageObjectPtr> pageContent;
};

// Null for an empty variant, one that holds no object, a null pointer, or an object that is no
// image object. Callers take all of these as no content.
ImageObjectPtr ObjectOf(const VARIANT& value)
{
    if (value.vt != VT_UNKNOWN || !value.punkVal)
        return nullptr;
    return std::dynamic_pointer_cast<IImageObject>(value.punkVal);
}

void FillBarcode(const ImageObjectPtr& object, CInfoSource& source)
{
    QString text;
    if (auto barcode = std::dynamic_pointer_cast<IBarcodeObject>(object))
        CheckCom(barcode->GetText(&text));
    else if (auto qr = std::dynamic_pointer_cast<IBarcode2DObject>(object))
        CheckCom(qr->GetText(&text));
    // The stored text is a template whose fields are expanded here, and SetText below overwrites
    // it with the result. That is why a child of a composite is filled as a duplicate: the
    // original keeps its template for the next page.
    const QString value = AsQString(source.ExpandFields(AsCString(text)));
    // The key digests the expanded text, not the template, so two pages with different values get
    // different keys while equal values on the same barcode give equal keys.
    SetContentKey(object.get(), Md5({ContentKeyOf(object.get()), Utf16(value)}));
    if (auto barcode = std::dynamic_pointer_cast<IBarcodeObject>(object))
        CheckCom(barcode->SetText(value));
    else if (auto qr = std::dynamic_pointer_cast<IBarcode2DObject>(object))
        CheckCom(qr->SetText(value));
}

// The object must offer ILabeledImageObject, which HandlerOf has checked; the cast is used without
// a further test.
void FillLabeledImage(FillContext& context, const ImageObjectPtr& object, CInfoSource& source, bool finalImages)
{
    auto labeled = std::dynamic_pointer_cast<ILabeledImageObject>(object);
    VARIANT labelValue;
    CheckCom(labeled->GetLabel(&labelValue));
    const QString label = VariantToQString(labelValue);
    ImageObjectPtr content;
    // The label alone is the key here, so the attributes of the first object with a label decide
    // the content for later objects with that label.
    auto found = context.labeledContent.find(label);
    if (found != context.labeledContent.end()) {
        content = found->second;
    } else {
        const CInfoAttributes attributes = ReadObjectAttributes(object);
        const CStringW labelText = AsCString(label);
        // The label is first tried as it stands, as a field name. Only an empty answer leads to
        // the second way, where the label is expanded as a text with fields and the result is
        // asked for as a chained value in object mode. A label that expands to nothing is not
        // asked for at all.
        VARIANT r = source.GetFieldObject(&labelText, finalImages, &attributes);
        if (r.vt == VT_EMPTY) {
            const CStringW expanded = source.ExpandFields(labelText);
            if (!expanded.empty())
                source.GetValueChained(&attributes, nullptr, expanded, finalImages ? CInfoSource::FinalImages : 0, r,
                                       CInfoSource::ModeObject);
        }
        content = ObjectOf(r);
        context.labeledContent[label] = content;
    }
    if (auto holder = std::dynamic_pointer_cast<IImageHolder>(object))
        CheckCom(holder->SetContent(content));
    // Without content the holder keeps its old key, though SetContent has been called with null.
    if (content)
        SetContentKey(object.get(), Md5({ContentKeyOf(object.get()), ContentKeyOf(content.get())}));
}

void FillPageArea(FillContext& context, const ImageObjectPtr& object, CInfoSource& source, bool finalImages)
{
    auto area = std::dynamic_pointer_cast<IPageAreaObject>(object);
    PageAreaKey key;
    CheckCom(area->GetPageKind(&key.kind));
    CheckCom(area->GetPageName(&key.name));
    const CInfoAttributes attributes = ReadObjectAttributes(object);
    // The attributes belong to the key because FindPage receives them: two areas with the same
    // kind and name but different attributes may get different pages.
    key.attributes = AttributesText(attributes);
    ImageObjectPtr content;
    auto found = context.pageContent.find(key);
    if (found != context.pageContent.end()) {
        content = found->second;
    } else {
        CPage* page = source.FindPage(key.kind, AsCString(key.name), &attributes);
        // The name is tried literally first, so a page whose name happens to look like a field
        // text is still found; the expanded name is tried only after that fails.
        if (!page) {
            const CStringW expanded = source.ExpandFields(AsCString(key.name));
            if (!expanded.empty())
                page = source.FindPage(key.kind, expanded, &attributes);
        }
        if (page)
            content = page->GetPageObject(finalImages ? 2 : 0);
        context.pageContent[key] = content;
    }
    if (auto holder = std::dynamic_pointer_cast<IImageHolder>(object))
        CheckCom(holder->SetContent(content));
}

// The field question carries no name here, so the object's attributes alone tell the source which
// picture is wanted. The parent is null for an object filled on its own, and then there is no
// frame to turn.
void FillImageHolder(const ImageObjectPtr& parent, const ImageObjectPtr& object, CInfoSource& source, bool finalImages,
                     bool turnToFit)
{
    const CInfoAttributes attributes = ReadObjectAttributes(object);
    const ImageObjectPtr content = ObjectOf(source.GetFieldObject(nullptr, finalImages, &attributes));
    auto holder = std::dynamic_pointer_cast<IImageHolder>(object);
    CheckCom(holder->SetContent(content));
    if (!content)
        return;
    if (parent && turnToFit) {
        TOvuSize size;
        CheckCom(content->GetFrame(&size));
        // Square content counts as not landscape, so it turns a landscape frame just as portrait
        // content does.
        const bool landscape = size.width > size.height;
        auto composite = std::dynamic_pointer_cast<IImageComposite>(parent);
        VARIANT item;
        item.vt = VT_UNKNOWN;
        item.punkVal = object;
        OvuFrame frame;
        CheckCom(composite->GetItemFrame(item, &frame));
        frame = RoundFrame(frame);
        // Swapping the sides and adding a quarter turn go together. With portrait content, a frame
        // 100 wide and 50 high at angle 0 becomes 50 by 100 at 0.25. A square frame is left alone,
        // since a turn would gain nothing.
        if (frame.width != frame.height && (frame.width > frame.height) != landscape) {
            std::swap(frame.width, frame.height);
            frame.angle += 0.25;
            // Angles count whole turns and stay below 1: 0.875 plus 0.25 gives 1.125, stored as
            // 0.125.
            if (frame.angle >= 1)
                frame.angle -= 1;
            CheckCom(composite->SetItemFrame(item, frame));
        }
    }
    // Content without a key is refused, because the holder's new key is built from it and could
    // not tell one such content from another.
    if (!std::dynamic_pointer_cast<IObjectKey>(content))
        ThrowComError(E_POINTER);
    // The last byte is the option, not whether a turn took place, so the same holder and content
    // filled with and without turning get different keys.
    SetContentKey(object.get(), Md5({ContentKeyOf(object.get()), ContentKeyOf(content.get()),
                                     QByteArray(1, turnToFit ? '\1' : '\0')}));
}

// Recolours a fill from the fields named in its values color1field and color2field. Both current
// colours are read first, so a colour without a usable field keeps its value when SetColors writes
// the pair.
void FillFill(const ImageObjectPtr& object, CInfoSource& source)
{
    auto fill = std::dynamic_pointer_cast<IFillObject>(object);
    COLORREF colours[2] = {0, 0};
    CheckCom(fill->GetColor1(&colours[0]));
    CheckCom(fill->GetColor2(&colours[1]));
    bool changed = false;
    const QString names[2] = {QStringLiteral("color1field"), QStringLiteral("color2field")};
    for (int i = 0; i < 2; ++i) {
        VARIANT reference;
        if (object->GetValue(names[i], &reference) != S_OK || reference.vt != VT_BSTR)
            continue;
        const QString text = VariantToQString(reference);
        // A reference is "object:field" or just a field. "Page:Tint" asks object Page for Tint;
        // "Tint", "Tint:" and ":Tint" all ask for Tint with no object.
        const int colon = text.indexOf(QLatin1Char(':'));
        QString objectPart = colon < 0 ? text : text.left(colon);
        QString fieldPart = colon < 0 ? QString() : text.mid(colon + 1);
        if (fieldPart.isEmpty()) {
            fieldPart = objectPart;
            objectPart.clear();
        }
        const CStringW objectName = AsCString(objectPart);
        VARIANT value;
        if (!source.GetValue(objectPart.isEmpty() ? nullptr : &objectName, AsCString(fieldPart), 0, value,
                             CInfoSource::ModeValue)
            || value.vt == VT_EMPTY)
            continue;
        VARIANT text2;
        if (FAILED(VariantChangeType(&text2, &value, 0, VT_BSTR)))
            continue;
        // The field's value is read as a text style, of which only the colour is used; a style
        // that gives none leaves the fill's colour as it was.
        const TextStyle style = ParseTextStyle(VariantToQString(text2));
        if (style.colourGiven) {
            colours[i] = style.colour;
            changed = true;
        }
    }
    // A fill that takes no content key is not recoloured either, so a colour change does not
    // happen without a key change.
    if (!changed || !std::dynamic_pointer_cast<IObjectKey>(object))
        return;
    SetContentKey(object.get(), Md5({ContentKeyOf(object.get()), LittleEndian32(colours[0]), LittleEndian32(colours[1])}));
    CheckCom(fill->SetColors(colours[0], colours[1]));
}

enum Handler { None, Text, Barcode, Labeled, PageArea, Holder, Fill };

// The order of the tests matters, since an object can offer several interfaces. Labeled images and
// page areas are also filled through IImageHolder, so they must be recognised before the general
// holder test or they would be filled without their label or page. A skipped page area answers
// None at once for the same reason, instead of falling through to Holder.
Handler HandlerOf(const ImageObjectPtr& object, LONG flags)
{
    if (std::dynamic_pointer_cast<ITextContent>(object))
        return Text;
    if (std::dynamic_pointer_cast<IBarcodeObject>(object) || std::dynamic_pointer_cast<IBarcode2DObject>(object))
        return Barcode;
    if (std::dynamic_pointer_cast<ILabeledImageObject>(object))
        return Labeled;
    if (std::dynamic_pointer_cast<IPageAreaObject>(object))
        return (flags & FillSkipPageAreas) ? None : PageArea;
    if (std::dynamic_pointer_cast<IImageHolder>(object))
        return Holder;
    if (std::dynamic_pointer_cast<IFillObject>(object))
        return Fill;
    return None;
}

void Handle(Handler handler, FillContext& context, const ImageObjectPtr& parent, const ImageObjectPtr& object,
            CInfoSource& source, bool finalImages, LONG flags)
{
    switch (handler) {
    case Text: FillTextObject(object, source); break;
    case Barcode: FillBarcode(object, source); break;
    case Labeled: FillLabeledImage(context, object, source, finalImages); break;
    case PageArea: FillPageArea(context, object, source, finalImages); break;
    case Holder: FillImageHolder(parent, object, source, finalImages, (flags & FillTurnHoldersToFit) != 0); break;
    case Fill: FillFill(object, source); break;
    case None: break;
    }
}

void FillComposite(FillContext& context, const ImageObjectPtr& object, CInfoSource& source, bool finalImages,
                   LONG flags)
{
    TOvuSize e;
    CheckCom(object->GetFrame(&e));
    const OvuFrame frame{e.units, e.width / 2, e.height / 2, e.width, e.height, e.extra};
    TOvuMapping mapping = InitMapping(QRect(0, 0, 1, 1));
    // The parse needs a mapping, but just the items and their parents are used here, so a single
    // device pixel is enough.
    SetFrameMapping(&mapping, frame, OvuFrame{UNITS_DEVICE, 0, 0, 1, 1, 0});
    ParseItemsPtr items;
    if (FAILED(CreateParseItems(&items)) || !items)
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    // All items are collected before the first replacement, so swapping children does not disturb
    // the walk.
    CheckCom(object->Parse(items.get(), nullptr, mapping, frame, ObjectAttributes{1, frame}, PARSE_NESTED));
    for (const ParseItemPtr& item : ParseItemList(items)) {
        ParseItemPtr parentItem;
        CheckCom(item->GetParent(&parentItem));
        // An item without a parent has no container in which it could be replaced.
        if (!parentItem)
            continue;
        const auto [child, container] = ObjectAndContainer(*item, *parentItem);
        // Replacing works through IImageComposite, so an object whose parent is another kind of
        // container, such as the content of a plain holder, is passed over.
        if (!child || !std::dynamic_pointer_cast<IImageComposite>(container))
            continue;
        const Handler handler = HandlerOf(child, flags);
        if (handler == None)
            continue;
        // The copy takes over the original's key because the handler derives the new key from it.
        // From here on the handler must get the copy; filling the child would change an object no
        // longer in the design.
        const ImageObjectPtr copy = ReplaceWithDuplicate(container, child, true);
        Handle(handler, context, container, copy, source, finalImages, flags);
    }
}

} // namespace

QByteArray ContentKeyOf(IUnknown* object)
{
    BYTE key[16] = {};
    if (auto* keyed = dynamic_cast<IObjectKey*>(object))
        CheckCom(keyed->GetKey(key));
    return QByteArray(reinterpret_cast<const char*>(key), 16);
}

bool SetContentKey(IUnknown* object, const QByteArray& key)
{
    auto* keyed = dynamic_cast<IObjectKey*>(object);
    if (!keyed)
        return false;
    // The key goes over as a bare pointer without a length, so it must hold the sixteen bytes that
    // ContentKeyOf and Md5 give.
    CheckCom(keyed->SetKey(reinterpret_cast<const BYTE*>(key.constData())));
    return true;
}

// Reading is lenient: names that cannot be listed give an empty set, and a nameless value or one
// that fails to read is left out without an error.
CInfoAttributes ReadObjectAttributes(const ImageObjectPtr& object)
{
    CInfoAttributes attributes;
    if (!object)
        return attributes;
    QStringList names;
    if (FAILED(object->GetValueNames(&names)))
        return attributes;
    for (const QString& name : names) {
        if (name.isEmpty())
            continue;
        VARIANT value;
        if (SUCCEEDED(object->GetValue(name, &value)))
            attributes[AsCString(name)] = value;
    }
    return attributes;
}

ImageObjectPtr ReplaceWithDuplicate(const ImageObjectPtr& container, const ImageObjectPtr& child, bool keepKey)
{
    if (!container)
        THROW_MY(E_UNEXPECTED, "E_UNEXPECTED");
    if (!child)
        return nullptr;
    ImageObjectPtr copy;
    CheckCom(child->Clone(&copy));
    // The answer is ignored on purpose of the flow: an object that takes no key is still
    // duplicated.
    if (keepKey)
        SetContentKey(copy.get(), ContentKeyOf(child.get()));
    auto composite = std::dynamic_pointer_cast<IImageComposite>(container);
    if (!composite)
        ThrowComError(E_NOINTERFACE);
    VARIANT item;
    item.vt = VT_UNKNOWN;
    item.punkVal = child;
    // The composite finds the item to replace by the object itself, so the child must be the very
    // object it holds, not an equal copy.
    CheckCom(composite->Replace(item, copy));
    return copy;
}

void FillDesignObject(const ImageObjectPtr& object, CInfoSource& source, bool finalImages, LONG flags)
{
    if (!object)
        return;
    FillContext context;
    const Handler handler = HandlerOf(object, flags);
    // The object itself is filled in place, without a duplicate, so the caller must pass one that
    // may change.
    if (handler != None)
        Handle(handler, context, nullptr, object, source, finalImages, flags);
    else if (!std::dynamic_pointer_cast<IPageAreaObject>(object))
        FillComposite(context, object, source, finalImages, flags);
}
