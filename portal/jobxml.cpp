/*
 * Turns an open job into the body of its XML document, for upload to the portal or for
 * information. WriteJobXml gathers folders, families, subjects and image fields into one Context,
 * sorted for steady output, and then hands that Context and a Writer to one function per kind of
 * element. The purpose decides two things throughout: how detail fields are named, and whether
 * images stand in sections of their own or inside the objects they are matched to. Elements point
 * to each other by GID, so the helpers in Context do the lookup for nearly every reference. Group
 * pages must be written before the layouts, because writing a page is what records the layout it
 * uses.
 */
#include "portal/jobxml.h"

#include "portal/xmlwriter.h"

#include "designer/cutmarks.h"
#include "designer/designs.h"
#include "document/core/document.h"
#include "document/details/details.h"
#include "document/groups/group.h"
#include "document/groups/groupcopycounts.h"
#include "document/images/imageprocessing.h"
#include "document/orders/customer.h"
#include "document/orders/order.h"
#include "document/orders/packages.h"
#include "document/people/familieslist.h"
#include "document/store/chromakey.h"
#include "document/store/jobinfo.h"
#include "document/store/ordercode.h"
#include "document/store/peopletypes.h"
#include "foundation/colorcorrect.h"
#include "foundation/pathhelpers.h"
#include "foundation/texthelpers.h"
#include "imaging/objects/frames.h"
#include "imaging/objects/imageobject.h"
#include "imaging/objects/kinds.h"
#include "platform/oledatetime.h"
#include "platform/widetext.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace portal {

// Both words are compared without regard to case. An empty purpose counts as "info", and a purpose
// that is neither word gets separate image sections like an upload but field names turned into
// element names.
const char* const kUploadPurpose = "upload";
const char* const kInPlacePurpose = "info";

namespace {

QString FromLatin1(const CStringA& text)
{
    return QString::fromLatin1(text.data(), int(text.size()));
}

// A detail value as the date it stands for; empty when it is none.
QByteArray DateToXmlText(const VARIANT& value)
{
    // Two checks are needed: the conversion can fail to give a date at all, and a value of type
    // VT_DATE can still hold a number outside the valid date range. Either way the text is empty,
    // and WriteDetailValues then leaves the value out.
    const VARIANT converted = ConvertDetailValue(value, DetailTypeDate);
    if (converted.vt != VT_DATE)
        return QByteArray();
    const COleDateTime date(converted.date);
    if (date.GetStatus() != COleDateTime::valid)
        return QByteArray();
    return DateText(date.ToQDateTime().date());
}

// The URL alphabet has "-" and "_" in place of "+" and "/", so the result holds no character that
// XML would need escaped. WriteImage relies on this when it joins the text straight into its
// markup.
QByteArray EncodeBase64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding);
}

// The type is the index into the words, so 3 gives "date" and 6 gives "graphic". The range check
// must grow with the table; a type outside it gives an empty word rather than a read past the end.
const char* FieldTypeWord(LONG type)
{
    static const char* const words[] = {"text", "integer", "read", "date", "currency", "boolean", "graphic"};
    return type >= 0 && type <= 6 ? words[type] : "";
}

// Indexed by kind like FieldTypeWord: 5 gives "birthdate" and 11 gives "sort". Entry 0 is an empty
// placeholder that keeps the other positions right; WriteDetailFields writes no attribute for kind
// 0.
const char* SpecialWord(LONG kind)
{
    static const char* const words[] = {"",      "name",     "first name", "last name", "middle name", "birthdate",
                                        "unique", "order",   "password",   "email",     "height",      "sort"};
    return kind >= 0 && kind <= 11 ? words[kind] : "";
}

bool IsUpload(const QString& purpose)
{
    return purpose.compare(QLatin1String(kUploadPurpose), Qt::CaseInsensitive) == 0;
}

// An empty purpose is taken as in place, so a caller that names none gets the images nested in
// their objects. IsUpload and IsInPlace cannot both be true for one purpose, but both can be
// false.
bool IsInPlace(const QString& purpose)
{
    return purpose.isEmpty() || purpose.compare(QLatin1String(kInPlacePurpose), Qt::CaseInsensitive) == 0;
}

// Makes a field name usable as an element name. Spaces become underscores, and a name that does
// not begin with a plain English letter gets an underscore in front: "Home room" becomes
// "Home_room", "2nd phone" becomes "_2nd_phone", and an empty name becomes "_". Two names that
// differ only in a space and an underscore end up the same.
QString ToXmlElementName(const QString& name)
{
    QString escaped = QString::fromUtf8(XmlText(name));
    // The empty test has to come first, since the letter test reads the first character.
    if (escaped.isEmpty() || !((escaped[0] >= 'a' && escaped[0] <= 'z') || (escaped[0] >= 'A' && escaped[0] <= 'Z')))
        escaped.prepend(QLatin1Char('_'));
    escaped.replace(QLatin1Char(' '), QLatin1Char('_'));
    return escaped;
}

// What the writing functions share during one run. It is filled by position in WriteJobXml, so
// adding or moving a member means changing that initializer as well. The document is held by
// reference and must outlive the Context.
struct Context {
    CTheDocument& document;
    QString purpose;
    bool upload;
    bool inPlace;
    QList<CObjectID> folders;
    // Begins with an empty ID that stands for the families outside the named sets, followed by the
    // real sets in ID order.
    QList<CObjectID> familySets;
    std::map<CObjectID, QList<CObjectID>> familiesBySet;
    QList<CObjectID> subjects;
    // Layout names of the group pages, unique without regard to case, as first written.
    std::map<QString, QString> layouts;
    // Kept here because images are written from several places, nested in objects or in their own
    // sections, and each needs the same field list.
    CDetailsFields imageFields;

    // An empty ID gives an empty text, so callers can pass on an optional reference without
    // testing it first.
    QString FolderGID(const CObjectID& folder)
    {
        return folder.IsEmpty() ? QString() : FromLatin1(document.GetFolderGID(folder));
    }
    QString FamilyGID(const CObjectID& family)
    {
        return family.IsEmpty() ? QString() : FromLatin1(document.GetFamilyGID(family));
    }
    // Also checks that the subject still exists, unlike the folder and family lookups. A match,
    // family member or group name that refers to a subject no longer in the job therefore gets an
    // empty reference.
    QString SubjectGID(const CObjectID& subject)
    {
        return !subject.IsEmpty() && document.ItemExists(subject) ? FromLatin1(document.GetItemGID(subject)) : QString();
    }

    // Sorts the list in place by GID without regard to case, and by object ID where the GIDs are
    // equal, so the order does not depend on how the document happened to return the list.
    template <typename Gid>
    void SortByGID(QList<CObjectID>& ids, Gid gid)
    {
        // Each GID is looked up once and kept beside its ID, as the sort would otherwise ask the
        // document again at every comparison.
        std::vector<std::pair<QString, CObjectID>> keyed;
        for (const CObjectID& id : ids)
            keyed.emplace_back(gid(id), id);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            const int order = a.first.compare(b.first, Qt::CaseInsensitive);
            return order != 0 ? order < 0 : a.second < b.second;
        });
        ids.clear();
        for (const auto& entry : keyed)
            ids.append(entry.second);
    }
    void SortFoldersByGID(QList<CObjectID>& ids)
    {
        SortByGID(ids, [this](const CObjectID& id) { return FolderGID(id); });
    }
};

