#pragma once

// The aspect ratios, image trims and head guides of an SQL job, one list per image type.
// A job's list holds the ratios of its enclosing scopes (season, workspace, account, all
// jobs), marked inherited, beside its own; only its own are written back. Trims and head
// guides belong to the job alone.

#include "document/resources/aspectratios.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"

#include <map>

class CSqlStoreContext;
class QWidget;

class CAspectRatiosSql : CStorePartOn<CSqlStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~CAspectRatiosSql();

    // Forgets everything read: the next use reads again.
    void Reset();

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // GetAspectRatios: the cache's own list of the type, read first when stale; valid until Reset.
    // SetAspectRatios: takes the list into the cache, writes the job's part of it and fires
    // AspectRatiosChangeEvent. A failed write is rolled back and fires nothing; the cache keeps the
    // new list until the next reset.
    // EditAspectRatios: the list of individual images in the aspect-ratio dialog; on OK written and
    // announced as SetAspectRatios does, on Cancel nothing is written and nothing fires.
#define STORE_OP(...) STORE_DECLARE_ALL(__VA_ARGS__)
#include "document/store/ops/aspectratios.def"

    // The list of the type for a job of that scope (0: none): the scope's ratios and the
    // job's own, and the job's trim and head guide (defaults when it has none).
    void ReadAspectRatios(int imageType, CAspectRatioList& list, int season, int workspace, int account, int job);
    // Writes the job's list in one transaction: its own entries under sequences from 1, its
    // rows beyond the last deleted, then the trim and, except for group images, the head
    // guide. Without a job, or with an account, raises std::invalid_argument: the ratio rows
    // keep no account, and trims and head guides belong to a job.
    void WriteAspectRatios(int imageType, const CAspectRatioList& list, int season, int workspace, int account,
                           int job);

private:
    struct Cached {
        CAspectRatioList list;
        bool stale = true;
    };

    Cached& Entry(int imageType);

    std::map<int, Cached> m_cache; // nodes stay put, so handed-out lists stay valid
};
