#pragma once

// The aspect ratios, image trims and head guides of an SQL job.

#include "document/resources/aspectratios.h"

class CSqlStoreContext;
class QWidget;

class CAspectRatiosSql {
public:
    explicit CAspectRatiosSql(CSqlStoreContext& context);
    ~CAspectRatiosSql();
    CAspectRatiosSql(const CAspectRatiosSql&) = delete;
    CAspectRatiosSql& operator=(const CAspectRatiosSql&) = delete;

    // Forgets everything read: the next use reads again.
    void Reset();

    CAspectRatioList& GetAspectRatios(int imageType);
    void SetAspectRatios(int imageType, const CAspectRatioList& list);

private:
    CSqlStoreContext& m_context;
};
