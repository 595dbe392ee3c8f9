#pragma once

// What a topic's SQL code needs of the SQL store it is a part of. The store shell
// (CTheDocumentSQL) implements it and owns the topic parts, each made over it:
//   - the statement cache and the connection every statement goes through;
//   - the open job and its scope;
//   - the store itself, for asking another topic through the store interface (the field
//     sets, for one, are the store's answer, which a store may give its own way);
//   - event firing through the owning document;
//   - the queues of deferred writes and their flush;
//   - what one topic must tell the others: after a removed subject, family or folder the
//     match lists, after changed detail fields or tag sets the texts made from values,
//     after an added, removed or duplicated image the matches.
// A part keeps its caches for the job it filled them for and never answers another job's.

#include "foundation/objectid.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace sql {
class PreparedStmt;
class Server;
class StatementCache;
} // namespace sql

// A short-lived connection to the job's auxiliary database: the job's own file, or the
// companion database shared by all jobs, where the statements' "Ext" id columns are the
// plain ones (the accessor rewrites them).
class CSqlAuxiliary {
public:
    virtual ~CSqlAuxiliary() = default;
    // True when the database holds this job's data only (the file).
    virtual bool IsPerJob() const = 0;
    virtual std::unique_ptr<sql::PreparedStmt> Prepare(const CStringA& sql) = 0;
};

class CTheDocumentImpl;
class Event;

class CSqlStoreContext {
public:
    // One queued write of the deferred flush; raises the database's error when it fails.
    using DeferredWrite = std::function<void()>;

    virtual ~CSqlStoreContext();

    virtual sql::StatementCache& Statements() = 0;
    virtual sql::Server& Connection() = 0;
    // The open job (0: none) and its scope.
    virtual int GetJobId() const = 0;
    virtual int GetSeasonId() const = 0;
    virtual int GetWorkspaceId() const = 0;
    virtual int GetAccountId() const = 0;
    // The offer the job's row points at (0: none); setting it does not write the row.
    virtual int GetOfferId() const = 0;
    virtual void SetOfferId(int offer) = 0;

    // The store as the rest of the program sees it.
    virtual CTheDocumentImpl& Store() = 0;

    // The job's auxiliary database: whether it has one, and a connection to it (null when
    // it has none, or its file cannot be opened, or does not exist and create is false).
    virtual bool HasAuxiliary() const = 0;
    virtual std::unique_ptr<CSqlAuxiliary> OpenAuxiliary(bool create) = 0;
    // The folders the job searches for graphic and background files, built at the open.
    virtual QStringList GetGraphicFolders() const = 0;
    virtual QStringList GetBackgroundFolders() const = 0;
    // The full path of an existing picture file for a stored path, as the job's image
    // search finds it; empty when none.
    virtual CStringW FindImageFile(const CStringW& path) = 0;

    // Sends the event through the store's owning document; nothing without an owner.
    virtual void FireEvent(Event& event) = 0;
    void FireEvent(Event&& event) { FireEvent(static_cast<Event&>(event)); }

    // Deferred writing: queued writes run in queue order, the match changes first, then the
    // changes of one image per step; each queue call schedules the flush, 100 ms after the
    // last change, then every 10 ms until nothing is left. While a queued image change is
    // being written, image changes are not deferred.
    void QueueMatchChange(DeferredWrite write);
    void QueueImageChange(const CObjectID& image, DeferredWrite write);
    bool IsDeferringImageChanges() const { return m_deferImageChanges; }
    bool HasDeferredWrites() const { return !m_matchWrites.empty() || !m_imageWrites.empty(); }
    // Writes everything queued now; a write that fails stays queued and its error is raised.
    void FlushDeferredWrites();
    // Takes the context out of the flush; what it has queued stays.
    void CancelDeferredFlush();
    void DropDeferredWrites();
    bool IsFlushScheduled() const;
    // One pass of the flush as its timer runs it: nothing before the time is due.
    static void RunDeferredFlush();

    // After a subject, family or folder was removed: the database dropped its match rows.
    virtual void SubjectRemoved(const CObjectID& item) = 0;
    virtual void FamilyRemoved(const CObjectID& family) = 0;
    virtual void FolderRemoved(const CObjectID& folder) = 0;
    // What the image part tells the match part: an image was added (an unmatched entry
    // when the matches are read), removed (its entry goes), or duplicated (the copy takes
    // the original's match without the primary mark).
    virtual void ImageAdded(const CObjectID& image) = 0;
    virtual void ImageRemoved(const CObjectID& image) = 0;
    virtual void CopyMatchWithoutPrimary(const CObjectID& target, const CObjectID& source) = 0;
    // After the job's definitions, or the tag set, of a field set (the details' field set
    // codes) were written: texts made from detail values of that kind are made again.
    virtual void DetailFieldsChanged(int fieldSet) = 0;
    virtual void DetailTagSetChanged(int fieldSet) = 0;

protected:
    // After the queued match changes: writes one batch of the match entries that moves left
    // pending; true while some remain.
    virtual bool WriteMatchBatch() { return false; }

private:
    // Writes all queued match changes; true when none remains.
    bool WriteMatchChanges();
    // Writes the queued changes of one image; true when none remains.
    bool WriteImageChanges();

    bool m_deferImageChanges = true;
    std::map<CObjectID, std::vector<DeferredWrite>> m_imageWrites;
    std::vector<DeferredWrite> m_matchWrites;
};
