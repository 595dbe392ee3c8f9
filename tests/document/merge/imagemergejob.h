#pragma once

// A job whose images carry everything a merge copies, and the lines that describe a job's
// images by what they refer to, for the merge tests of images.

#include "document/core/document.h"
#include "document/details/detailsvalues.h"
#include "document/images/imagecontract.h"
#include "document/store/chromakey.h"
#include "faces/imagefaces.h"
#include "platform/variant.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <map>
#include <stdexcept>

namespace mergeimagetest {

using imagetest::Picture;

inline QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

// What a test job holds, by id.
struct Job {
    CObjectID school, classA;
    CObjectID ann, bob, cid;
    CObjectID doe;
    CObjectID portrait, second, blank, classPhoto, loose, group;
    CObjectID head; // the crop view "Head"
};

inline CImageFace Face(double x, const QByteArray& templateBytes)
{
    CImageFace face;
    face.CaptureX = x;
    face.CaptureY = 0.4;
    face.CaptureCX = 0.2;
    face.CaptureCY = 0.3;
    face.TemplateValue = templateBytes;
    return face;
}

// A picture at the end of the type's images, named by its path. With a folder the picture
// is also written there as a PNG file, and the image's path is that file's.
inline CObjectID AddPicture(CTheDocument& doc, int type, const char* name, QColor colour, int width = 40,
                            int height = 30, const QString& folder = QString())
{
    QString path = QString::fromLatin1(name);
    if (!folder.isEmpty()) {
        path = QDir(folder).filePath(path);
        QImage pixels(width, height, QImage::Format_RGB32);
        pixels.fill(colour);
        if (!pixels.save(path, "png"))
            throw std::runtime_error("the picture file is not written");
    }
    CNewImageInfo info;
    info.Bitmap = Picture(width, height, colour);
    info.Path = path.toStdU16String();
    return doc.Impl().AddImage(type, -1, info, 0, nullptr);
}

// People, and images that use everything an image carries: a portrait of Ann (primary,
// locked, posed, cropped, corrected, keyed, turned, marked, with faces, details, extras and
// a folder), a second image of Ann, a blank image of the Doe family, an image of the class,
// one unmatched, and a group photo that stands for the school.
inline Job FillJob(CTheDocument& doc, const QString& folder = QString(), bool withFolderLinks = true)
{
    Job j;
    j.school = doc.AddFolder(CObjectID(), u"School", CDetailsValues());
    j.classA = doc.AddFolder(j.school, u"Class A", CDetailsValues());
    j.ann = doc.AddItemWithValues(j.classA, u"Ann", CDetailsValues());
    j.bob = doc.AddItemWithValues(j.classA, u"Bob", CDetailsValues());
    j.cid = doc.AddItemWithValues(CObjectID(), u"Cid", CDetailsValues());
    j.doe = doc.AddFamily(CObjectID(), j.classA, u"Doe", CDetailsValues());
    doc.AddFamilyItem(j.doe, j.ann);
    doc.AddFamilyItem(j.doe, j.bob);
    j.head = doc.AddImageViewSet(u"Head");

    j.portrait = AddPicture(doc, ImageTypeIndividual, "portrait.png", QColor(200, 40, 40), 40, 30, folder);
    j.second = AddPicture(doc, ImageTypeIndividual, "second.png", QColor(40, 200, 40), 30, 40, folder);
    j.blank = doc.Impl().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    j.classPhoto = AddPicture(doc, ImageTypeIndividual, "class.png", QColor(40, 40, 200), 40, 30, folder);
    j.loose = AddPicture(doc, ImageTypeIndividual, "loose.png", QColor(90, 90, 90), 40, 30, folder);
    j.group = AddPicture(doc, ImageTypeGroup, "group.png", QColor(10, 120, 10), 60, 30, folder);

    doc.MatchToItem(1, j.ann);
    doc.MatchToItem(2, j.ann);
    doc.MatchToFamily(3, j.doe);
    doc.MatchToFolder(4, j.classA);
    doc.MakePrimaryImage(j.portrait);
    doc.SetMatchLocked(doc.GetImageMatchEntry(j.portrait), true);
    doc.SetImagePose(j.portrait, u"Smile");
    doc.SetImagePose(j.second, u"Serious");

    doc.SetImageCropScale(j.portrait, CCropScale(0.1, -0.05, 1.2), CObjectID());
    doc.SetImageColorCorrection(j.portrait, CColorCorrect(5, 0, -3, 2, 1, 0));
    // A profile key: an SQL job keeps no colour-parameter keys.
    ChromaKey key;
    key.IsOn = true;
    key.Kind = 1;
    key.Profile = "green screen";
    doc.SetImageChromaKey(j.portrait, key);
    doc.SetImageRotation(j.portrait, 15);
    doc.SetImageViewCropScale(j.portrait, j.head, CCropScale(0.2, 0.1, 1.5));
    CImageMarks marks;
    marks.Head = {0.25, false};
    doc.SetImageMarks(j.portrait, marks);
    ImageFaces::StoreDetectedFaces(doc.Impl(), j.portrait, {Face(0.3, "first face template"), Face(0.7, "second face template")});
    CDetailsValues details;
    details.SetValue(CObjectID(u"F1"), VariantFromQString(QStringLiteral("blue")));
    doc.SetImageDetailValues(j.portrait, details);
    CDetailsValues extras;
    extras.SetValue(CObjectID(u"Photographer"), VariantFromQString(QStringLiteral("Kim")));
    doc.SetImageNamedExtras(j.portrait, extras);
    if (withFolderLinks) {
        doc.SetImageFolder(j.portrait, j.classA);
        doc.SetImageFolder(j.group, j.school);
        doc.SetFolderImage(j.school, j.group);
    }
    return j;
}

// Every image of a job as a line that names what it refers to by names (ids differ between
// jobs), in type and number order. The paths are given without their folder. The folder
// links and detail values of images are left out unless asked for: an SQL job keeps no
// folder links, and its image values go into the job's image fields.
inline QStringList ImageLines(CTheDocument& doc, bool withFoldersAndDetails = true)
{
    QStringList lines;
    std::map<CObjectID, CStringW> viewCodes;
    for (const auto& [code, view] : doc.GetImageViewSets())
        viewCodes[view] = code;
    const auto cropText = [](const CCropScale& crop) {
        return QStringLiteral("%1/%2/%3").arg(crop.CropX).arg(crop.CropY).arg(crop.Scale);
    };
    for (const int type : {ImageTypeIndividual, ImageTypeGroup}) {
        for (const CObjectID& image : doc.GetImagesOfType(type)) {
            QString match;
            if (type == ImageTypeIndividual) {
                const CObjectID entry = doc.GetImageMatchEntry(image);
                if (doc.IsMatchedToItem(entry))
                    match = QStringLiteral("subject ") + Q(doc.GetItemLabel(doc.GetMatchItem(entry)));
                else if (doc.IsMatchedToFamily(entry))
                    match = QStringLiteral("family ") + Q(doc.GetFamilyName(doc.GetMatchFamily(entry)));
                else if (doc.IsMatchedToFolder(entry))
                    match = QStringLiteral("folder ") + Q(doc.GetFolderName(doc.GetMatchFolder(entry)));
                if (doc.IsMatchPrimary(entry))
                    match += QStringLiteral(" primary");
                if (doc.IsMatchLocked(entry))
                    match += QStringLiteral(" locked");
            }
            QStringList poses;
            for (const CStringW& pose : doc.GetImagePoses(image))
                poses << Q(pose);
            QStringList views;
            for (const auto& [code, view] : doc.GetImageViewSets()) {
                const CCropScale crop = doc.GetImageViewCropScale(image, view);
                if (crop.CropX != 0 || crop.CropY != 0 || crop.Scale != 1.0)
                    views << Q(code) + QLatin1Char('=') + cropText(crop);
            }
            QStringList faces;
            if (ImageFaces::HasDetectedFaces(doc.Impl(), image))
                for (const CImageFace& face : doc.GetImageFaces(image))
                    faces << QStringLiteral("%1:%2").arg(face.CaptureX).arg(QString::fromLatin1(face.TemplateValue));
            const QImage picture = doc.GetOriginalImage(image, false);
            const CColorCorrect colour = doc.GetImageColorCorrection(image);
            const ChromaKey key = doc.GetImageChromaKey(image);
            const CImageMarks marks = doc.GetImageMarks(image);
            const CObjectID folder = withFoldersAndDetails ? doc.GetImageFolder(image) : CObjectID();
            const CObjectID represents =
                withFoldersAndDetails && doc.IsFolderImage(image) ? doc.GetFolderOfFolderImage(image) : CObjectID();
            const QString details =
                withFoldersAndDetails ? VariantToQString(doc.GetImageDetailValue(image, CObjectID(u"F1"))) : QString();
            lines << QStringLiteral("%1 #%2 %3 picture=%4x%5:%6 match=[%7] poses=[%8] crop=%9 colour=%10,%11,%12 "
                                    "key=%13:%14 rotation=%15 views=[%16] head=%17 faces=[%18] details=%19 "
                                    "extras=%20 folder=%21 represents=%22")
                         .arg(type)
                         .arg(doc.GetImageNumber(image))
                         .arg(QFileInfo(Q(doc.GetImagePath(image))).fileName())
                         .arg(picture.width())
                         .arg(picture.height())
                         .arg(picture.isNull() ? QString() : QColor(picture.pixel(0, 0)).name())
                         .arg(match, poses.join(QLatin1Char(',')), cropText(doc.GetImageCropScale(image, CObjectID())))
                         .arg(colour.Red)
                         .arg(colour.Blue)
                         .arg(colour.Intensity)
                         .arg(key.IsOn)
                         .arg(QString::fromLatin1(key.Profile.c_str()))
                         .arg(doc.GetImageRotation(image))
                         .arg(views.join(QLatin1Char(',')))
                         .arg(marks.Head.Unset ? -1.0 : marks.Head.Value)
                         .arg(faces.join(QLatin1Char(',')))
                         .arg(details)
                         .arg(VariantToQString(doc.GetImageExtras(image).GetValue(CObjectID(u"Photographer"))))
                         .arg(folder.IsEmpty() ? QString() : Q(doc.GetFolderName(folder)))
                         .arg(represents.IsEmpty() ? QString() : Q(doc.GetFolderName(represents)));
        }
    }
    return lines;
}

// The family's and the class's only images are their primary images without a mark in the
// source; their copies carry the mark.
inline void MarkObjectsOnlyImages(QStringList& lines)
{
    lines[2].replace(QStringLiteral("match=[family Doe]"), QStringLiteral("match=[family Doe primary]"));
    lines[3].replace(QStringLiteral("match=[folder Class A]"), QStringLiteral("match=[folder Class A primary]"));
}

inline QStringList Keys(CTheDocument& doc)
{
    QStringList keys;
    for (const CObjectID& image : doc.GetAllImages())
        keys << Q(doc.GetImageKey(image));
    return keys;
}

} // namespace mergeimagetest
