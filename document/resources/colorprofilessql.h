#pragma once

// The colour spaces of the two image types of an SQL job.

#include "document/store/colorprofilestream.h"
#include "platform/wintypes.h"

class CSqlStoreContext;
class QWidget;

class CColorProfilesSql {
public:
    explicit CColorProfilesSql(CSqlStoreContext& context);
    ~CColorProfilesSql();
    CColorProfilesSql(const CColorProfilesSql&) = delete;
    CColorProfilesSql& operator=(const CColorProfilesSql&) = delete;

    // Forgets everything read: the next use reads again.
    void Reset();
    // Gives the image type the program's default colour space.
    void ApplyDefaultColorProfile(int imageType);

    int GetColorProfileType(int imageType);
    bool SetColorProfileID(int profileId, int imageType);
    bool ReadColorProfile(ColorProfileStreamOut& sink, int imageType);
    bool SetColorProfile(const CStringW& path, int imageType);
    bool SetColorProfileFromStream(ColorProfileStreamIn& source, int imageType);

private:
    CSqlStoreContext& m_context;
};
