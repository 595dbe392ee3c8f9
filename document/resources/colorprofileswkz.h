#pragma once

// The colour spaces of the two image types of a job file ("@ICM").

#include "document/store/colorprofilestream.h"
#include "platform/wintypes.h"

class CWkzStoreContext;
class QWidget;

class CColorProfilesWkz {
public:
    explicit CColorProfilesWkz(CWkzStoreContext& context);
    ~CColorProfilesWkz();
    CColorProfilesWkz(const CColorProfilesWkz&) = delete;
    CColorProfilesWkz& operator=(const CColorProfilesWkz&) = delete;

    // Writes the changed settings into the job file; reset forgets what was read and
    // deletes the temporary files.
    void Save();
    void Reset();
    // Gives the image type the program's default colour space; modified marks the job.
    void ApplyDefaultColorProfile(bool modified, int imageType);

    int GetColorProfileType(int imageType);
    bool SetColorProfileID(int profileId, int imageType);
    bool ReadColorProfile(ColorProfileStreamOut& sink, int imageType);
    bool SetColorProfile(const CStringW& path, int imageType);
    bool SetColorProfileFromStream(ColorProfileStreamIn& source, int imageType);

private:
    CWkzStoreContext& m_context;
};
