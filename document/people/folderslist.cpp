/*
 * Passes folder records and the folder list to the shared archive routines and turns the two
 * online flag words into short display texts. The list operators hand over to the ordered-list
 * routines, and the record operators to the job-record routines. The two format functions depend
 * only on the flag word passed in.
 */
#include "document/people/folderslist.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"

namespace {

const WORD kRecordStamped = 0x0300; // + the creation stamp

} // namespace

// schema | id | Name | values | fields and values | 0x200+: Key, Tags | 0x300: stamp; a
// folder adds nothing of its own.
Archive& operator<<(Archive& ar, const CFolderRecord& record)
{
    WriteJobRecord(ar, record, kRecordStamped, kRecordStamped, false, [] {});
    return ar;
}

Archive& operator>>(Archive& ar, CFolderRecord& record)
{
    ReadJobRecord(ar, record, kRecordStamped, [](WORD) {});
    return ar;
}

QString FormatExcludeOnline(DWORD excludeOnline)
{
    QString text;
    // Compares with the whole mask because a plain bit test would succeed for a single part. 0x05
    // gives "-I/Subject -I/Folder"; only a low byte of 0xFF gives "-Everything".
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
    // Tested outside the branch, since 0x100 lies above the low byte: 0x1FF gives "-Everything *".
    if (excludeOnline & ExcludeOnlineSubfolders)
        text += QLatin1String(" *");
    return text;
}

QString FormatPresentOnline(DWORD presentOnline)
{
    QString text;
    if (presentOnline & PresentOnlineSelf)
        text = QStringLiteral("+Self");
    // 3 gives "+Self +Contents", 2 gives "+Contents" with no leading blank, and 0 an empty text.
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
