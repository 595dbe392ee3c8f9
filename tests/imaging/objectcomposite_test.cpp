// Composites: items, z-order, frames and attributes, change signals, parse items and the
// designer's selection of them.

#include "imaging/objects/kinds.h"
#include "objecthelpers.h"

#include "platform/storage/bytestreams.h"

#include <QBuffer>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ovuImage;
using objecttest::Object;

namespace {

// Creates an object of the given kind and asks it for the interface I. A failed step is reported
// but does not stop the test, so the result can then be null.
template <class I>
std::shared_ptr<I> Make(LONG kind)
{
    ImageObjectPtr object;
    EXPECT_EQ(CreateImageObject(kind, &object), S_OK);
    std::shared_ptr<I> result;
    EXPECT_EQ(QueryInterface(object, &result), S_OK);
    return result;
}

// The same VT_I4 value serves two purposes: as an item argument it is a position counted from 0,
// as the first argument of Insert it is a tag that is merely stored.
VARIANT Index(LONG i)
{
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = i;
    return v;
}

// Names an item by the object itself instead of its position, so the argument still finds the same
// item after the z-order has changed.
VARIANT Unknown(const ImageObjectPtr& object)
{
    VARIANT v;
    v.vt = VT_UNKNOWN;
    v.punkVal = object;
    return v;
}

VARIANT Text(const QString& text)
{
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = BstrFromQString(text);
    return v;
}

// Counts the signals so that a test can compare the count before and after a change. The last
// sender is kept as a raw pointer without ownership, good for comparing addresses but not for
// calls.
class CountingSink : public IImageEvents {
public:
    void OnChanged(IUnknown* composite) override
    {
        ++count;
        last = composite;
    }
    int count = 0;
    IUnknown* last = nullptr;
};

// Returns null, with a reported failure, when there is no item at that position.
ImageObjectPtr ItemAt(IImageComposite* composite, LONG i)
{
    ImageObjectPtr object;
    EXPECT_EQ(composite->GetItem(Index(i), &object), S_OK);
    return object;
}

} // namespace

TEST(ObjectComposite, ItemsKeepOrderFrameAttributesTagAndName)
{
    auto root = Make<IImageComposite>(KIND_COMPOSITE);
    const ImageObjectPtr a = Object(KIND_FILL), b = Object(KIND_GRID), c = Object(KIND_IMAGE_HOLDER);
    const OvuFrame frame{UNITS_INCH, 1, 2, 3, 4, 0};
    const ObjectAttributes attributes{1, frame};
    // The three calls differ in what they leave out: a has a frame and attributes, b neither, c
    // only a frame. They get the positions 0, 1 and 2 in the order of insertion.
    ASSERT_EQ(root->Insert(Text("tag a"), "first", &frame, &attributes, a), S_OK);
    ASSERT_EQ(root->Insert(Index(7), QString(), nullptr, nullptr, b), S_OK);
    ASSERT_EQ(root->Insert(VARIANT(), QString(), &frame, nullptr, c), S_OK);
    LONG count = 0;
    ASSERT_EQ(root->GetCount(&count), S_OK);
    EXPECT_EQ(count, 3);

    OvuFrame read;
    EXPECT_EQ(root->GetItemFrame(Unknown(a), &read), S_OK);
    EXPECT_EQ(read, frame);
    EXPECT_EQ(root->GetItemFrame(Unknown(b), &read), S_OK);
    EXPECT_EQ(read, OvuFrame()); // the whole composite
    ObjectAttributes readAttributes;
    EXPECT_EQ(root->GetItemAttributes(Index(0), &readAttributes), S_OK);
    EXPECT_EQ(readAttributes, attributes);
    EXPECT_EQ(root->GetItemAttributes(Index(2), &readAttributes), S_OK);
    EXPECT_EQ(readAttributes, ObjectAttributes());

    // Tags and names are read through a second interface of the same composite; the item is again
    // given by position or by object.
    std::shared_ptr<IImageCompositeItems> items;
    ASSERT_EQ(QueryInterface(root, &items), S_OK);
    VARIANT tag;
    EXPECT_EQ(items->GetItemTag(Unknown(a), &tag), S_OK);
    EXPECT_EQ(tag.vt, VT_BSTR);
    EXPECT_EQ(BstrToQString(tag.bstrVal), "tag a");
    // Position 1 selects b, and the 7 read back is the tag it was inserted with, not a position.
    EXPECT_EQ(items->GetItemTag(Index(1), &tag), S_OK);
    EXPECT_EQ(tag.vt, VT_I4);
    EXPECT_EQ(tag.lVal, 7);
    QString name;
    EXPECT_EQ(items->GetItemName(Index(0), &name), S_OK);
    EXPECT_EQ(name, "first");

    // Unknown items and unstorable tags are refused.
    EXPECT_EQ(root->GetItemFrame(Index(3), &read), E_INVALIDARG);
    // A new fill object is of the same kind as a, but it was never inserted: items are matched by
    // identity, not by kind.
    EXPECT_EQ(root->GetItemFrame(Unknown(Object(KIND_FILL)), &read), E_INVALIDARG);
    // An object cannot be a tag, though it can name an item. The next line differs in its result:
    // a null object gives E_POINTER, not E_INVALIDARG.
    EXPECT_EQ(root->Insert(Unknown(a), QString(), nullptr, nullptr, Object(KIND_FILL)), E_INVALIDARG);
    EXPECT_EQ(root->Insert(VARIANT(), QString(), nullptr, nullptr, nullptr), E_POINTER);
}

