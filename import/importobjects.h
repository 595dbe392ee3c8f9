#pragma once

// The concrete proxies of the text import and the manager that hands them out: one job
// proxy, one proxy per folder, subject and family id, and one field list per kind, all
// kept for the life of the manager. The job proxy remembers its answers to searches by
// name for the rest of the import, so an object the import adds is not found by name
// again. GUI thread only.

#include "import/importedfields.h"
#include "import/importfilemodel.h"
#include "import/importproxies.h"

#include <QMap>
#include <QPair>
#include <QSharedPointer>
#include <QStringList>

#include <functional>

struct NewItem;

class QImage;

namespace marovane {

class Job : public ObjectWithDetails {
public:
    using ObjectWithDetails::ObjectWithDetails;
    int GetObjectType() const override { return KindJob; }
    CObjectID GetObjectID() const override { return CObjectID(); }
    QString GetKey() const override { return QString(); }

    // A top-level folder when the parent is empty.
    CObjectID AddFolder(const QString& name, const CObjectID& parent);
    // In the default family set; no home folder when the folder is empty.
    CObjectID AddFamily(const QString& name, const CObjectID& folder);
    CObjectID AddSubject(const CObjectID& folder);
    // Many subjects at once; the answer, called later, gives their ids in the same order.
    // In a transaction of an SQL job the server writes them while the caller goes on.
    std::function<QList<CObjectID>()> AddSubjects(const QList<NewItem>& subjects);
    // An individual image of the file, its (reduced) picture as thumbnail; no folder when
    // the folder is empty.
    CObjectID AddImageFile(const QString& path, const QString& name, const QImage& image, const QString& hash,
                           const CObjectID& folder);
    // A background under the code, from the (reduced) picture and its content key.
    CObjectID AddBackground(const QString& source, const QString& code, const QImage& image, const QString& key);
    // The individual images whose file name or name is the text.
    QList<CObjectID> FindImagesByFileName(const QString& name);
    // The byte budget of an individual image's draft.
    int GetDraftImageSize();
    // Each subject's value of the field, where it has one the import can read.
    QList<QPair<CObjectID, QVariant>> GetSubjectValues(const CObjectID& field);
    // The folders or families whose name equals the text without regard to case, as the
    // job held them at the first search for that text.
    QList<CObjectID> FindFoldersByName(const QString& name);
    QList<CObjectID> FindFamiliesByName(const QString& name);
    QStringList GetTags() const;
    void SetTags(const QStringList& tags);

private:
    QMap<QString, QList<CObjectID>> m_folderNames, m_familyNames;
};

// An object of the job of one kind, known by its id.
template <class Base, int Kind>
class ObjectOfKind : public Base {
public:
    ObjectOfKind(DatabaseManager* manager, CTheDocument* document, const CObjectID& id)
        : Base(manager, document), m_id(id)
    {
    }
    int GetObjectType() const override { return Kind; }
    CObjectID GetObjectID() const override { return m_id; }

protected:
    CObjectID m_id;
};

class Image : public ObjectOfKind<ObjectWithDetails, ObjectWithDetails::KindImage> {
public:
    using ObjectOfKind::ObjectOfKind;
    // The file name without extension.
    QString GetName() const override;
    QString GetKey() const override;
    // The job's background of the code (none when no background has it), switched on.
    void SetBackground(const QString& code);
    // The pose among the images of the object the image is matched to.
    void SetPose(const QString& pose);
    void MakePrimary();
};

class Folder : public ObjectOfKind<ObjectWithOrders, ObjectWithDetails::KindFolder> {
public:
    using ObjectOfKind::ObjectOfKind;
    QString GetKey() const override;
    QStringList GetTags() const;
    void SetTags(const QStringList& tags);
};

class Subject : public ObjectOfKind<ObjectWithOrders, ObjectWithDetails::KindSubject> {
public:
    using ObjectOfKind::ObjectOfKind;
    QString GetKey() const override;
    // A further folder beside the home folder.
    void AddToFolder(const CObjectID& folder);
};

class Family : public ObjectOfKind<ObjectWithOrders, ObjectWithDetails::KindFamily> {
public:
    using ObjectOfKind::ObjectOfKind;
    QString GetKey() const override;
    void AddToFolder(const CObjectID& folder);
    void AddSubject(const CObjectID& subject);
};

} // namespace marovane

class DatabaseManager : public QObject {
public:
    explicit DatabaseManager(CTheDocument* document) : m_document(document) {}
    ~DatabaseManager() override;

    CTheDocument& GetDocument() const { return *m_document; }

    QSharedPointer<marovane::Job> GetJob(const CObjectID& = CObjectID());
    QSharedPointer<marovane::Folder> GetFolder(const CObjectID& id);
    QSharedPointer<marovane::Subject> GetSubject(const CObjectID& id);
    QSharedPointer<marovane::Family> GetFamily(const CObjectID& id);
    QSharedPointer<marovane::Image> GetImage(const CObjectID& id);
    // A folder (2), subject (3) or family (4) by its kind and id; null for any other kind.
    QSharedPointer<ObjectWithMatches> GetObject(const QPair<int, CObjectID>& object);

    QSharedPointer<Fields> GetJobFields();
    QSharedPointer<Fields> GetFolderFields();
    QSharedPointer<Fields> GetSubjectFields();
    QSharedPointer<Fields> GetFamilyFields();
    QSharedPointer<Fields> GetImageFields();
    // The five lists by the import's object kinds (1 job, 2 folder, 3 subject, 4 family,
    // 5 image); the manager keeps them.
    FieldsByType GetFieldsByType();

private:
    QSharedPointer<Fields> FieldsOf(QSharedPointer<Fields>& slot, int kind);

    CTheDocument* m_document;
    QSharedPointer<marovane::Job> m_job;
    QMap<CObjectID, QSharedPointer<marovane::Folder>> m_folders;
    QMap<CObjectID, QSharedPointer<marovane::Subject>> m_subjects;
    QMap<CObjectID, QSharedPointer<marovane::Family>> m_families;
    QMap<CObjectID, QSharedPointer<marovane::Image>> m_images;
    QSharedPointer<Fields> m_jobFields, m_folderFields, m_subjectFields, m_familyFields, m_imageFields;
};
