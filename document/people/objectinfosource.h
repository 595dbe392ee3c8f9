#pragma once

// The info sources of subjects, families and folders, and what they share: the order of a lookup
// (a named object, the computed fields, the object's own fields, then its values, its
// folder's and their ancestors', and the job's), the fields computed from the object's
// image, and the creation stamp as text. The order fields of an object come from the
// document (CPeopleHost).

#include "document/details/details.h"
#include "document/people/peoplehost.h"
#include "foundation/infosource.h"
#include "foundation/objectid.h"

#include <QString>

struct CreatedStamp;

// True when the names are equal without regard to case.
bool SameFieldName(const CStringW& name, const char16_t* known);

class CObjectInfoSource : public CInfoSource {
public:
    bool GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode) override;

protected:
    // The kind is one of CPeopleHost::ObjectKind. A source without host answers nothing.
    // Without an image, the object's primary image serves as its image.
    CObjectInfoSource(CPeopleHost* host, int kind, const CObjectID& id);
    CObjectInfoSource(CPeopleHost* host, int kind, const CObjectID& id, const CObjectID& image);

    // Fills the pairs, once, at the first lookup: nothing when the store lacks the object,
    // else its own values, its own folder's, the job's, and the object that the kind's
    // computed field names (a subject's family, a family's set).
    virtual void Load();
    // The answer to a reference that names an object ("@folder:room"): "file" the job's
    // values, "folder" the own folder's and the kind's own name (a family's) its own.
    virtual bool GetObjectValue(const CStringW& object, const CStringW& field, int flags, VARIANT& value,
                                int mode);
    // The text of a computed field (asked in mode 0 only); empty lets the lookup go on.
    // The base answers the names of the own folder and of the object the kind names, the
    // image fields (imageno, imageno0, imagetag, imagefilename, imagepathfilename, pose) and
    // asks the host for the order fields (order, retouch, ordercost, orderscost, orderpaid,
    // ordercomment).
    virtual CStringW ComputedText(const CStringW& field);
    // The object's own fields that are answered even when empty: the base answers the
    // kind's name fields (a detail field of that name first), and in mode 0 the key, the
    // creation stamp and the job's key.
    virtual bool GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode);
    // False when the source answers nothing at all.
    virtual bool CanAnswer() const { return !m_id.IsEmpty(); }

    CPeopleHost& Host() const { return *m_host; }
    CTheDocumentImpl& Store() const { return m_host->Impl(); }
    const CObjectID& Id() const { return m_id; }

    // The folder whose values follow the object's own, then its ancestors' values; nothing
    // when the job does not hold it.
    void LoadFolderPair(const CObjectID& folder);
    void LoadJobPair();
    // A field of the pair, as the store answers it.
    bool LookupPair(const CDetailsFieldsValues& pair, const CStringW& field, int flags, VARIANT& value, int mode);
    // The text as a VT_BSTR answer.
    static bool AnswerText(const CStringW& text, VARIANT& value);
    // The date of the stamp in the user's short date form, local time; empty while the
    // stamp is absent or has no time.
    static CStringW CreatedAtText(const CreatedStamp& stamp);
    // The creator; empty while the stamp is absent.
    static CStringW CreatedByText(const CreatedStamp& stamp);

    CPeopleHost* m_host;
    int m_kind;
    CObjectID m_id;
    CObjectID m_image;
    CObjectID m_folder;
    // The object the kind's computed field names: a subject's family, a family's set.
    CObjectID m_related;
    CDetailsFieldsValues m_ownPair;
    CDetailsFieldsValues m_folderPair;
    bool m_hasFolderPair = false;
    // Values asked after the folders' and before the job's (a subject's family).
    CDetailsFieldsValues m_laterPair;
    CDetailsFieldsValues m_jobPair;

private:
    bool LookupChain(const CStringW& field, int flags, VARIANT& value, int mode);

    bool m_loaded = false;
};

// The source of one kind of object: the object's primary image serves as its image unless
// an image is given.
template <int Kind>
class CKindInfoSource : public CObjectInfoSource {
public:
    CKindInfoSource(CPeopleHost* host, const CObjectID& id) : CObjectInfoSource(host, Kind, id) {}
    CKindInfoSource(CPeopleHost* host, const CObjectID& id, const CObjectID& image)
        : CObjectInfoSource(host, Kind, id, image)
    {
    }
};

// The info source of one subject: its computed fields (folder and family names, image
// numbers and files, orders and payments, poses, names, keys, creation stamp, height) and
// its detail values, then those of its folders upwards, its family and the job, and last
// the job's own fields.
class CItemInfoSource : public CKindInfoSource<CPeopleHost::KindSubject> {
public:
    using CKindInfoSource::CKindInfoSource;

protected:
    // The family's values are the later pair.
    void Load() override;
    // "folder" and "family" ask the folder's or family's own source for a field their
    // values lack.
    bool GetObjectValue(const CStringW& object, const CStringW& field, int flags, VARIANT& value,
                        int mode) override;
    // "name" as the base answers it, and in mode 0 the folder's and family's keys and the
    // height.
    bool GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode) override;

private:
    bool m_hasFamilyPair = false;
};

// The info source of one family: its computed fields (set, folder, image, orders and
// payment, names, keys, creation stamp) and its detail values, then those of its own
// folder upwards and of the job, and last the job's own fields. Family labels, captions
// and the family texts of sheets, reports and exports expand through it.
class CFamilyInfoSource : public CKindInfoSource<CPeopleHost::KindFamily> {
public:
    using CKindInfoSource::CKindInfoSource;

protected:
    // "name" and "family" as the base answers them, and in mode 0 the name without its
    // " (...)" part.
    bool GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode) override;
};

// The info source of one folder: its computed fields (image, orders and payment, counts of
// subjects and families, name, key, creation stamp) and its detail values, then those of
// its ancestors and of the job, and last the job's own fields. Folder captions and the
// folder texts of sheets, reports, populate and exports expand through it.
class CFolderInfoSource : public CKindInfoSource<CPeopleHost::KindFolder> {
public:
    using CKindInfoSource::CKindInfoSource;

protected:
    // The folder is not tested: an id the store does not hold fails there as the store
    // fails. Its own values begin the walk up the tree.
    void Load() override;
    // The counts of subjects and families come before the image and order fields.
    CStringW ComputedText(const CStringW& field) override;
    // "folder" in any mode, the key in any mode (the base answers it), the stamp in mode 0.
    bool GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode) override;
    bool CanAnswer() const override { return true; }

private:
    // The families whose own folder it is or that are further members of it, each once.
    int CountFamilies();
};

// The name of a detail-field type code as the text import shows it ("Text", "Integer",
// "Real", "Date", "Currency", "Yes/No", "Graphic"); empty for other codes.
QString GetFieldTypeName(LONG type);