// Declares the fields of one kind of object. The name must take the same form as in
// WriteDetailValues: the plain name for an upload, where values refer to it by attribute, and the
// element name otherwise, where it is the value's own element. Changing one side alone would leave
// values that match no declared field.
void WriteDetailFields(Writer& w, Context& c, const CDetailsFields& fields, int level)
{
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField& field = fields.GetAt(i);
        Tag tag("Field");
        if (c.upload)
            tag.Attr("name", field.Name);
        else
            tag.Attr("name", ToXmlElementName(field.Name).toUtf8());
        tag.Attr("type", QByteArray(FieldTypeWord(field.Type)));
        if (field.Special != 0)
            tag.Attr("special", QByteArray(SpecialWord(field.Special)));
        w.Line(level, tag.Empty());
    }
}

// The AsTags element is written even when neither slot has a text; only the lines inside depend on
// the slots.
void WriteTagSet(Writer& w, const CDetailsTagSet& tags, int level)
{
    w.Open(level, "AsTags");
    const QString unique = tags[CDetailsTagSet::SlotUnique].text;
    const QString matchTable = tags[CDetailsTagSet::SlotMatchTable].text;
    if (!unique.isEmpty())
        w.Line(level + 1, Tag("Unique").Attr("text", unique).Empty());
    if (!matchTable.isEmpty())
        w.Line(level + 1, Tag("MatchTable").Attr("text", matchTable).Empty());
    w.End(level, "AsTags");
}

// Writes one line per field that has a value, in the order of the fields and not of the values. A
// value whose field is not in the list is therefore not written. The text depends on the type:
// dates go through DateToXmlText, graphics become a name, and the rest use their display text.
void WriteDetailValues(Writer& w, Context& c, const CDetailsFields& fields, const CDetailsValues& values, int level)
{
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField& field = fields.GetAt(i);
        if (!values.HasValue(field.Id))
            continue;
        const VARIANT& value = values.GetValue(field.Id);
        QString text;
        if (field.Type == DetailTypeDate) {
            text = QString::fromLatin1(DateToXmlText(value));
        } else if (field.Type == DetailTypeGraphic) {
            // A graphic's value holds the object ID of the graphic as text. The ID means nothing
            // outside the job, so the graphic's name is written instead; an empty ID is not looked
            // up.
            const QString id = VariantToDisplayText(value);
            text = id.isEmpty() ? QString() : AsQString(c.document.GetGraphicName(CObjectID(id)));
        } else {
            text = VariantToDisplayText(value);
            // The limit holds for uploads only and counts UTF-16 units before escaping, so the
            // written text can be longer. A value of 70000 units is cut to its first 65535.
            if (c.upload)
                text.truncate(65535);
        }
        // Catches values that are stored but have no text, such as one that cannot be read as a
        // date or a graphic without a name.
        if (text.isEmpty())
            continue;
        if (c.upload)
            w.Line(level, Tag("Value").Attr("field", field.Name).WithText(text));
        else
            w.Line(level, Tag(ToXmlElementName(field.Name).toUtf8(), true).WithText(text));
    }
}

// Leaves out the element when nothing is stored. If values are stored but all give an empty text,
// an empty Details element is still written.
void WriteDetailsElement(Writer& w, Context& c, const CDetailsFields& fields, const CDetailsValues& values, int level)
{
    if (values.IsEmpty())
        return;
    w.Open(level, "Details");
    WriteDetailValues(w, c, fields, values, level + 1);
    w.End(level, "Details");
}

// The set gives the tags without duplicates and in its sorted order. An object with no tags still
// gets an empty Tags element.
void WriteTags(Writer& w, const std::set<CStringW>& tags, int level)
{
    w.Open(level, "Tags");
    for (const CStringW& tag : tags)
        w.Line(level + 1, Tag("Tag").Attr("value", AsQString(tag)).Empty());
    w.End(level, "Tags");
}

// Writes the bundles first, then the loose group prices, then the loose portraits. The positions
// only carry a code; description and price are looked up by it.
void WritePackages(Writer& w, const CPackages& packages, int level)
{
    for (auto pos = packages.FirstPackage(); pos.IsValid(); pos = packages.NextPackage(pos)) {
        const CStringW& code = pos.GetString();
        w.Line(level, Tag("Bundle")
                          .Attr("code", AsQString(code))
                          .Attr("description", AsQString(packages.GetPackageDescription(code)))
                          .Attr("cost", CurrencyText(packages.GetPackagePrice(code)))
                          .Empty());
    }
    // The status is tested and not the amount, so a price of zero is written while a price that is
    // not set leaves the line out. The traditional price below follows the same rule.
    if (packages.GetCompositeGroupPrice().GetStatus() == COleCurrency::valid)
        w.Line(level, Tag("LooseCompositeGroup").Attr("cost", CurrencyText(packages.GetCompositeGroupPrice())).Empty());
    if (packages.GetTraditionalGroupPrice().GetStatus() == COleCurrency::valid)
        w.Line(level,
               Tag("LooseTraditionalGroup").Attr("cost", CurrencyText(packages.GetTraditionalGroupPrice())).Empty());
    for (auto pos = packages.FirstComponent(); pos.IsValid(); pos = packages.NextComponent(pos)) {
        const CStringW& code = pos.GetString();
        w.Line(level, Tag("LoosePortrait")
                          .Attr("code", AsQString(code))
                          .Attr("cost", CurrencyText(packages.GetComponentPrice(code)))
                          .Empty());
    }
}

