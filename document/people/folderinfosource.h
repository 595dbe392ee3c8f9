#pragma once

// The info source of one folder: its computed fields (image, orders and payment, counts of
// subjects and families, name, key, creation stamp) and its detail values, then those of
// its ancestors and of the job, and last the job's own fields. Folder captions and the
// folder texts of sheets, reports, populate and exports expand through it.

#include "document/people/objectinfosource.h"

class CFolderInfoSource : public CObjectInfoSource {
public:
    // The folder's primary image serves as its image.
    CFolderInfoSource(CPeopleHost* host, const CObjectID& folder);
    CFolderInfoSource(CPeopleHost* host, const CObjectID& folder, const CObjectID& image);

protected:
    // The folder is not tested: an id the store does not hold fails there as the store
    // fails.
    void Load() override;
    // Only "file" (the job's values) is answered.
    bool GetObjectValue(const CStringW& object, const CStringW& field, int flags, VARIANT& value,
                        int mode) override;
    // The counts of subjects and families come before the image and order fields.
    CStringW ComputedText(const CStringW& field) override;
    // "folder", "key" and "folderkey" in any mode; the stamp in mode 0.
    bool GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode) override;
    bool CanAnswer() const override { return true; }

private:
    // The families whose own folder it is or that are further members of it, each once.
    int CountFamilies();
};
