#pragma once

// The price list of a job file: kept in memory while the job is open, read on open and
// written on every save into the storage "@Packages".

#include "document/orders/packages.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"

class CWkzStoreContext;
class QWidget;

class CPackagesWkz : CStorePartOn<CWkzStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~CPackagesWkz();

    // The topic's streams of the job file, in the container's order; reset empties it. A
    // job file without "@Packages" starts from the program's default price list.
    void Load();
    void Save();
    void Reset();
    // A new job file starts with the program's default price list.
    void SetUpNewJob();

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // EditPackages: the packages dialog on the job's price list. An accepted edit is announced and
    // marks the job modified; it reaches the file with the next save.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/packages.def"

private:
    CPackages m_packages;
};