// Writes one image with its corrections, match, folder and details. With inside set, the image
// stands within the object it is matched to, so the number comment and the target of the match are
// left out as the enclosing element already tells them.
void WriteImage(Writer& w, Context& c, const CObjectID& image, int level, bool inside)
{
    CTheDocument& d = c.document;
    const int number = d.GetImageNumber(image);
    if (!inside)
        w.Comment(level, QString::number(number));
    Tag tag("Image");
    tag.Attr("no", Integer(number)).Attr("id", FromLatin1(d.GetImageGID(image)));
    tag.AttrIfNotEmpty("key", AsQString(d.GetImageKey(image)));
    tag.AttrIfNotEmpty("filename", AsQString(d.GetImageFileName(image, true)));
    const LONG quarter = d.GetImageAdjustments(image).Rotate;
    // An upload always gets the quarter turns as stored, and any further rotation as an attribute
    // of its own. Otherwise the turns are written in degrees and only when there are some: 1 gives
    // 90, 2 gives 180 and 3 gives -90.
    if (c.upload) {
        tag.Attr("orientation", Integer(quarter));
        const int rotation = d.GetImageRotation(image);
        if (rotation != 0)
            tag.Attr("rotation", Integer(rotation));
    } else if (quarter != 0) {
        tag.Attr("rotate", QByteArray(quarter == 1 ? "90" : quarter == 2 ? "180" : quarter == 3 ? "-90" : "0"));
    }
    w.Line(level, tag.Open());

    const ChromaKey key = d.GetImageChromaKey(image);
    // Only a key that is switched on and of kind 1 is written. The profile is always included
    // then, while the two sample lists appear only when they hold samples.
    if (key.IsOn && key.Kind == 1) {
        w.Open(level + 1, "ChromaKey");
        w.Line(level + 2, "<Profile type=\"primatte\">" + EncodeBase64Url(QByteArray::fromStdString(key.Profile)) +
                              "</Profile>");
        if (!key.Opaque.isEmpty())
            w.Line(level + 2, "<Opaque>" + EncodeBase64Url(QByteArray::fromStdString(FormatChromaKeySamples(key.Opaque))) +
                                  "</Opaque>");
        if (!key.Garbage.isEmpty())
            w.Line(level + 2,
                   "<Garbage>" + EncodeBase64Url(QByteArray::fromStdString(FormatChromaKeySamples(key.Garbage))) +
                       "</Garbage>");
        w.End(level + 1, "ChromaKey");
    }

    // The scale is written as whole hundredths with the rest cut off, not rounded: 1.259 becomes
    // 125.9 and is written as 125.
    const CCropScale crop = d.GetImageCropScale(image, CObjectID());
    w.Line(level + 1, Tag("CropScale")
                          .Attr("crop_x", SignedHundredths(crop.CropX))
                          .Attr("crop_y", SignedHundredths(crop.CropY))
                          .Attr("scale", Integer(qint64(std::trunc(crop.Scale * 100.0))))
                          .Empty());
    const CColorCorrect color = d.GetImageColorCorrection(image);
    w.Line(level + 1, Tag("ColorCorrect")
                          .Attr("brightness", SignedInteger(color.Intensity))
                          .Attr("contrast", SignedInteger(color.Contrast))
                          .Attr("red", SignedInteger(color.Red))
                          .Attr("green", SignedInteger(color.Green))
                          .Attr("blue", SignedInteger(color.Blue))
                          .Attr("saturation", SignedInteger(color.Saturation))
                          .Empty());

    // Having a match entry is not enough, since an entry can exist without being matched to
    // anything; such an image gets no Match element.
    if (d.HasImageMatchEntry(image)) {
        const CObjectID entry = d.GetImageMatchEntry(image);
        if (d.IsMatched(entry)) {
            Tag match("Match");
            // The tests run in order and the first that holds gives the type together with its
            // reference. A match that fits none of them is still written, as "unknown", so its
            // locked, primary and pose attributes are kept.
            if (!inside) {
                if (d.IsMatchedToItem(entry))
                    match.Attr("type", QByteArray("subject")).Attr("subject", c.SubjectGID(d.GetMatchItem(entry)));
                else if (d.IsMatchedToFamily(entry))
                    match.Attr("type", QByteArray("family")).Attr("family", c.FamilyGID(d.GetMatchFamily(entry)));
                else if (d.IsMatchedToFolder(entry))
                    match.Attr("type", QByteArray("folder")).Attr("folder", c.FolderGID(d.GetMatchFolder(entry)));
                else if (d.IsMatchedToMiscellaneous(entry))
                    match.Attr("type", QByteArray("miscellaneous")).Attr("text", AsQString(d.GetMatchText(entry)));
                else
                    match.Attr("type", QByteArray("unknown"));
            }
            if (d.IsMatchLocked(entry))
                match.Attr("locked", QByteArray("yes"));
            if (d.IsMatchPrimary(entry))
                match.Attr("primary", QByteArray("yes"));
            // An image can carry several poses in one attribute, joined by semicolons: "A" and "B"
            // become "A;B".
            QStringList poses;
            for (const CStringW& pose : d.GetImagePoses(image))
                poses.append(AsQString(pose));
            if (!poses.isEmpty())
                match.Attr("pose", poses.join(QLatin1Char(';')));
            w.Line(level + 1, match.Empty());
        }
    }
    if (d.HasImageFolder(image))
        w.Line(level + 1, Tag("Folder").Attr("id", c.FolderGID(d.GetImageFolder(image))).Empty());
    WriteDetailsElement(w, c, c.imageFields, d.GetImageDetailValues(image), level + 1);
    w.End(level, "Image");
}

// Writes the images as sections at the top level, used when they are not nested in their objects.
// The numbers select the images in GetImagesOfType and belong to the set words beside them. A
// section without images is left out.
void WriteImagesSections(Writer& w, Context& c)
{
    const struct {
        int type;
        const char* set;
    } sections[] = {{-2, "individual"}, {-1, "group"}};
    for (const auto& section : sections) {
        const QList<CObjectID> images = c.document.GetImagesOfType(section.type);
        if (images.isEmpty())
            continue;
        w.Line(1, Tag("Images").Attr("set", QByteArray(section.set)).Open());
        for (const CObjectID& image : images)
            WriteImage(w, c, image, 2, false);
        w.End(1, "Images");
        w.Blank();
    }
}

// An object's tag: its identifier, then its key where it has one.
Tag ObjectTag(const char* name, const QString& gid, const CStringW& key)
{
    Tag tag(name);
    tag.Attr("id", gid);
    tag.AttrIfNotEmpty("key", AsQString(key));
    return tag;
}

// The start every object's element shares: its name as a comment, the opened tag, its details
// and, for an upload in place, the images matched to it (asked for only then).
template <class MatchedImages>
void OpenObject(Writer& w, Context& c, const CStringW& name, const Tag& tag, const CDetailsFields& fields,
                const CDetailsValues& values, MatchedImages matched, int level)
{
    w.Comment(level, AsQString(name));
    // The element is left open on purpose. Each caller adds its own children and must then write
    // the closing tag with the same name and level.
    w.Line(level, tag.Open());
    WriteDetailsElement(w, c, fields, values, level + 1);
    // Matched images are nested only for an in-place document, the same case in which WriteJobXml
    // skips WriteImagesSections. The two tests must stay opposite, or images would appear twice or
    // not at all.
    if (c.inPlace) {
        for (const CObjectID& image : matched())
            WriteImage(w, c, image, level + 1, true);
    }
}

