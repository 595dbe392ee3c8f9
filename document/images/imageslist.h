#pragma once

// The image records of a job file in memory, one list per image type. Their archive forms
// are in imagerecordarchive.h.
//
// A list is a small value: a changed flag and shared data holding the records and their
// indexes. Copying a list shares the data (the copy's flag is clear); a change through a
// list that shares its data first gives it indexes of its own, which still refer to the
// same records (copy before change). The lookups return the record itself: a caller may
// change its fields in place, and every list sharing it sees the change, except the fields
// an index is keyed by (number, id, key, gid, file and the linked flag), for which the
// record is replaced (ReplaceAt, or remove and add).
//
// Every index but the one by id is further keyed by a type key; the job file keeps one list
// per image type and always passes 0. GUI thread only.

#include "document/images/imagerecord.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

#include <memory>

// The global id of an image: the record's own, else one derived from its id (the id itself
// when it has 22 characters, else the URL-safe base64 of its MD5 digest), kept in the record.
const CStringA& GetObjectGid(CImageRecord& record);

class CImagesList {
public:
    struct DATA;

    CImagesList();
    CImagesList(const CImagesList& other);
    CImagesList& operator=(const CImagesList& other);
    ~CImagesList();

    int GetCountOfType(int typeKey) const;
    // The record at the position in number order; std::out_of_range past the count.
    CImageRecord& GetImageOfType(int position, int typeKey) const;
    bool HasNumber(LONG number, int typeKey) const;
    bool HasId(const CObjectID& id) const;
    bool HasGid(const CStringA& gid) const;
    bool HasKey(const CStringW& key) const;
    // CMyException E_INVALIDARG when not found.
    CImageRecord& FindByNumber(LONG number, int typeKey) const;
    CImageRecord& FindById(const CObjectID& id) const;
    CImageRecord& FindByKey(const CStringW& key) const;
    CImageRecord& FindByGid(const CStringA& gid) const;
    // The record of the id, null when the list has none: one lookup where Has and Find take two.
    CImageRecord* FindIfById(const CObjectID& id) const;
    // The ids whose file name equals the name without regard to case; when none does, those
    // whose title does. A linked image is named by the file name of its path, others by the
    // whole stored text.
    QList<CObjectID> FindByFileName(const CStringW& name, int typeKey) const;

    // Room for this many more records of the type key, so that reading a list of known length
    // grows no index step by step.
    void Reserve(int count, int typeKey);
    // Adds a copy of the record, before the first record whose number is not less than its.
    void Add(const CImageRecord& record, int typeKey);
    // Adds the record itself, as above: a record read only to be listed is not copied.
    void Add(CImageRecord&& record, int typeKey);
    // Removes the record of the type key that has the given record's number.
    void Remove(const CImageRecord& record, int typeKey);
    void RemoveAt(int position, int typeKey);
    // CMyException E_INVALIDARG when not found.
    void RemoveById(const CObjectID& id);
    void ReplaceAt(int position, const CImageRecord& record, int typeKey);
    void Clear();

    // Set by every change made through the list; the store sets it after changing a record
    // in place, and clears it itself.
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed = true) { m_changed = changed; }

private:
    void AddRecord(std::shared_ptr<CImageRecord> record, int typeKey);
    const DATA& Read() const;
    // The data with every index built.
    const DATA& Indexed() const;
    DATA& Write();

    bool m_changed = false;
    mutable std::shared_ptr<DATA> m_data;
};
