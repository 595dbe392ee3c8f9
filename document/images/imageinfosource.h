#pragma once

// The info source of one image: its number, tag, file names and path, a summary of its
// colour correction and its folder's name, then its detail values (extras merged in), those
// of its folder and the folder's ancestors, the job's, and last the job's own fields. The
// document expands the image tag set's label template through it.

#include "document/details/details.h"
#include "document/people/peoplehost.h"
#include "foundation/colorcorrect.h"
#include "foundation/infosource.h"
#include "foundation/objectid.h"

class CImageInfoSource : public CInfoSource {
public:
    // A source without host answers nothing.
    CImageInfoSource(CPeopleHost* host, const CObjectID& image);

    // The object "folder" names the folder's values alone; any other object answers false.
    bool GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode) override;

private:
    // Once, at the first lookup; an image the job does not hold leaves the values empty.
    void Load();
    CStringW ComputedText(const CStringW& field);
    bool LookupChain(const CStringW& field, int flags, VARIANT& value, int mode);

    CPeopleHost* m_host;
    CObjectID m_image;
    CObjectID m_folder;
    CDetailsFieldsValues m_imagePair;
    CDetailsFieldsValues m_folderPair;
    CDetailsFieldsValues m_jobPair;
    bool m_loaded = false;
};

// The colour correction as "I+5/C0/R0/G0/B0/S-10": intensity, contrast, red, green, blue
// and saturation, positive values signed.
CStringW FormatCorrectionText(const CColorCorrect& correction);