// Folders form a flat list in GID order and name their parent by GID. A parent can therefore come
// after its children, and a reader can only link them once it has read all folders.
void WriteFolder(Writer& w, Context& c, const CDetailsFields& fields, const CObjectID& folder, int level)
{
    CTheDocument& d = c.document;
    Tag tag = ObjectTag("Folder", c.FolderGID(folder), d.GetFolderKey(folder));
    tag.Attr("name", AsQString(d.GetFolderName(folder)));
    const CObjectID parent = d.GetParentFolder(folder);
    if (!parent.IsEmpty())
        tag.Attr("parent", c.FolderGID(parent));
    OpenObject(w, c, d.GetFolderDisplayName(folder), tag, fields, d.GetFolderDetailValues(folder),
               [&] { return d.GetFolderMatchedImages(folder); }, level);
    // This Image only refers to the folder's own picture and has nothing but an id. The nested
    // images from WriteImage have the same element name but also carry a number and children.
    if (d.HasFolderImage(folder))
        w.Line(level + 1, Tag("Image").Attr("id", FromLatin1(d.GetImageGID(d.GetFolderImage(folder)))).Empty());
    WriteTags(w, d.GetFolderTags(folder), level + 1);
    w.End(level, "Folder");
}

// Writes the order a subject has placed in advance, or nothing when there is none. The document
// keeps such orders by kind and key of the object, so the subject is wrapped in a COrderObject
// that is used for each query below.
void WritePreOrder(Writer& w, Context& c, const CObjectID& subject, int level)
{
    CTheDocument& d = c.document;
    COrderObject object;
    object.kind = COrderObject::Subject;
    object.key = subject;
    if (!d.HasPreOrder(object, CStringW()))
        return;
    const CStringW code = d.GetOrderCode(object, CStringW());
    Tag tag("Order");
    tag.Attr("code", AsQString(code));
    tag.Attr("cost", CurrencyText(d.GetPreOrderPrice(object, CStringW())));
    tag.Attr("paid", QByteArray(d.GetObjectHasPaid(object, CStringW()) ? "yes" : "no"));
    tag.AttrIfNotEmpty("comment", AsQString(d.GetObjectPaymentComment(object, CStringW())));
    if (d.IsObjectRetouchPending(object))
        tag.Attr("retouch", QByteArray("yes"));
    w.Line(level, tag.Open());
    COrderCode parsed;
    // The raw code is already in the Order tag, so a code that cannot be parsed loses only the
    // list of packages and not the order. How the code is read depends on whether the job is an
    // SQL job.
    if (parsed.Parse(code, d.IsSqlJob()) && parsed.GetCount() > 0) {
        w.Open(level + 1, "Packages");
        for (const COrderCodeLine& line : parsed.lines) {
            Tag package("Package");
            package.Attr("code", AsQString(line.packageCode)).Attr("copies", Integer(unsigned(line.copies)));
            package.AttrIfNotEmpty("options", AsQString(line.GetAttributesText()));
            w.Line(level + 2, package.Empty());
        }
        w.End(level + 1, "Packages");
    }
    w.End(level, "Order");
}

// Writes a subject with its home folder as an attribute and its other folders as child elements:
// Copy for each further folder it is in, Association for each folder it is related to, with the
// label of that relation.
void WriteSubject(Writer& w, Context& c, const CDetailsFields& fields, const CObjectID& subject, int level)
{
    CTheDocument& d = c.document;
    Tag tag = ObjectTag("Subject", c.SubjectGID(subject), d.GetItemKey(subject));
    // Stays empty when the subject has no folder. The home attribute is then left out, and the
    // comparison with the further folders below excludes none that has an ID.
    CObjectID home;
    if (d.HasItemFolder(subject))
        home = d.GetItemFolder(subject);
    if (!home.IsEmpty())
        tag.Attr("home", c.FolderGID(home));
    tag.AttrIfNotEmpty("label", AsQString(d.GetItemLabel(subject)));
    OpenObject(w, c, d.GetItemDisplayName(subject), tag, fields, d.GetItemDetailValues(subject),
               [&] { return d.GetItemMatchedImages(subject); }, level);
    WritePreOrder(w, c, subject, level + 1);
    QList<CObjectID> further = d.GetItemFolderSet(subject);
    QList<CObjectID> related = d.GetItemRelationships(subject);
    if (!further.isEmpty() || !related.isEmpty()) {
        // Both lists are local copies, so sorting them changes only the order of the output.
        c.SortFoldersByGID(further);
        c.SortFoldersByGID(related);
        for (const CObjectID& folder : further) {
            // The folder set can include the home folder, which the home attribute already names.
            // With home A and the set A, B, C, only B and C become copies.
            if (folder != home)
                w.Line(level + 1, Tag("Copy").Attr("folder", c.FolderGID(folder)).Empty());
        }
        for (const CObjectID& folder : related) {
            w.Line(level + 1, Tag("Association")
                                  .Attr("folder", c.FolderGID(folder))
                                  .Attr("label", AsQString(d.GetItemRelationship(subject, folder)))
                                  .Empty());
        }
    }
    w.End(level, "Subject");
}

// Writes a family with its tags and members. A member only refers to the subject by GID; the
// subject itself is written in the Subjects section.
void WriteFamily(Writer& w, Context& c, const CDetailsFields& fields, const CObjectID& family, int level)
{
    CTheDocument& d = c.document;
    Tag tag = ObjectTag("Family", c.FamilyGID(family), d.GetFamilyKey(family));
    tag.Attr("name", AsQString(d.GetFamilyName(family)));
    OpenObject(w, c, d.GetFamilyDisplayName(family), tag, fields, d.GetFamilyDetailValues(family),
               [&] { return d.GetFamilyMatchedImages(family); }, level);
    WriteTags(w, d.GetFamilyTags(family), level + 1);
    QList<CObjectID> members = d.GetFamilyItems(family);
    // Members are listed by GID and not by their place in the family. That place goes out as the
    // sort-order attribute, so a reader that wants the family's order must sort by it.
    c.SortByGID(members, [&c](const CObjectID& id) { return c.SubjectGID(id); });
    w.Open(level + 1, "Members");
    for (const CObjectID& member : members) {
        const CFamilyMemberInfo info = d.GetFamilyMemberInfo(family, member);
        Tag tag("Member");
        tag.Attr("type", QByteArray("subject")).Attr("subject", c.SubjectGID(member));
        tag.AttrIfNotEmpty("sort-order", AsQString(info.SortOrder));
        if (info.Responsible)
            tag.Attr("responsibility", QByteArray("1"));
        w.Line(level + 2, tag.Empty());
    }
    w.End(level + 1, "Members");
    w.End(level, "Family");
}

// Customers and orders

const char* SourceWord(int group)
{
    switch (group) {
    case 0: return "paper";
    case 1: return "online";
    case 2: return "ZurodOzu";
    default: return "";
    }
}

// A variant other than 1 or 2 gives an empty word. WriteOrder still writes the attribute then, as
// it does for an unknown source.
const char* DestinationWord(int variant)
{
    return variant == 1 ? "pre-order" : variant == 2 ? "Fulfill" : "";
}

// Indexed by the target kind of an order item: 0 gives "subject" and 4 gives "family". The
// shoot-key attribute written next to it is to be read according to this word.
const char* ShootTypeWord(int type)
{
    static const char* const words[] = {"subject", "folder", "ticket", "job", "family"};
    return type >= 0 && type <= 4 ? words[type] : "";
}

