#pragma once

// The info source of one family: its computed fields (set, folder, image, orders and
// payment, names, keys, creation stamp) and its detail values, then those of its own
// folder upwards and of the job, and last the job's own fields. Family labels, captions
// and the family texts of sheets, reports and exports expand through it.

#include "document/people/objectinfosource.h"

#include <QString>

class CFamilyInfoSource : public CObjectInfoSource {
public:
    // The family's primary image serves as its image.
    CFamilyInfoSource(CPeopleHost* host, const CObjectID& family);
    CFamilyInfoSource(CPeopleHost* host, const CObjectID& family, const CObjectID& image);

protected:
    void Load() override;
    // "family", "folder" and "file" name the family's, its folder's and the job's values.
    bool GetObjectValue(const CStringW& object, const CStringW& field, int flags, VARIANT& value,
                        int mode) override;
    CStringW ComputedText(const CStringW& field) override;
    // "name" and "family" (a detail field of that name first), and in mode 0 the name
    // without its " (...)" part, the keys and the stamp.
    bool GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode) override;

private:
    CObjectID m_set;
};

// The name of a detail-field type code as the text import shows it ("Text", "Integer",
// "Real", "Date", "Currency", "Yes/No", "Graphic"); empty for other codes.
QString GetFieldTypeName(LONG type);
