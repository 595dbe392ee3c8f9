#pragma once

// What the subject, family and folder records share: the creation stamp with its stored
// texts, and the rule that gives a record its global id (GID).

#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QDateTime>
#include <QString>

class Archive;

struct CreatedStamp {
    // True while the record carries no stamp; a new record starts without one.
    bool Unstamped = true;
    QDateTime CreatedAt;
    QString CreatedBy;

    // Makes the stamp present with the given time and creator.
    void Stamp(const QDateTime& at, const QString& by);
    // Stamps an unstamped record with the current UTC time in whole seconds and the user at
    // the computer. Both stores keep the time without a fraction (the job file's text, the
    // database's column), so the stamp held in memory is the one stored; a present stamp,
    // even one without a time, stays.
    void StampIfAbsent();
};

// The stamp-present byte 1, then CreatedAt as ISO 8601 text (empty for a null date-time)
// and CreatedBy. Writers use it only for a present stamp.
void WriteCreatedStamp(Archive& ar, const CreatedStamp& stamp);
// The stamp-present byte and, when it is not 0, the two texts; an empty or unparsable
// date-time text gives a null date-time.
void ReadCreatedStamp(Archive& ar, CreatedStamp& stamp);
// Every record read from a job file counts as stamped: an absent stamp becomes present
// with a null date-time and no creator, so the record is written back with a stamp.
void SettleReadStamp(CreatedStamp& stamp);

// The GID rule: the stored GID when there is one; none for an empty id; the id itself
// when it is 22 characters long; else the 22-character URL-safe base64 of the MD5 digest
// of the id's 8-bit text.
CStringA DeriveObjectGid(const CStringA& storedGid, const CObjectID& id);

// The record's GID by the GID rule; a derived GID is kept in the record.
template <class Record>
const CStringA& GetObjectGid(Record& record)
{
    record.Gid = DeriveObjectGid(record.Gid, record.Id);
    return record.Gid;
}

// The head that folder and family records share in a job file: id, name, values, fields
// and values, then, from the keyed schema on, the key and tags. Reading a record older than
// that clears its key and tags.
template <class Record>
void WriteNamedRecordHead(Archive& ar, const Record& record, bool keyed)
{
    ar << record.Id << record.Name << record.Values << record.FieldsValues;
    if (keyed)
        ar << record.Key << record.Tags;
}

template <class Record>
void ReadNamedRecordHead(Archive& ar, Record& record, bool keyed)
{
    ar >> record.Id >> record.Name >> record.Values >> record.FieldsValues;
    if (keyed) {
        ar >> record.Key >> record.Tags;
    } else {
        record.Key.clear();
        record.Tags.clear();
    }
}