// Writes one Line element per line of the address. TextElement is used and not TextElementIf, so a
// blank line in the middle keeps its place: three lines with an empty second one give three
// elements.
void WriteAddress(Writer& w, const QString& address, int level)
{
    if (address.isEmpty())
        return;
    w.Open(level, "Address");
    for (const QString& line : address.split(QLatin1Char('\n')))
        w.TextElement(level + 1, "Line", line);
    w.End(level, "Address");
}

// The name and postal address a customer and an order's delivery both carry.
template <class Record>
void WriteNameAndAddress(Writer& w, const Record& r, int level)
{
    // Record can be any type that has these members under these names; CCustomerRecord and COrder
    // are the two used here. Renaming a member in one of them breaks the build at this template.
    w.TextElementIf(level, "Lastname", AsQString(r.Lastname));
    w.TextElementIf(level, "Firstname", AsQString(r.Firstname));
    WriteAddress(w, AsQString(r.Address), level);
    w.TextElementIf(level, "City", AsQString(r.City));
    w.TextElementIf(level, "State", AsQString(r.State));
    w.TextElementIf(level, "Postal", AsQString(r.Postal));
    w.TextElementIf(level, "Country", AsQString(r.Country));
    w.TextElementIf(level, "CountryCode", AsQString(r.CountryCode));
}

void WriteCustomer(Writer& w, const CCustomerRecord& customer, int level)
{
    w.Comment(level, AsQString(customer.CustomerKey));
    w.Line(level, Tag("Customer").Attr("key", AsQString(customer.CustomerKey)).AttrIfNotEmpty("username", AsQString(customer.Username)).Open());
    WriteNameAndAddress(w, customer, level + 1);
    w.TextElementIf(level + 1, "Email", AsQString(customer.Email));
    w.TextElementIf(level + 1, "Phone", AsQString(customer.Phone));
    w.End(level, "Customer");
}

// Shared by the images of a product and the image list of the whole item, so both have the same
// form. Image and background are keys and are left out when empty, while the sequence is always
// written.
QByteArray OrderImageLine(const COrderComponentImage& image)
{
    Tag tag("Image");
    tag.Attr("sequence", Integer(image.Sequence));
    tag.AttrIfNotEmpty("image", AsQString(image.ImageKey));
    tag.AttrIfNotEmpty("background", AsQString(image.BackgroundKey));
    return tag.Empty();
}

QByteArray Money(const COleCurrency& value)
{
    return CurrencyText(value);
}

// Tells whom or what an order item is for, from two independent sources: the contact data in the
// item itself and an optional identification object. Nothing is written when both are missing.
void WriteIdentify(Writer& w, const COrderItem& item, int level)
{
    const bool contact = !item.ContactName.empty() || !item.ContactPhone.empty() || !item.ContactEmail.empty();
    if (!item.Identification && !contact)
        return;
    w.Open(level, "Identify");
    if (contact) {
        w.Open(level + 1, "Contact");
        w.TextElementIf(level + 2, "Name", AsQString(item.ContactName));
        w.TextElementIf(level + 2, "Phone", AsQString(item.ContactPhone));
        w.TextElementIf(level + 2, "Email", AsQString(item.ContactEmail));
        w.TextElementIf(level + 2, "Notes", AsQString(item.ContactNotes));
        w.End(level + 1, "Contact");
    }
    // Borrowed from the item, which keeps ownership. It is null when only contact data is present,
    // hence the test before HasData.
    const COrderItemIdentifiyObject* identify = item.Identification.get();
    // Writes one element with the given parts as children in the order listed, leaving out the
    // parts that are empty.
    const auto write = [&](const char* element, const std::vector<std::pair<const char*, CStringW>>& parts) {
        w.Open(level + 1, element);
        for (const auto& part : parts)
            w.TextElementIf(level + 2, part.first, AsQString(part.second));
        w.End(level + 1, element);
    };
    if (identify && identify->HasData()) {
        // The real type of the object decides which element is written, as each kind offers
        // different parts. A new kind of identification needs a branch here; without one, nothing
        // is written for it.
        if (const auto* folder = dynamic_cast<const COrderItemIdentifiyFolder*>(identify))
            write("Folder", {{"Name", folder->GetName()}, {"ID", folder->GetID()}, {"Folder", folder->GetFolder()},
                             {"Extra", folder->GetExtra()}});
        else if (const auto* subject = dynamic_cast<const COrderItemIdentifiySubject*>(identify))
            write("Subject", {{"Firstname", subject->GetFirstname()}, {"Lastname", subject->GetLastname()},
                              {"ID", subject->GetID()}, {"Folder", subject->GetFolder()}, {"Extra", subject->GetExtra()}});
        else if (const auto* family = dynamic_cast<const COrderItemIdentifiyFamily*>(identify))
            write("Family", {{"Name", family->GetName()}, {"Members", family->GetMembers()}, {"ID", family->GetID()},
                             {"Folder", family->GetFolder()}, {"Extra", family->GetExtra()}});
    }
    w.End(level, "Identify");
}