TEST(ObjectComposite, ZOrderMoves)
{
    auto root = Make<IImageComposite>(KIND_COMPOSITE);
    ImageObjectPtr objects[4];
    for (auto& object : objects) {
        object = Object(KIND_FILL);
        ASSERT_EQ(root->Insert(VARIANT(), QString(), nullptr, nullptr, object), S_OK);
    }
    // Translates the current positions back to the numbers the objects were inserted with. {1, 0,
    // 2, 3} means that object 1 is now at the back, position 0, and object 3 at the front. An
    // object that is not one of the four would leave the list shorter and fail the comparison.
    auto order = [&] {
        QVector<int> result;
        for (LONG i = 0; i < 4; ++i) {
            const ImageObjectPtr at = ItemAt(root.get(), i);
            for (int k = 0; k < 4; ++k)
                if (objects[k] == at)
                    result.append(k);
        }
        return result;
    };
    EXPECT_EQ(root->BringForward(Unknown(objects[0])), S_OK);
    EXPECT_EQ(order(), (QVector<int>{1, 0, 2, 3}));
    // Only the moved object changes its relative place: taking 1 out of {1, 0, 2, 3} and adding it
    // at the end gives {0, 2, 3, 1}.
    EXPECT_EQ(root->BringToFront(Unknown(objects[1])), S_OK);
    EXPECT_EQ(order(), (QVector<int>{0, 2, 3, 1}));
    EXPECT_EQ(root->SendToBack(Unknown(objects[3])), S_OK);
    EXPECT_EQ(order(), (QVector<int>{3, 0, 2, 1}));
    // One step back swaps 2 with its neighbour 0, so {3, 0, 2, 1} becomes {3, 2, 0, 1}.
    EXPECT_EQ(root->SendBackward(Unknown(objects[2])), S_OK);
    EXPECT_EQ(order(), (QVector<int>{3, 2, 0, 1}));
    // At the end already: no change.
    EXPECT_EQ(root->SendToBack(Unknown(objects[3])), S_FALSE);
    EXPECT_EQ(root->BringForward(Unknown(objects[1])), S_FALSE);
    EXPECT_EQ(order(), (QVector<int>{3, 2, 0, 1}));
}

