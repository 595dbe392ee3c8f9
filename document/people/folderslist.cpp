#include "document/people/folderslist.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"

namespace {


const WORD kRecordPlain = 0x0100;   // id, name, values, fields and values
const WORD kRecordKeyed = 0x0200;   // + key and tags
const WORD kRecordStamped = 0x0300; // + the creation stamp

} // namespace

// schema | id | Name | values | fields and values | 0x200+: Key, Tags | 0x300: stamp
Archive& operator<<(Archive& ar, const CFolderRecord& record)
{
    WORD schema = kRecordPlain;
    if (!record.Created.Unstamped)
        schema = kRecordStamped;
    else if (!record.Key.empty() || !record.Tags.empty())
        schema = kRecordKeyed;

    ar.WriteSchema(schema);
    WriteNamedRecordHead(ar, record, schema >= kRecordKeyed);
    if (schema >= kRecordStamped)
        WriteCreatedStamp(ar, record.Created);
    return ar;
}

// The whole word is compared, so a minor version reads like its major.
Archive& operator>>(Archive& ar, CFolderRecord& record)
{
    const WORD schema = ar.ReadSchema();
    if (schema < kRecordPlain || schema >> 8 > kRecordStamped >> 8)
        THROW_BAD_SCHEMA();
    ReadNamedRecordHead(ar, record, schema >= kRecordKeyed);
    if (schema >= kRecordStamped)
        ReadCreatedStamp(ar, record.Created);
    SettleReadStamp(record.Created);
    return ar;
}

QString FormatExcludeOnline(DWORD excludeOnline)
{
    QString text;
    if ((excludeOnline & ExcludeOnlineEverything) == ExcludeOnlineEverything) {
        text = QStringLiteral("-Everything");
    } else {
        const struct {
            DWORD bit;
            const char* text;
        } parts[] = {{ExcludeOnlineSubjectList, "-I/Subject"},
                     {ExcludeOnlineFamilyList, "-I/Family"},
                     {ExcludeOnlineFolderList, "-I/Folder"},
                     {ExcludeOnlineImages, "-Images"}};
        for (const auto& part : parts) {
            if (excludeOnline & part.bit) {
                if (!text.isEmpty())
                    text += QLatin1Char(' ');
                text += QLatin1String(part.text);
            }
        }
    }
    if (excludeOnline & ExcludeOnlineSubfolders)
        text += QLatin1String(" *");
    return text;
}

QString FormatPresentOnline(DWORD presentOnline)
{
    QString text;
    if (presentOnline & PresentOnlineSelf)
        text = QStringLiteral("+Self");
    if (presentOnline & PresentOnlineContents) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QLatin1String("+Contents");
    }
    return text;
}

// ---- the folder list ---------------------------------------------------------------------

Archive& operator<<(Archive& ar, const CFoldersList& list)
{
    return WriteOrderedList(ar, list);
}

Archive& operator>>(Archive& ar, CFoldersList& list)
{
    return ReadOrderedList<LONG>(ar, list);
}