// Writes one order: delivery, charges and payment first, then each item with its identification,
// products, images and texts. It needs only the order itself, not the document, so everything it
// refers to is given by key.
void WriteOrder(Writer& w, const COrder& order, int level)
{
    w.Comment(level, AsQString(order.OrderKey));
    Tag tag("Order");
    tag.Attr("key", AsQString(order.OrderKey));
    tag.Attr("source", QByteArray(SourceWord(order.GetSourceGroup())));
    tag.Attr("destination", QByteArray(DestinationWord(order.GetSourceVariant())));
    // The date takes the short format of the system's locale, so its text varies between
    // computers, unlike the dates that go through DateText. An invalid date leaves the attribute
    // empty.
    tag.Attr("date", order.OrderDate.isValid() ? QLocale::system().toString(order.OrderDate, QLocale::ShortFormat)
                                                : QString());
    tag.AttrIfNotEmpty("customer", AsQString(order.CustomerKey));
    w.Line(level, tag.Open());
    w.Open(level + 1, "Delivery");
    WriteNameAndAddress(w, order, level + 2);
    w.End(level + 1, "Delivery");
    w.TextElementIf(level + 1, "Email", AsQString(order.Email));
    w.TextElementIf(level + 1, "Notes", AsQString(order.Notes));
    w.Line(level + 1, Tag("Charges").AttrIfNotEmpty("currency", AsQString(order.Currency)).Open());
    const struct {
        const char* type;
        COleCurrency value;
    } charges[] = {{"products", order.ProductsCost},
                   {"discount", order.Discount},
                   {"postage", order.PostageCost},
                   {"tax", order.Tax},
                   {"cc-surcharge", order.CcSurcharge}};
    for (const auto& charge : charges) {
        // Compares the raw amount, which counts ten-thousandths of the currency unit, so 12.50 is
        // 125000 here. Only an exact zero is left out; a negative amount is written.
        if (charge.value.m_cur.int64 != 0)
            w.Line(level + 2, Tag("Charge").Attr("type", QByteArray(charge.type)).Attr("value", Money(charge.value)).Empty());
    }
    w.End(level + 1, "Charges");
    Tag payment("Payment");
    // Written as a number, whereas the paid attribute in WritePreOrder is "yes" or "no".
    payment.Attr("paid", Integer(qint16(order.Paid)));
    payment.AttrIfNotEmpty("pmt-method", AsQString(order.PmtMethod));
    payment.AttrIfNotEmpty("pmt-reference", AsQString(order.PmtReference));
    payment.AttrIfNotEmpty("pmt-cc-type", AsQString(order.PmtCcType));
    payment.AttrIfNotEmpty("pmt-cc-number", AsQString(order.PmtCcNumber));
    if (order.PmtAmount.m_cur.int64 != 0)
        payment.Attr("pmt-amount", Money(order.PmtAmount));
    payment.AttrIfNotEmpty("pmt-currency", AsQString(order.PmtCurrency));
    payment.AttrIfNotEmpty("pmt-failure-reason", AsQString(order.PmtFailureReason));
    w.Line(level + 1, payment.Empty());

    for (const COrderItem& item : order.Items) {
        Tag itemTag("Item");
        itemTag.Attr("key", AsQString(item.OrderItemKey));
        itemTag.Attr("shoot-type", QByteArray(ShootTypeWord(item.TargetKind)));
        itemTag.Attr("shoot-key", AsQString(item.TargetKey));
        itemTag.Attr("offer", AsQString(item.OfferKey));
        itemTag.Attr("package", AsQString(item.PackageKey));
        itemTag.AttrIfNotEmpty("package-code", AsQString(item.PackageCode));
        itemTag.AttrIfNotEmpty("package-name", AsQString(item.PackageName));
        itemTag.AttrIfNotEmpty("package-qualifier", AsQString(item.PackageQualifier));
        itemTag.AttrIfNotEmpty("package-options", AsQString(item.PackageOptions));
        itemTag.Attr("copies", Integer(item.Copies));
        itemTag.Attr("cost", Money(item.Cost));
        w.Line(level + 1, itemTag.Open());
        WriteIdentify(w, item, level + 2);
        if (!item.Components.isEmpty()) {
            w.Open(level + 2, "Component");
            for (const COrderComponent& component : item.Components) {
                Tag product("Product");
                product.Attr("key", AsQString(component.ProductKey));
                product.AttrIfNotEmpty("options", AsQString(component.ProductOptions));
                product.AttrIfNotEmpty("template-code", AsQString(component.TemplateCode));
                product.Attr("copies", Integer(component.Copies));
                if (component.DigitalDPI != 0)
                    product.Attr("digital-dpi", Integer(component.DigitalDPI));
                w.Line(level + 3, product.Empty());
                // The Images element follows the Product line, which is already closed, and is not
                // a child of it. A reader has to assign the images to the product just before
                // them.
                if (!component.Images.isEmpty()) {
                    w.Open(level + 4, "Images");
                    for (const COrderComponentImage& image : component.Images)
                        w.Line(level + 5, OrderImageLine(image));
                    w.End(level + 4, "Images");
                }
            }
            w.End(level + 2, "Component");
        }
        // The item's own image list, written in addition to the images of the single products
        // above.
        const QList<COrderComponentImage> distinct = item.GetDistinctImages();
        if (!distinct.isEmpty()) {
            w.Open(level + 2, "Images");
            for (const COrderComponentImage& image : distinct)
                w.Line(level + 3, OrderImageLine(image));
            w.End(level + 2, "Images");
        }
        if (!item.Texts.empty()) {
            w.Open(level + 2, "Texts");
            for (const auto& text : item.Texts)
                w.Line(level + 3, Tag("Text").Attr("name", AsQString(text.first)).Attr("value", AsQString(text.second)).Empty());
            w.End(level + 2, "Texts");
        }
        w.End(level + 1, "Item");
    }
    w.End(level, "Order");
}

// Writes the orders that did not come in on paper, and before them the customers they refer to.
// Both container elements are written even when there are no such orders.
void WriteCustomersAndOrders(Writer& w, Context& c, int level)
{
    CTheDocument& d = c.document;
    // Only keys are collected in the first pass, because the customers have to be written before
    // the orders. Each order is then read from the document again when its turn comes.
    QList<CStringW> customers;
    QList<CStringW> orders;
    for (const CStringW& key : d.GetOrders()) {
        const COrder order = d.GetOrder(key);
        // Source group 0 is the paper orders, as in SourceWord. The test comes before the customer
        // key is collected, so a customer with paper orders only is left out too.
        if (order.GetSourceGroup() == 0)
            continue;
        // An order without a customer is still written; WriteOrder then leaves out its customer
        // attribute.
        if (!order.CustomerKey.empty())
            customers.append(order.CustomerKey);
        orders.append(order.OrderKey);
    }
    w.Open(level, "Customers");
    for (const CStringW& key : customers)
        WriteCustomer(w, d.GetCustomer(d.FindCustomerByKey(key)), level + 1);
    w.End(level, "Customers");
    w.Open(level, "Orders");
    for (const CStringW& key : orders)
        WriteOrder(w, d.GetOrder(key), level + 1);
    w.End(level, "Orders");
}

// Group pages and layouts

