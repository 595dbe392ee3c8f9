/*
 * Fills the document of a JobOfStore that the caller owns and keeps just the ids, so that a test
 * can name the records afterwards. The constructor works in order of dependence: the detail fields
 * first, because their ids key the values, then folders, the subjects in them, the family, and
 * last the pictures that are matched to a subject. It does not save the document; a test that
 * needs the content in the store has to do that itself.
 */
#pragma once

// A small job of either store for the portal's tests: detail fields, a folder tree, two
// subjects, a family, an individual picture matched to a subject, notes and values with
// every awkward character the documents must carry.

#include "document/core/document.h"
#include "document/details/detailsfields.h"
#include "document/details/detailsvalues.h"
#include "document/orders/packages.h"
#include "document/people/familieslist.h"
#include "document/store/documentruntime.h"
#include "foundation/colorcorrect.h"
#include "platform/storage/bytestreams.h"
#include "platform/variant.h"
#include "support/jobofstore.h"

#include <QBuffer>
#include <QImage>

namespace portaltest {

inline CStringW W(const QString& text)
{
    return text.toStdU16String();
}

// A picture as the imaging engine holds one, from JPEG bytes.
inline ovuImage::ImagePtr JpegPicture(int width, int height, QColor colour)
{
    // The picture takes the way of a real file: Qt encodes it as JPEG into the byte array and the
    // engine decodes it from there. JPEG is lossy, so exact pixel colours should not be expected.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    // The stream gets a pointer to the byte array, which is declared earlier and so outlives it.
    CBytes_IStream stream(&bytes);
    return ReadImageFromStream(&stream);
}

struct PortalJob {
    CObjectID schoolFolder;
    CObjectID classFolder;
    CObjectID ann;
    CObjectID bob;
    CObjectID family;
    // Keeps its default value when the job is built without pictures.
    CObjectID image;
    CObjectID blankImage;
    CObjectID lastField;
    CObjectID homeRoomField;

    // Awkward texts on purpose: quotes, markup, "]]>", control characters, line breaks.
    static QString AwkwardName() { return QStringLiteral("O'Neil \"Ann\" <&> ]]> \x01\x07tab\tnew\nline"); }

    explicit PortalJob(storetest::JobOfStore& job, bool withImages = true)
    {
        CTheDocument& d = job.Document();
        CDetailsFields fields;
        // The fields go in with empty ids.
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("First"), DetailTypeText, DetailSpecialFirstName));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Last Name"), DetailTypeText, DetailSpecialLastName));
        // A name that begins with a digit and contains a space is not a valid XML name.
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("2nd room"), DetailTypeText));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Fee"), DetailTypeReal));
        d.SetItemDetailFields(fields);
        // The fields are read back because the values below need the ids that the document holds
        // for them.
        const CDetailsFields stored = d.GetItemDetailFields();
        lastField = stored.GetByName(QStringLiteral("Last Name")).Id;
        homeRoomField = stored.GetByName(QStringLiteral("2nd room")).Id;
        const CObjectID firstField = stored.GetByName(QStringLiteral("First")).Id;
        const CObjectID feeField = stored.GetByName(QStringLiteral("Fee")).Id;

        schoolFolder = d.AddFolder(CObjectID(), u"School \"A\" & B", CDetailsValues());
        classFolder = d.AddFolder(schoolFolder, u"Class 1", CDetailsValues());
        d.SetFolderTags(classFolder, {u"tag<1>", u"tag2"});

        CDetailsValues annValues;
        annValues.SetValue(firstField, VariantFromQString(QStringLiteral("Ann")));
        annValues.SetValue(lastField, VariantFromQString(AwkwardName()));
        // A double hyphen is not allowed inside an XML comment.
        annValues.SetValue(homeRoomField, VariantFromQString(QStringLiteral("R--1")));
        // The amount needs eight significant digits; the common six-digit format would turn it
        // into 1.23457e+06.
        annValues.SetValue(feeField, VariantFromR8(1234567.5));
        ann = d.AddItemWithValues(classFolder, u"ann", annValues);
        CDetailsValues bobValues;
        bobValues.SetValue(firstField, VariantFromQString(QStringLiteral("Bob")));
        bobValues.SetValue(lastField, VariantFromQString(QStringLiteral("Brown")));
        bob = d.AddItemWithValues(schoolFolder, u"bob", bobValues);
        // Bob sits in the school folder and is related to the class folder as well, so one subject
        // is tied to two folders.
        d.AddItemRelationship(bob, classFolder);

        family = d.AddFamily(CObjectID(), CObjectID(), u"Brown & Sons", CDetailsValues());
        d.AddFamilyItem(family, bob);
        CFamilyMemberInfo info;
        info.SortOrder = u"1";
        info.Responsible = true;
        d.SetFamilyMemberInfo(family, bob, info);

        // The literal is split after the control character because the b and e of the next word
        // are hex digits and would be read as part of the escape.
        d.SetJobNotes(u"First line\r\nclosing ]]> inside\r\n\x01" u"bell");
        if (withImages) {
            image = d.ImportImage(0, JpegPicture(320, 240, QColor(200, 120, 40)), u"/pictures/ann.jpg", 0, nullptr);
            // Matching takes the number of the picture and not its id, hence the lookup.
            d.MatchToItem(d.GetImageNumber(image), ann);
            d.SetImagePose(image, u"2");
            // Negative, zero and positive values are mixed so that signs and zeros are both
            // covered.
            d.SetImageColorCorrection(image, CColorCorrect(-15, 0, 3, 0, 7, 0));
        }
    }
};

} // namespace portaltest
