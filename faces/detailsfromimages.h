#pragma once

// "Create for unmatched images": new folders, families or subjects made from the images of
// the job that are not matched yet, one per image, or with face recognition one per person
// whose face recurs on several images; the image's number, title and file name go into the
// detail fields the kind's settings name, and the images are matched to the new objects.
// Face recognition can also match an unmatched image to an existing object whose images
// show the same face.
//
// Faces are looked up in template indexes, one per number of faces on an image, under the
// ids "<image key>/<face>" for unmatched images and "<object key>/<image>/<face>" for the
// images of existing objects (the image's position in the object's list, from 0); the part
// before the first "/" is the key a match refers to.

#include "document/details/detailsvalues.h"
#include "document/images/imageface.h"
#include "faces/faces.h"
#include "foundation/objectid.h"

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>

#include <map>

class CProgress;
class CTheDocumentImpl;

// The template bytes of every face that has any, in the given order.
QList<QByteArray> CollectFaceDescriptors(const QList<CImageFace>& faces);
// The faces whose capture width x height is at least the minimum, in the given order.
QList<CImageFace> FacesWithMinimumArea(const QList<CImageFace>& faces, double minimumArea);
// The faces by capture area, largest first.
QList<CImageFace> SortFacesByArea(const QList<CImageFace>& faces);

// Object key -> the object's matched images, for every object of the list that has one; a
// later object with the same key replaces an earlier one.
std::map<QString, QList<CObjectID>> ItemsWithMatchedImages(CTheDocumentImpl& store, const QList<CObjectID>& items);
std::map<QString, QList<CObjectID>> FamiliesWithMatchedImages(CTheDocumentImpl& store,
                                                              const QList<CObjectID>& families);
std::map<QString, QList<CObjectID>> FoldersWithMatchedImages(CTheDocumentImpl& store, const QList<CObjectID>& folders);

class DetailsFromImagesManager {
public:
    // Number of faces on an image -> the index of the templates of such images.
    using FaceIndexMap = std::map<int, QSharedPointer<Faces::TemplateIndex>>;

    // Finds, creates, updates and matches the objects of one kind under a target (the parent
    // folder of new folders, the folder of new subjects and families).
    class DetailsFromImagesCB {
    public:
        DetailsFromImagesCB(CTheDocumentImpl& store, const CObjectID& target) : m_store(store), m_target(target) {}
        virtual ~DetailsFromImagesCB() = default;
        virtual CObjectID FindByKey(const CStringW& key) = 0;
        virtual CObjectID Create(const CStringW& name, const CDetailsValues& values) = 0;
        virtual void Update(const CObjectID& object, const CStringW& name, const CDetailsValues& values) = 0;
        virtual void Match(const CObjectID& entry, const CObjectID& object) = 0;

    protected:
        CTheDocumentImpl& m_store;
        CObjectID m_target;
    };

    // The fields the texts of an image go into; an empty id writes nothing.
    struct FieldIds {
        CObjectID number;
        CObjectID title;
        CObjectID fileName;
    };

    // The texts of an image, or the joined texts of a group of images.
    struct ImageInfo {
        QString number;
        QString title;
        QString fileName;
    };

    explicit DetailsFromImagesManager(CTheDocumentImpl& store);

    // Read the kind's settings and run between the kind's multiple-begin and -end events.
    void CreateFamiliesFromImages(const CObjectID& target, const QList<CObjectID>& images);
    void CreateFoldersFromImages(const CObjectID& target, const QList<CObjectID>& images);
    void CreateItemsFromImages(const CObjectID& target, const QList<CObjectID>& images);

    // The images, in the given order, that are on, have a match entry and are not matched.
    QList<CObjectID> GetUnmatchedImages(const QList<CObjectID>& images);
    static CDetailsValues MakeImageDetailValues(const FieldIds& fields, const ImageInfo& info);
    // The templates of the image's faces, largest first, leaving out faces smaller than the
    // largest times the option FaceCaptureIgnoreSmaller; faces are detected when the image
    // has not been examined yet.
    QList<QByteArray> GetImageFaceTemplates(Faces& faces, const CObjectID& image);
    // A cancelled progress gives an empty map; without a progress none is shown.
    FaceIndexMap CollectUnmatchedFaces(Faces& faces, const QList<CObjectID>& images, CProgress* progress);
    // Also remembers the objects' images, against which FindFaceMatch checks the further
    // faces of an image.
    FaceIndexMap CollectMatchedFaces(Faces& faces, const std::map<QString, QList<CObjectID>>& objects,
                                     CProgress* progress);
    // The key of the rank-th best match (from 0) of the image's largest face among images
    // with as many faces, when it reaches the option FaceTemplateSame and, for several faces,
    // every face of the image reaches it with some face of the found image; else empty.
    QString FindFaceMatch(Faces& faces, const FaceIndexMap& index, const QList<QByteArray>& templates,
                          unsigned rank);

private:
    void Run(int kind, const CObjectID& target, const QList<CObjectID>& images);
    QList<CObjectID> MatchExistingFaces(Faces& faces, DetailsFromImagesCB& callback,
                                        const std::map<QString, QList<CObjectID>>& objects,
                                        const QList<CObjectID>& images, CProgress& progress);
    QList<CObjectID> GroupFaces(Faces& faces, const QList<CObjectID>& images, std::map<int, QStringList>& groups,
                                CProgress& progress);
    void CreateForGroups(DetailsFromImagesCB& callback, const FieldIds& fields,
                         const std::map<int, QStringList>& groups, CProgress& progress);
    void CreateForImages(DetailsFromImagesCB& callback, const FieldIds& fields, const QList<CObjectID>& images);
    ImageInfo GetImageInfo(const CObjectID& image);
    // Detects the faces of the images not examined yet, several at a time; false once the
    // user has cancelled.
    bool DetectAll(Faces& faces, const QList<CObjectID>& images, CProgress* progress);
    // The image a found face id names: for an image key the image itself, for an existing
    // object the image at the id's position in the object's list.
    CObjectID FoundImage(const QStringList& idParts);

    CTheDocumentImpl& m_store;
    std::map<QString, QList<CObjectID>> m_objectImages;
};