void WriteGroupPage(Writer& w, Context& c, const CObjectID& group, int level)
{
    // Each page is written in three parts: its attributes, its images and the names by row. On the
    // way out it records its layout in the Context, which the Layouts section depends on.
    CTheDocument& d = c.document;
    const QString name = AsQString(d.GetGroupName(group));
    const QString layout = d.GetGroupVersions(group).BaseVersion.PageLayout.toQString();
    w.Comment(level, name);
    Tag tag("Page");
    tag.Attr("id", group.toQString());
    if (c.upload)
        tag.AttrIfNotEmpty("key", AsQString(d.GetGroupKey(group)));
    tag.Attr("folder", c.FolderGID(d.GetGroupFolder(group)));
    tag.Attr("name", name);
    tag.Attr("layout", layout);
    tag.Attr("copies", Integer(d.GetGroupCopyCounts(group, -1).Total()));
    const SHORT extras = d.GetGroupCopies(group).ExtraCopies;
    if (extras != 0)
        tag.Attr("extras", Integer(extras));
    w.Line(level, tag.Open());
    const QList<CGroupImage> images = d.GetGroupImages(group);
    if (!images.isEmpty()) {
        w.Line(level + 1, Tag("Images").Attr("default", images.first().ImageId.toQString()).Open());
        for (const CGroupImage& image : images) {
            Tag entry("Image");
            // An image that no longer exists keeps its entry with an empty reference, so its
            // description and layout are not lost and the entries after it keep their positions.
            const bool exists = !image.ImageId.IsEmpty() && d.ImageExists(image.ImageId);
            entry.Attr("image", exists ? FromLatin1(d.GetImageGID(image.ImageId)) : QString());
            entry.AttrIfNotEmpty("description", AsQString(image.Description));
            entry.AttrIfNotEmpty("layout", image.Layout.toQString());
            w.Line(level + 2, entry.Empty());
        }
        w.End(level + 1, "Images");
    }
    const CGroupNames names = d.GetGroupNames(group);
    if (names.GetRowCount() > 0) {
        w.Open(level + 1, "RowNames");
        for (int row = 0; row < names.GetRowCount(); ++row) {
            w.Line(level + 2, Tag("Row").Attr("description", AsQString(names.GetRow(row).description)).Open());
            for (int i = 0; i < names.GetNameCount(row); ++i) {
                const CGroupNamePosition& position = names.GetName(row, i);
                Tag entry("Name");
                // The type decides which further attribute follows: 1 has a text, 2 has a subject
                // and 0 has neither. Prefix and suffix can go with each of them.
                const char* type = position.type == 0 ? "blank" : position.type == 1 ? "text" : position.type == 2 ? "subject" : "";
                entry.Attr("type", QByteArray(type));
                if (position.type == 2)
                    entry.Attr("subject", c.SubjectGID(position.subjectId));
                if (position.type == 1)
                    entry.Attr("text", AsQString(position.text));
                entry.AttrIfNotEmpty("prefix", AsQString(position.prefix));
                entry.AttrIfNotEmpty("suffix", AsQString(position.suffix));
                w.Line(level + 3, entry.Empty());
            }
            w.End(level + 2, "Row");
        }
        w.End(level + 1, "RowNames");
    }
    w.End(level, "Page");
    // Emplace keeps the entry that is already there, so a later page that spells the same layout
    // in other letter case adds nothing. A page's layout attribute can thus differ in case from
    // the id in the Layouts section.
    c.layouts.emplace(layout.toCaseFolded(), layout);
}

// The designs of traditional group pages.
constexpr int kGroupDesignSet = 6;

// Describes a layout that the group pages use, from the design of the same name. The designs
// pointer can be null; that case is handled like a missing design.
void WriteLayout(Writer& w, CDesigns* designs, const QString& layout, int level)
{
    Tag tag("Layout");
    tag.Attr("id", layout);
    CDesignSet* set = designs ? &designs->GetSet(kGroupDesignSet) : nullptr;
    // The Layout element is written even without a design, so the id used by the pages is still
    // found in the document, with an XML comment inside in place of the description.
    if (!set || !CDesigns::HasDesign(*set, layout)) {
        w.Line(level, tag.Open());
        w.Line(level + 1, "<!-- template file not found -->");
        w.End(level, "Layout");
        return;
    }
    const DesignObjectPtr design = CDesigns::GetDesignImage(*set, layout, true);
    std::shared_ptr<ovuImage::IImageObject> object;
    ovuImage::TOvuSize page;
    // The steps depend on each other and stop at the first that fails: the design must load, offer
    // the image interface and tell its frame. Only then does page hold usable values, so each
    // later use of it is guarded by sized.
    const bool sized = design && SUCCEEDED(ovuImage::QueryInterface(design, &object)) && SUCCEEDED(object->GetFrame(&page));
    if (sized)
        tag.Attr("size", FormatLayoutSize(page.units, page.width, page.height));
    tag.AttrIfNotEmpty("description", CDesigns::GetDesignTitle(*set, layout));
    tag.AttrIfNotEmpty("key", CDesigns::GetDesignKey(*set, layout));
    tag.AttrIfNotEmpty("price_code", CDesigns::GetDesignPriceCode(*set, layout));
    tag.AttrIfNotEmpty("size_code", CDesigns::GetDesignSizeCode(*set, layout));
    w.Line(level, tag.Open());
    const QStringList parts = CDesigns::GetDesignStrings(*set, layout);
    if (!parts.isEmpty()) {
        w.Open(level + 1, "Parts");
        for (const QString& part : parts)
            w.Line(level + 2, Tag("Part").Attr("layout", GetPathFileTitle(part)).Empty());
        w.End(level + 1, "Parts");
    }
    // Cut marks are turned into pieces using the units and size of the page, so they are skipped
    // when the size is not known.
    const CCutMarks* marks = sized ? CDesigns::GetCutMarks(*set, layout) : nullptr;
    const QList<QSizeF> pieces = marks ? marks->GetUnits(page.units, page.width, page.height) : QList<QSizeF>();
    if (!pieces.isEmpty()) {
        w.Open(level + 1, "Units");
        for (const QSizeF& piece : pieces) {
            // The smaller side comes first whichever way the piece lies: a piece 7 wide and 5 high
            // on a page in inches gives "5x7inch". The size of the page itself keeps width before
            // height.
            const double smaller = std::min(piece.width(), piece.height());
            const double larger = std::max(piece.width(), piece.height());
            w.Line(level + 2, Tag("Unit").Attr("size", FormatLayoutSize(page.units, smaller, larger)).Empty());
        }
        w.End(level + 1, "Units");
    }
    w.End(level, "Layout");
}

// Writes the notes as a CDATA block, line by line. The lines use level 0 so that no indentation
// gets into the text of the notes.
void WriteNotes(Writer& w, const QString& notes)
{
    w.Open(1, "Notes");
    w.Line(0, "<![CDATA[");
    QStringList pieces = notes.split(QStringLiteral("\r\n"));
    // A final line break leaves an empty last piece after the split. "a\r\nb\r\n" gives "a", "b"
    // and an empty piece, and without this step the notes would gain a blank line at the end.
    if (notes.endsWith(QStringLiteral("\r\n")))
        pieces.removeLast();
    for (const QString& piece : pieces)
        w.Line(0, CDataText(piece));
    // Ends the CDATA block and the Notes element on one line, which is why there is no call of End
    // for the Open above.
    w.Line(0, "]]>\t</Notes>");
}

} // namespace

// Millimetres are rounded to whole numbers, so 127.6 by 178.2 gives "128x178mm". Inches keep their
// fraction without trailing zeros, so 8.5 by 11 gives "8.5x11inch". Other units give "?". The two
// sides are written in the order given; a caller that wants the smaller first must sort them.
QString FormatLayoutSize(int units, double a, double b)
{
    if (units == CCutMarks::Millimetres)
        return QString::asprintf("%dx%dmm", int(a + 0.5), int(b + 0.5));
    if (units == CCutMarks::Inches)
        return QString::asprintf("%gx%ginch", a, b);
    return QStringLiteral("?");
}