TEST(ObjectComposite, OneChangeSignalPerChangeNestedIncluded)
{
    auto root = Make<IImageComposite>(KIND_COMPOSITE);
    auto nested = Make<IImageComposite>(KIND_COMPOSITE);
    ImageObjectPtr nestedObject;
    ASSERT_EQ(QueryInterface(nested, &nestedObject), S_OK);
    // The nested composite goes in before the sink is connected, so this insertion is not counted.
    ASSERT_EQ(root->Insert(VARIANT(), QString(), nullptr, nullptr, nestedObject), S_OK);

    auto sink = std::make_shared<CountingSink>();
    std::shared_ptr<IImageEventSource> source;
    ASSERT_EQ(QueryInterface(root, &source), S_OK);
    DWORD cookie = 0;
    // The sink listens to the root only. Changes made in the nested composite or in its items are
    // counted only if they are passed up to the root.
    ASSERT_EQ(source->Advise(sink, &cookie), S_OK);

    const ImageObjectPtr fill = Object(KIND_FILL);
    const OvuFrame frame{UNITS_RELATIVE, 0.5, 0.5, 0.5, 0.5, 0};
    // The steps build on each other and must run in this order. The first puts fill into nested,
    // which the next ones change; "replace" takes it out again. "move" adds a second item to the
    // root, without which "z-order" would find its item at the front already and return S_FALSE.
    // Removing nested comes last because it cuts the path to the sink.
    struct Step {
        const char* what;
        std::function<HRESULT()> run;
    } steps[] = {
        {"insert into nested", [&] { return nested->Insert(VARIANT(), QString(), nullptr, nullptr, fill); }},
        {"item frame", [&] { return nested->SetItemFrame(Unknown(fill), frame); }},
        {"item attributes", [&] { return nested->SetItemAttributes(Unknown(fill), ObjectAttributes{1, frame}); }},
        {"object value", [&] {
             VARIANT v;
             v.vt = VT_I4;
             v.lVal = 3;
             return fill->SetValue("x", v);
         }},
        {"object size", [&] { return nestedObject->SetFrame(TOvuSize{UNITS_INCH, 2, 2, 0}); }},
        {"fill colours", [&] {
             // Both colours change in one call and must give one signal, not one for each colour.
             std::shared_ptr<IFillObject> f;
             QueryInterface(fill, &f);
             return f->SetColors(0xFF, 0xFF00);
         }},
        {"picture", [&] {
             const ImageObjectPtr frame = Object(KIND_BITMAP_FRAME);
             // This insertion signals too, and it is the one change that the outer loop counts for
             // this step. SetImage is therefore measured against a count taken later.
             EXPECT_EQ(nested->Insert(VARIANT(), QString(), nullptr, nullptr, frame), S_OK);
             ImagePtr picture;
             CreateImage(&picture);
             std::shared_ptr<IImageExtended> extended;
             QueryInterface(picture, &extended);
             // The picture object is filled from an encoded stream, so a small 4 x 3 PNG is first
             // written to memory. The bytes have to outlive the stream that reads them.
             QByteArray png;
             QBuffer buffer(&png);
             buffer.open(QIODevice::WriteOnly);
             QImage(4, 3, QImage::Format_RGB32).save(&buffer, "png");
             CBytes_IStream stream(&png);
             EXPECT_EQ(extended->LoadEncodedFromStream(&stream, 0), S_OK);
             const int before = sink->count;
             const HRESULT hr = std::dynamic_pointer_cast<IBitmapFrame>(frame)->SetImage(picture);
             EXPECT_EQ(sink->count, before + 1); // a new size and picture: one change
             nested->Remove(Unknown(frame));
             // Drops the signals of SetImage and Remove from the count. Starting from 6, the
             // insertion makes 7, SetImage 8 and Remove 9; going back to 7 leaves the single
             // change the outer loop expects.
             sink->count = before;
             return hr;
         }},
        {"replace", [&] { return nested->Replace(Unknown(fill), Object(KIND_GRID)); }},
        {"move", [&] { return root->Insert(VARIANT(), QString(), nullptr, nullptr, Object(KIND_FILL)); }},
        {"z-order", [&] { return root->BringToFront(Index(0)); }},
        {"remove nested", [&] { return root->Remove(Unknown(nestedObject)); }},
    };
    for (const Step& step : steps) {
        const int before = sink->count;
        // S_FALSE would fail here as well, so each step has to be a real change and not a call
        // without effect.
        ASSERT_EQ(step.run(), S_OK) << step.what;
        EXPECT_EQ(sink->count, before + 1) << step.what;
    }
    // Pointers to different interfaces of one object can differ in address, so the sender is
    // compared with the root's own IUnknown.
    std::shared_ptr<IUnknown> rootUnknown;
    ASSERT_EQ(QueryInterface(root, &rootUnknown), S_OK);
    EXPECT_EQ(sink->last, rootUnknown.get());

    // The replaced object and the removed composite are no longer heard.
    const int before = sink->count;
    // By now fill has been replaced by a grid, and nested has left the root. Both are still alive
    // through the local pointers, so they can be changed, but nothing connects them to the sink.
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = 9;
    EXPECT_EQ(fill->SetValue("y", v), S_OK);
    EXPECT_EQ(nested->RemoveAll(), S_OK);
    EXPECT_EQ(sink->count, before);

    EXPECT_EQ(source->Unadvise(cookie), S_OK);
    // A cookie is good for one Unadvise; using it again reports that there is no such connection.
    EXPECT_EQ(source->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(root->RemoveAll(), S_OK);
    EXPECT_EQ(sink->count, before);
}

TEST(ObjectComposite, RefusesCycles)
{
    auto root = Make<IImageComposite>(KIND_COMPOSITE);
    auto nested = Make<IImageComposite>(KIND_COMPOSITE);
    ImageObjectPtr rootObject, nestedObject;
    QueryInterface(root, &rootObject);
    QueryInterface(nested, &nestedObject);
    ASSERT_EQ(root->Insert(VARIANT(), QString(), nullptr, nullptr, nestedObject), S_OK);
    // The root already contains nested, so this insertion would close a ring. The next line tries
    // the shortest ring, a composite inside itself.
    EXPECT_EQ(nested->Insert(VARIANT(), QString(), nullptr, nullptr, rootObject), E_INVALIDARG);
    EXPECT_EQ(root->Insert(VARIANT(), QString(), nullptr, nullptr, rootObject), E_INVALIDARG);
    auto holder = Make<IImageHolder>(KIND_IMAGE_HOLDER);
    ImageObjectPtr holderObject;
    QueryInterface(holder, &holderObject);
    // With the chain root, nested, holder in place, the content of the holder counts as
    // containment too: setting it to the root would close the ring over two levels.
    ASSERT_EQ(nested->Insert(VARIANT(), QString(), nullptr, nullptr, holderObject), S_OK);
    EXPECT_EQ(holder->SetContent(rootObject), E_INVALIDARG);
    EXPECT_EQ(holder->SetContent(holderObject), E_INVALIDARG);
}

TEST(ObjectComposite, CloneIsDeepAndIndependent)
{
    auto root = Make<IImageComposite>(KIND_COMPOSITE);
    // Both fill and fillObject point to the same object: one sets its colours, the other goes into
    // the composite and is compared with the copy.
    auto fill = Make<IFillObject>(KIND_FILL);
    ImageObjectPtr fillObject;
    QueryInterface(fill, &fillObject);
    fill->SetColors(0x0000FF, 0x00FF00);
    ASSERT_EQ(root->Insert(Index(4), "f", nullptr, nullptr, fillObject), S_OK);
    ImageObjectPtr rootObject;
    QueryInterface(root, &rootObject);
    // The key is set on the composite before cloning, because the copy is expected to carry it
    // over along with the items.
    const BYTE key[16] = {1, 2, 3};
    std::shared_ptr<IObjectKey> keyed;
    ASSERT_EQ(QueryInterface(rootObject, &keyed), S_OK);
    ASSERT_EQ(keyed->SetKey(key), S_OK);

    ImageObjectPtr copy;
    ASSERT_EQ(rootObject->Clone(&copy), S_OK);
    std::shared_ptr<IImageComposite> copied;
    ASSERT_EQ(QueryInterface(copy, &copied), S_OK);
    BYTE copiedKey[16];
    EXPECT_EQ(copy->GetKey(copiedKey), S_OK);
    EXPECT_EQ(copiedKey[2], 3);
    const ImageObjectPtr copiedFill = ItemAt(copied.get(), 0);
    EXPECT_NE(copiedFill, fillObject);

    // Changing the original leaves the copy as it was, and the copy signals on its own.
    fill->SetColors(0x111111, 0x222222);
    // The copy has to show 0x0000FF, the first colour at the time of cloning, although the
    // original has since been set to 0x111111.
    std::shared_ptr<IFillObject> copiedFillKind;
    ASSERT_EQ(QueryInterface(copiedFill, &copiedFillKind), S_OK);
    COLORREF color = 0;
    copiedFillKind->GetColor1(&color);
    EXPECT_EQ(color, 0x0000FFu);
    auto sink = std::make_shared<CountingSink>();
    std::shared_ptr<IImageEventSource> source;
    // The sink listens to the copy only. A change of the copied fill is counted through the copy's
    // own connection to its items, while the later change of the original fill must leave the
    // count at 1.
    QueryInterface(copy, &source);
    DWORD cookie;
    source->Advise(sink, &cookie);
    copiedFillKind->SetColors(1, 2);
    EXPECT_EQ(sink->count, 1);
    fill->SetColors(3, 4);
    EXPECT_EQ(sink->count, 1);
}

TEST(ObjectComposite, NamedValuesKeepOrderAndTypes)
{
    const ImageObjectPtr object = Object(KIND_FILL);
    EXPECT_EQ(object->SetValue("color1field", Text("Team")), S_OK);
    VARIANT number;
    number.vt = VT_R8;
    number.dblVal = 2.5;
    EXPECT_EQ(object->SetValue("_Zelph_IcmTransform", number), S_OK);
    // A value without content is still a value: its name is listed after the other two, in the
    // order of setting.
    EXPECT_EQ(object->SetValue("image", VARIANT()), S_OK);
    QStringList names;
    EXPECT_EQ(object->GetValueNames(&names), S_OK);
    EXPECT_EQ(names, (QStringList{"color1field", "_Zelph_IcmTransform", "image"}));
    VARIANT read;
    EXPECT_EQ(object->GetValue("_Zelph_IcmTransform", &read), S_OK);
    EXPECT_EQ(read.vt, VT_R8);
    EXPECT_EQ(read.dblVal, 2.5);
    // The missing name is told by S_FALSE, not by an error. The variable still held a VT_R8 from
    // the call before, so the VT_EMPTY shows that the call cleared it.
    EXPECT_EQ(object->GetValue("missing", &read), S_FALSE);
    EXPECT_EQ(read.vt, VT_EMPTY);
    EXPECT_EQ(object->RemoveValue("color1field"), S_OK);
    EXPECT_EQ(object->RemoveValue("color1field"), S_FALSE);
    EXPECT_EQ(object->SetValue("", number), E_INVALIDARG);
    EXPECT_EQ(object->SetValue("object", Unknown(Object(KIND_GRID))), E_INVALIDARG);
}

namespace {

// Holds the collection that Parse filled and the same items as a plain list. Both own the items,
// so assigning an empty Parsed lets go of both at once.
struct Parsed {
    ParseItemsPtr items;
    QVector<ParseItemPtr> list;
};

// Parses the root as if it were drawn into the device rectangle and returns the items in the order
// Parse added them, with the root itself at position 0.
Parsed ParseRoot(const ImageObjectPtr& root, const QRect& device, LONG flags)
{
    TOvuSize size;
    root->GetFrame(&size);
    // Frames are given by their centre, so a page with its corner at the origin has its centre at
    // half its size: 4 x 2 inches gives (2, 1).
    const OvuFrame logical{size.units, size.width / 2, size.height / 2, size.width, size.height, 0};
    TOvuMapping mapping;
    SetMapping(&mapping, logical, device);
    Parsed parsed;
    EXPECT_EQ(CreateParseItems(&parsed.items), S_OK);
    // There is no parent item at the top, hence the null; items further down get theirs during
    // parsing.
    EXPECT_EQ(root->Parse(parsed.items.get(), nullptr, mapping, logical, ObjectAttributes{1, logical}, flags), S_OK);
    LONG count = 0;
    parsed.items->GetCount(&count);
    for (LONG i = 0; i < count; ++i) {
        std::shared_ptr<IUnknown> unknown;
        EXPECT_EQ(parsed.items->GetItem(Index(i), &unknown), S_OK);
        parsed.list.append(std::dynamic_pointer_cast<IImageParseItem>(unknown));
    }
    return parsed;
}

std::shared_ptr<IUnknown> ObjectOf(const ParseItemPtr& item)
{
    std::shared_ptr<IUnknown> object;
    item->GetObject(&object);
    return object;
}

} // namespace

TEST(ObjectComposite, ParseGivesParentsLogicalAndDeviceFrames)
{
    auto root = Make<IImageComposite>(KIND_COMPOSITE);
    ImageObjectPtr rootObject;
    QueryInterface(root, &rootObject);
    rootObject->SetFrame(TOvuSize{UNITS_INCH, 4, 2, 0});
    auto nested = Make<IImageComposite>(KIND_COMPOSITE);
    ImageObjectPtr nestedObject;
    QueryInterface(nested, &nestedObject);
    nestedObject->SetFrame(TOvuSize{UNITS_INCH, 2, 2, 0});
    const ImageObjectPtr fill = Object(KIND_FILL), inner = Object(KIND_GRID);
    const OvuFrame fillFrame{UNITS_INCH, 1, 1, 1, 0.5, 0};
    // The group's centre is at (3, 1) inches and it is turned by 0.25, where 1 is a full turn. It
    // covers the right half of the 4 x 2 inch page.
    const OvuFrame nestedFrame{UNITS_INCH, 3, 1, 2, 2, 0.25};
    // Relative values are shares of the parent. In the 2 x 2 inch group they give a centre at
    // (0.5, 1) and a size of 1 x 2 inches.
    const OvuFrame innerFrame{UNITS_RELATIVE, 0.25, 0.5, 0.5, 1, 0};
    root->Insert(VARIANT(), QString(), &fillFrame, nullptr, fill);
    root->Insert(VARIANT(), QString(), &nestedFrame, nullptr, nestedObject);
    nested->Insert(VARIANT(), QString(), &innerFrame, nullptr, inner);

    // 100 dpi: the page is 400 x 200 pixels.
    const Parsed parsed = ParseRoot(rootObject, QRect(0, 0, 400, 200), PARSE_NESTED);
    // A parent comes before its children: root, fill, nested, inner.
    ASSERT_EQ(parsed.list.size(), 4);
    EXPECT_EQ(ObjectOf(parsed.list[0]), std::static_pointer_cast<IUnknown>(rootObject));
    ParseItemPtr parent;
    parsed.list[0]->GetParent(&parent);
    EXPECT_FALSE(parent);

    OvuFrame frame, device;
    parsed.list[1]->GetFrame(&frame);
    parsed.list[1]->GetDeviceFrame(&device);
    EXPECT_EQ(frame, fillFrame);
    // One inch is 100 pixels here, so the centre (1, 1) becomes (100, 100) and the size 1 x 0.5
    // becomes 100 x 50.
    EXPECT_EQ(device, (OvuFrame{UNITS_DEVICE, 100, 100, 100, 50, 0}));
    parsed.list[1]->GetParent(&parent);
    EXPECT_EQ(parent, parsed.list[0]);

    // The nested item: its frame in its parent, its children below it, turned with it.
    EXPECT_EQ(ObjectOf(parsed.list[2]), std::static_pointer_cast<IUnknown>(nestedObject));
    parsed.list[3]->GetParent(&parent);
    EXPECT_EQ(parent, parsed.list[2]);
    parsed.list[3]->GetFrame(&frame);
    EXPECT_EQ(frame, innerFrame);
    parsed.list[3]->GetDeviceFrame(&device);
    // The inner grid is the left half of the nested group, which is turned a quarter
    // anticlockwise about (300, 100): its centre lies 50 pixels below that point.
    EXPECT_NEAR(device.cx, 300, 1e-9);
    // Before the turn the grid's centre is at (250, 100), 50 pixels left of the group's centre.
    // The quarter turn moves it to (300, 150). Width and height stay 100 x 200, since they are
    // measured along the object's own sides and the turn is kept in the angle.
    EXPECT_NEAR(device.cy, 150, 1e-9);
    EXPECT_NEAR(device.width, 100, 1e-9);
    EXPECT_NEAR(device.height, 200, 1e-9);
    EXPECT_DOUBLE_EQ(device.angle, 0.25);

    // Without the nested flag, the nested group's objects are left out.
    EXPECT_EQ(ParseRoot(rootObject, QRect(0, 0, 400, 200), 0).list.size(), 3);
}

TEST(ObjectComposite, SelectionKeepsChainsAndRebindsToNewParse)
{
    auto root = Make<IImageComposite>(KIND_COMPOSITE);
    ImageObjectPtr rootObject;
    QueryInterface(root, &rootObject);
    const ImageObjectPtr a = Object(KIND_FILL), b = Object(KIND_GRID);
    root->Insert(VARIANT(), QString(), nullptr, nullptr, a);
    root->Insert(VARIANT(), QString(), nullptr, nullptr, b);
    Parsed first = ParseRoot(rootObject, QRect(0, 0, 10, 10), 0);
    ASSERT_EQ(first.list.size(), 3);

    ParseItemArray selection;
    selection.AddParseItem(first.list[1]);
    selection.AddParseItem(first.list[2]);
    selection.AddParseItem(first.list[2]); // held twice
    // The root item is not selected itself, so after the next line it can live only through the
    // parent links of the selected items.
    std::weak_ptr<IImageParseItem> rootItem = first.list[0];
    first = Parsed(); // the selection alone keeps the items and their parents alive
    EXPECT_FALSE(rootItem.expired());
    EXPECT_EQ(selection.GetCount(), 3);

    // An unrelated change: every entry is rebound to the new item of its object.
    root->SetItemFrame(Unknown(b), OvuFrame{UNITS_RELATIVE, 0.2, 0.2, 0.1, 0.1, 0});
    // Parsing again makes new items for the same objects, so the selection has to find its entries
    // by object and not by item.
    Parsed second = ParseRoot(rootObject, QRect(0, 0, 10, 10), 0);
    EXPECT_TRUE(selection.SyncParseItems(second.items.get()));
    ASSERT_EQ(selection.GetCount(), 3);
    EXPECT_EQ(selection.GetParseItemAt(0), second.list[1]);
    EXPECT_EQ(selection.GetParseItemAt(1), second.list[2]);
    // Once the entries are rebound, nothing holds the first parse any more, and its root item goes
    // away.
    EXPECT_TRUE(rootItem.expired());

    // A removed object drops out; the twice-held item needs two removals.
    root->Remove(Unknown(a));
    // With a removed, b moves up to position 1 of the parse, so the checks below use list[1] for
    // it. Of the three entries, the two for b remain.
    Parsed third = ParseRoot(rootObject, QRect(0, 0, 10, 10), 0);
    EXPECT_TRUE(selection.SyncParseItems(third.items.get()));
    ASSERT_EQ(selection.GetCount(), 2);
    EXPECT_TRUE(selection.RemoveParseItem(third.list[1]));
    EXPECT_TRUE(selection.ContainsParseItem(third.list[1]));
    EXPECT_TRUE(selection.RemoveParseItem(third.list[1]));
    EXPECT_FALSE(selection.RemoveParseItem(third.list[1]));
    // The selection is empty at this point, so even position 0 is out of range and throws instead
    // of returning a null item.
    EXPECT_THROW(selection.RemoveParseItemAt(0), std::invalid_argument);
    EXPECT_THROW(selection.GetParseItemAt(-1), std::invalid_argument);

    // The root item matches only a root item; an empty collection empties the selection.
    selection.AddParseItem(third.list[0]);
    ParseItemsPtr empty;
    CreateParseItems(&empty);
    Parsed fourth = ParseRoot(rootObject, QRect(0, 0, 10, 10), 0);
    EXPECT_TRUE(selection.SyncParseItems(fourth.items.get()));
    EXPECT_EQ(selection.GetParseItemAt(0), fourth.list[0]);
    EXPECT_TRUE(selection.SyncParseItems(empty.get()));
    EXPECT_EQ(selection.GetCount(), 0);
    // The result tells whether the selection changed. It is already empty, so a full collection
    // adds nothing and the answer is false.
    EXPECT_FALSE(selection.SyncParseItems(fourth.items.get()));
    selection.AddParseItem(fourth.list[1]);
    // A null collection acts like an empty one: the entry just added is dropped and the change is
    // reported.
    EXPECT_TRUE(selection.SyncParseItems(nullptr));
    EXPECT_EQ(selection.GetCount(), 0);
}
