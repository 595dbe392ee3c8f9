#pragma once

// The info source of one subject: its computed fields (folder and family names, image
// numbers and files, orders and payments, poses, names, keys, creation stamp, height) and
// its detail values, then those of its folders upwards, its family and the job, and last
// the job's own fields.

#include "document/details/details.h"
#include "foundation/infosource.h"
#include "foundation/objectid.h"

class CTheDocument;

class CItemInfoSource : public CInfoSource {
public:
    // The subject's primary image serves as its image.
    CItemInfoSource(CTheDocument* document, const CObjectID& item);
    CItemInfoSource(CTheDocument* document, const CObjectID& item, const CObjectID& image);

    bool GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode) override;

private:
    // Fills the ids and pairs once, at the first lookup.
    void Load();
    // The text of a computed field; empty when the field is none or its condition fails.
    CStringW ComputedText(const CStringW& field);
    // Mode 0 answers of the name, key, stamp and height fields; nothing for other fields.
    bool AnswerItemText(const CStringW& field, VARIANT& value);
    bool LookupChain(const CStringW& field, int flags, VARIANT& value, int mode);

    CObjectID m_item;
    CObjectID m_image;
    CObjectID m_folder;
    CObjectID m_family;
    CDetailsFieldsValues m_itemPair;
    CDetailsFieldsValues m_folderPair;
    CDetailsFieldsValues m_familyPair;
    CDetailsFieldsValues m_jobPair;
    bool m_hasFolderPair = false;
    bool m_hasFamilyPair = false;
    bool m_loaded = false;
};