// Writes the parts of the job in a fixed order, each beginning at level 1. No root element is
// written here, so the caller has to supply it around this text. The options can leave out the
// customers and orders.
void WriteJobXml(CTheDocument& document, QByteArray& out, const QString& purpose, int options)
{
    // The order of the values must follow the members of Context. The empty ones are filled below
    // or, for the layouts, while the group pages are written.
    Context c{document, purpose, IsUpload(purpose), IsInPlace(purpose), {}, {}, {}, {}, {}, {}};
    Writer w(out);
    CTheDocument& d = document;

    c.folders = d.GetFolders();
    c.SortFoldersByGID(c.folders);
    QList<CObjectID> sets = d.GetFamilySets();
    std::sort(sets.begin(), sets.end());
    // The empty ID goes first, so the families outside the named sets are asked for and written
    // like a set of their own. It gives a Families element without set and key, and that element
    // appears even if the job has no families.
    c.familySets.append(CObjectID());
    c.familySets.append(sets);
    for (const CObjectID& set : c.familySets) {
        QList<CObjectID> families = d.GetFamiliesInSet(set);
        c.SortByGID(families, [&c](const CObjectID& id) { return c.FamilyGID(id); });
        c.familiesBySet[set] = families;
    }
    c.subjects = d.SortItems(CObjectIDSet(d.GetItems()), CItemsSort(), nullptr);
    c.imageFields = d.GetImageDetailFields();

    const CJobStampInfo created = d.GetCreatedInfo();
    const CJobStampInfo saved = d.GetSavedInfo();
    // A stamp can be present without a valid time. It then still gets its element, but without the
    // date.
    if (!created.IsEmpty() || !saved.IsEmpty()) {
        w.Open(1, "Environment");
        if (!created.IsEmpty())
            w.Line(2, Tag("Created").AttrIf(created.When.isValid(), "date", QString::fromLatin1(DateText(created.When.date()))).Empty());
        if (!saved.IsEmpty())
            w.Line(2, Tag("Saved").AttrIf(saved.When.isValid(), "date", QString::fromLatin1(DateText(saved.When.date()))).Empty());
        w.End(1, "Environment");
        w.Blank();
    }
    const QString notes = AsQString(d.GetJobNotes());
    if (!notes.isEmpty())
        WriteNotes(w, notes);
    const QString workspace = AsQString(d.GetWorkspaceCode());
    if (!workspace.isEmpty())
        w.Line(1, Tag("Workspace").Attr("code", workspace).Empty());
    const struct {
        const char* element;
        QString folder;
    } templates[] = {{"Templates", AsQString(d.GetTemplatesFolder())},
                     {"TemplatesCompositeGroups", AsQString(d.GetCompositeGroupsTemplatesFolder())},
                     {"TemplatesTraditionalGroups", AsQString(d.GetTraditionalGroupsTemplatesFolder())}};
    for (const auto& entry : templates) {
        if (entry.folder.isEmpty())
            continue;
        w.Line(1, Tag(entry.element).Attr("folder", entry.folder).Empty());
        w.Blank();
    }

    const CDetailsFields folderFields = d.GetFolderDetailFields();
    const CDetailsFields subjectFields = d.GetItemDetailFields();
    const CDetailsFields familyFields = d.GetFamilyDetailFields();
    const CDetailsFields fileFields = d.GetFileDetailFields();
    w.Open(1, "Fields");
    const struct {
        const char* element;
        CDetailsFields fields;
        const CDetailsTagSet* tags;
    } groups[] = {{"Image", c.imageFields, nullptr},
                  {"Subject", subjectFields, nullptr},
                  {"Family", familyFields, nullptr},
                  {"Folder", folderFields, nullptr},
                  {"File", fileFields, nullptr}};
    // Runs parallel to the first four entries of groups: image, subject, family, folder. File
    // comes last and has no tag set, which is why the loop tests for i below 4. Reordering one
    // array without the other would give a group the tags of another.
    const CDetailsTagSet tagSets[] = {d.GetImageTagSet(), d.GetItemTagSet(), d.GetFamilyTagSet(), d.GetFolderTagSet()};
    for (int i = 0; i < 5; ++i) {
        w.Open(2, groups[i].element);
        WriteDetailFields(w, c, groups[i].fields, 3);
        if (i < 4)
            WriteTagSet(w, tagSets[i], 3);
        w.End(2, groups[i].element);
    }
    w.End(1, "Fields");
    w.Blank();

    const CPackages& packages = d.GetPackages();
    if (!packages.IsEmpty()) {
        w.Section(QStringLiteral("Packages"), "Packages", [&] { WritePackages(w, packages, 2); });
    }

    // Calls WriteDetailValues directly and not WriteDetailsElement, so the Details element of the
    // job is there even when no value is stored.
    w.Section(QStringLiteral("File"), "File", [&] {
        w.Open(2, "Details");
        WriteDetailValues(w, c, fileFields, d.GetJobDetailValues(), 3);
        w.End(2, "Details");
    });
    w.Section(QStringLiteral("Folders"), "Folders", [&] {
        for (const CObjectID& folder : c.folders)
            WriteFolder(w, c, folderFields, folder, 2);
    });
    w.Section(QStringLiteral("Subjects"), "Subjects", [&] {
        for (const CObjectID& subject : c.subjects)
            WriteSubject(w, c, subjectFields, subject, 2);
    });

    w.Comment(1, QStringLiteral("Families"));
    w.Blank();
    // Goes through the list and not the map, so the sets keep the order in which they were
    // collected. Each set in the list was given its families above, so the lookup in the map adds
    // no entry.
    for (const CObjectID& set : c.familySets) {
        Tag tag("Families");
        if (!set.IsEmpty())
            tag.Attr("set", AsQString(d.GetFamilySetName(set))).Attr("key", AsQString(d.GetFamilySetKey(set)));
        w.Line(1, tag.Open());
        for (const CObjectID& family : c.familiesBySet[set])
            WriteFamily(w, c, familyFields, family, 2);
        w.End(1, "Families");
        w.Blank();
    }

    // For an in-place document OpenObject has already written the matched images inside their
    // folders, subjects and families.
    if (!c.inPlace)
        WriteImagesSections(w, c);
    if (!(options & kJobXmlNoOrders))
        WriteCustomersAndOrders(w, c, 1);

    // Pages are sorted by name without regard to case. The sort is stable, so pages of the same
    // name stay in the order the document gave them. Without pages the whole section is left out.
    QList<CObjectID> pages = d.GetGroups();
    if (!pages.isEmpty()) {
        std::vector<std::pair<QString, CObjectID>> named;
        for (const CObjectID& page : pages)
            named.emplace_back(AsQString(d.GetGroupName(page)), page);
        std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
            return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
        });
        w.Section(QStringLiteral("Traditional Groups"), "TraditionalGroups", [&] {
            for (const auto& page : named)
                WriteGroupPage(w, c, page.second, 2);
        });
    }
    // Has to come after the group pages, as WriteGroupPage fills this map; earlier it would be
    // empty and the section missing. The layouts come out in the order of their case-folded names,
    // each once however many pages use it.
    if (!c.layouts.empty()) {
        w.Section(QStringLiteral("Layouts used"), "Layouts", [&] {
            w.Open(2, "TraditionalGroups");
            CDesigns* designs = d.GetDesigns();
            for (const auto& layout : c.layouts)
                WriteLayout(w, designs, layout.second, 3);
            w.End(2, "TraditionalGroups");
        });
    }
}

} // namespace portal
