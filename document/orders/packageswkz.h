#pragma once

// The price list of a job file ("@Packages").

#include "document/orders/packages.h"

class CWkzStoreContext;
class QWidget;

class CPackagesWkz {
public:
    explicit CPackagesWkz(CWkzStoreContext& context);
    ~CPackagesWkz();
    CPackagesWkz(const CPackagesWkz&) = delete;
    CPackagesWkz& operator=(const CPackagesWkz&) = delete;

    // The topic's streams of the job file, in the container's order; reset empties it.
    void Load();
    void Save();
    void Reset();
    // A new job file starts with the program's default price list.
    void SetUpNewJob();

    CPackages& GetPackages();
    void SetPackages(const CPackages& packages);
    bool EditPackages(QWidget* parent);

private:
    CWkzStoreContext& m_context;
};
