#pragma once

// The colour spaces of the two image types of an SQL job.

#include "document/store/colorprofilestream.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "platform/wintypes.h"

#include <QByteArray>

#include <map>

class CSqlStoreContext;
class QWidget;

class CColorProfilesSql : CStorePartOn<CSqlStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~CColorProfilesSql();

    // Forgets everything read: the next use reads again.
    void Reset();
    // Gives the image type the program's default colour space.
    void ApplyDefaultColorProfile(int imageType);

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/colorprofiles.def"

private:
    struct Setting {
        int type = 0;
        QByteArray profile;
    };

    const Setting& LoadColorProfile(int imageType);
    void StoreColorProfile(const Setting& setting, int imageType);

    std::map<int, Setting> m_cache;
};
