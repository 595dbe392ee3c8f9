#pragma once

// What a topic's SQL code needs of the SQL store it is a part of. The store shell
// (CTheDocumentSQL) implements it and owns the topic parts, each made over it:
//   - from CDetailsSqlContext: the statement cache and the connection, the open job and its
//     scope, the field sets as the store answers them, and what follows a details change;
//   - the store itself, for asking another topic through the store interface;
//   - event firing through the owning document;
//   - the queues of deferred writes;
//   - what one topic must tell the others: a removed subject, family or folder took its
//     match rows with it.
// A part keeps its caches for the job it filled them for and never answers another job's.

#include "document/details/detailssql.h"
#include "foundation/objectid.h"

#include <functional>

class CTheDocumentImpl;
class Event;

class CSqlStoreContext : public CDetailsSqlContext {
public:
    // One queued write of the deferred flush; raises the database's error when it fails.
    using DeferredWrite = std::function<void()>;

    ~CSqlStoreContext() override;

    // The store as the rest of the program sees it.
    virtual CTheDocumentImpl& Store() = 0;

    // Sends the event through the store's owning document; nothing without an owner.
    virtual void FireEvent(Event& event) = 0;
    void FireEvent(Event&& event) { FireEvent(static_cast<Event&>(event)); }

    // Deferred writing: queued writes run in queue order, the match changes first, then the
    // changes of one image per step; each queue call schedules the flush. While a queued
    // image change is being written, image changes are not deferred.
    virtual void QueueMatchChange(DeferredWrite write) = 0;
    virtual void QueueImageChange(const CObjectID& image, DeferredWrite write) = 0;
    virtual bool IsDeferringImageChanges() const = 0;

    // After a subject, family or folder was removed: the database dropped its match rows.
    virtual void SubjectRemoved(const CObjectID& item) = 0;
    virtual void FamilyRemoved(const CObjectID& family) = 0;
    virtual void FolderRemoved(const CObjectID& folder) = 0;
};
