#pragma once

// The info source of one subject: its computed fields (folder and family names, image
// numbers and files, orders and payments, poses, names, keys, creation stamp, height) and
// its detail values, then those of its folders upwards, its family and the job, and last
// the job's own fields.

#include "document/people/objectinfosource.h"

class CItemInfoSource : public CObjectInfoSource {
public:
    // The subject's primary image serves as its image.
    CItemInfoSource(CPeopleHost* host, const CObjectID& item);
    CItemInfoSource(CPeopleHost* host, const CObjectID& item, const CObjectID& image);

protected:
    void Load() override;
    // "folder" and "family" ask the folder's or family's own source for a field their
    // values lack; "file" the job's values.
    bool GetObjectValue(const CStringW& object, const CStringW& field, int flags, VARIANT& value,
                        int mode) override;
    CStringW ComputedText(const CStringW& field) override;
    // "name" (a detail field of that name first), and in mode 0 the key, stamp and height
    // fields.
    bool GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode) override;

private:
    CObjectID m_family;
    bool m_hasFamilyPair = false; // the family's values are the later pair
};
