#pragma once

// The price list of an SQL job.

#include "document/orders/packages.h"

class CSqlStoreContext;
class QWidget;

class CPackagesSql {
public:
    explicit CPackagesSql(CSqlStoreContext& context);
    ~CPackagesSql();
    CPackagesSql(const CPackagesSql&) = delete;
    CPackagesSql& operator=(const CPackagesSql&) = delete;

    // Forgets everything read: the next use reads again.
    void Reset();

    CPackages& GetPackages();
    void SetPackages(const CPackages& packages);
    bool EditPackages(QWidget* parent);

private:
    CSqlStoreContext& m_context;
};
