#pragma once

// What the info sources of subjects, families and folders share: the order of a lookup
// (a named object, the computed fields, the object's own fields, then its values, its
// folder's and their ancestors', and the job's), the fields computed from the object's
// image, and the creation stamp as text. The order fields of an object come from the
// document (CPeopleHost).

#include "document/details/details.h"
#include "document/people/peoplehost.h"
#include "foundation/infosource.h"
#include "foundation/objectid.h"

struct CreatedStamp;

// True when the names are equal without regard to case.
bool SameFieldName(const CStringW& name, const char16_t* known);

class CObjectInfoSource : public CInfoSource {
public:
    bool GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode) override;

protected:
    // The kind is one of CPeopleHost::ObjectKind. A source without host answers nothing.
    CObjectInfoSource(CPeopleHost* host, int kind, const CObjectID& id, const CObjectID& image);

    // Fills the pairs, once, at the first lookup.
    virtual void Load() = 0;
    // The answer to a reference that names an object ("@folder:room").
    virtual bool GetObjectValue(const CStringW& object, const CStringW& field, int flags, VARIANT& value,
                                int mode) = 0;
    // The text of a computed field (asked in mode 0 only); empty lets the lookup go on.
    // The base computes the image fields (imageno, imageno0, imagetag, imagefilename,
    // imagepathfilename, pose) and asks the host for the order fields (order, retouch,
    // ordercost, orderscost, orderpaid, ordercomment).
    virtual CStringW ComputedText(const CStringW& field);
    // The object's own fields that are answered even when empty (names, keys, stamps).
    virtual bool GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode) = 0;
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
