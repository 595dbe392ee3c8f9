#include "document/people/createdstamp.h"

#include "foundation/archive.h"
#include "foundation/base64.h"
#include "foundation/systemhelpers.h"

void CreatedStamp::Stamp(const QDateTime& at, const QString& by)
{
    Unstamped = false;
    CreatedAt = at;
    CreatedBy = by;
}

void CreatedStamp::StampIfAbsent()
{
    if (!Unstamped)
        return;
    QDateTime now = QDateTime::currentDateTimeUtc();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    Stamp(now, GetUserAtComputer());
}

// u8 1 | CreatedAt as ISO text | CreatedBy
void WriteCreatedStamp(Archive& ar, const CreatedStamp& stamp)
{
    ar << BYTE(1);
    ar << (stamp.CreatedAt.isValid() ? stamp.CreatedAt.toString(Qt::ISODate) : QString());
    ar << stamp.CreatedBy;
}

void ReadCreatedStamp(Archive& ar, CreatedStamp& stamp)
{
    BYTE present = 0;
    ar >> present;
    if (present == 0)
        return;
    QString at, by;
    ar >> at >> by;
    QDateTime parsed = QDateTime::fromString(at, Qt::ISODate);
    if (!parsed.isValid())
        parsed = QDateTime();
    stamp.Stamp(parsed, by);
}

void SettleReadStamp(CreatedStamp& stamp)
{
    if (stamp.Unstamped)
        stamp.Stamp(QDateTime(), QString());
}

CStringA DeriveObjectGid(const CStringA& storedGid, const CObjectID& id)
{
    if (!storedGid.empty())
        return storedGid;
    if (id.IsEmpty())
        return CStringA();
    return GidFromText(id.text());
}
