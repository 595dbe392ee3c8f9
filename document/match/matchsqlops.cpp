#include "document/match/matchsql.h"

#include "document/store/sqlstorecontext.h"
#include "foundation/myexception.h"

namespace {
// Until an operation is written here it fails as a pending one does.
#define NOT_BUILT(operation) throw CMyException(E_NOTIMPL, operation, __FILE__, __LINE__)
template <class... A>
void Unread(const A&...)
{
}

} // namespace

bool CMatchSql::IsMatchTableLocked()
{
    Unread();
    NOT_BUILT("IsMatchTableLocked");
}

void CMatchSql::SetMatchTableLocked(bool locked)
{
    Unread(locked);
    NOT_BUILT("SetMatchTableLocked");
}

QList<CObjectID> CMatchSql::GetMatchEntries()
{
    Unread();
    NOT_BUILT("GetMatchEntries");
}

void CMatchSql::ClearMatch(int imageNumber)
{
    Unread(imageNumber);
    NOT_BUILT("ClearMatch");
}

void CMatchSql::MatchToFolder(int imageNumber, const CObjectID& folder)
{
    Unread(imageNumber, folder);
    NOT_BUILT("MatchToFolder");
}

void CMatchSql::MatchToItem(int imageNumber, const CObjectID& item)
{
    Unread(imageNumber, item);
    NOT_BUILT("MatchToItem");
}

void CMatchSql::MatchToFamily(int imageNumber, const CObjectID& family)
{
    Unread(imageNumber, family);
    NOT_BUILT("MatchToFamily");
}

void CMatchSql::MatchToMiscellaneous(int imageNumber, const CStringW& text)
{
    Unread(imageNumber, text);
    NOT_BUILT("MatchToMiscellaneous");
}

bool CMatchSql::HasMatchImage(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("HasMatchImage");
}

bool CMatchSql::IsMatched(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("IsMatched");
}

bool CMatchSql::IsMatchedToFolder(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("IsMatchedToFolder");
}

bool CMatchSql::IsMatchedToItem(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("IsMatchedToItem");
}

bool CMatchSql::IsMatchedToFamily(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("IsMatchedToFamily");
}

bool CMatchSql::IsMatchedToMiscellaneous(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("IsMatchedToMiscellaneous");
}

bool CMatchSql::IsMatchLocked(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("IsMatchLocked");
}

bool CMatchSql::IsMatchPrimary(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("IsMatchPrimary");
}

int CMatchSql::GetMatchImageNumber(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("GetMatchImageNumber");
}

CObjectID CMatchSql::GetMatchImage(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("GetMatchImage");
}

CObjectID CMatchSql::GetMatchFolder(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("GetMatchFolder");
}

CObjectID CMatchSql::GetMatchItem(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("GetMatchItem");
}

CObjectID CMatchSql::GetMatchFamily(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("GetMatchFamily");
}

void CMatchSql::SetMatchText(const CObjectID& entry, const CStringW& text)
{
    Unread(entry, text);
    NOT_BUILT("SetMatchText");
}

CStringW CMatchSql::GetMatchText(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("GetMatchText");
}

void CMatchSql::MatchWithFolder(const CObjectID& entry, const CObjectID& folder)
{
    Unread(entry, folder);
    NOT_BUILT("MatchWithFolder");
}

void CMatchSql::MatchWithItem(const CObjectID& entry, const CObjectID& item)
{
    Unread(entry, item);
    NOT_BUILT("MatchWithItem");
}

void CMatchSql::MatchWithFamily(const CObjectID& entry, const CObjectID& family)
{
    Unread(entry, family);
    NOT_BUILT("MatchWithFamily");
}

void CMatchSql::MatchWithMiscellaneous(const CObjectID& entry, const CStringW& text)
{
    Unread(entry, text);
    NOT_BUILT("MatchWithMiscellaneous");
}

void CMatchSql::RemoveMatchImage(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("RemoveMatchImage");
}

void CMatchSql::RemoveMatchObject(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("RemoveMatchObject");
}

void CMatchSql::RemoveAllMatchObjects()
{
    Unread();
    NOT_BUILT("RemoveAllMatchObjects");
}

void CMatchSql::SetMatchLocked(const CObjectID& entry, bool locked)
{
    Unread(entry, locked);
    NOT_BUILT("SetMatchLocked");
}

void CMatchSql::SetMatchPrimary(const CObjectID& entry, bool primary)
{
    Unread(entry, primary);
    NOT_BUILT("SetMatchPrimary");
}

void CMatchSql::RemoveBlankMatches()
{
    Unread();
    NOT_BUILT("RemoveBlankMatches");
}

bool CMatchSql::RemoveBlankMatch(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("RemoveBlankMatch");
}

bool CMatchSql::CanMoveLeftFromMatch(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("CanMoveLeftFromMatch");
}

bool CMatchSql::CanSlideMatchesLeft(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("CanSlideMatchesLeft");
}

bool CMatchSql::CanMoveRightFromMatch(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("CanMoveRightFromMatch");
}

bool CMatchSql::CanSlideMatchesRight(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("CanSlideMatchesRight");
}

bool CMatchSql::MoveLeftFromMatch(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("MoveLeftFromMatch");
}

bool CMatchSql::SlideMatchesLeft(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("SlideMatchesLeft");
}

bool CMatchSql::MoveRightFromMatch(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("MoveRightFromMatch");
}

bool CMatchSql::SlideMatchesRight(const CObjectID& entry)
{
    Unread(entry);
    NOT_BUILT("SlideMatchesRight");
}

bool CMatchSql::HasImageMatchEntry(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("HasImageMatchEntry");
}

CObjectID CMatchSql::GetImageMatchEntry(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageMatchEntry");
}

CPoseSet CMatchSql::GetSubjectPoses()
{
    Unread();
    NOT_BUILT("GetSubjectPoses");
}

CPoseSet CMatchSql::GetFamilyPoses()
{
    Unread();
    NOT_BUILT("GetFamilyPoses");
}

CPoseSet CMatchSql::GetFolderPoses()
{
    Unread();
    NOT_BUILT("GetFolderPoses");
}

CPoseSet CMatchSql::GetImagePoses(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImagePoses");
}

void CMatchSql::SetImagePose(const CObjectID& image, const CStringW& pose)
{
    Unread(image, pose);
    NOT_BUILT("SetImagePose");
}

void CMatchSql::RemoveImagePose(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("RemoveImagePose");
}

void CMatchSql::MakePrimaryImage(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("MakePrimaryImage");
}

void CMatchSql::ImageAdded(const CObjectID&) {}

void CMatchSql::ImageRemoved(const CObjectID&) {}

void CMatchSql::CopyMatchWithoutPrimary(const CObjectID& target, const CObjectID& source)
{
    Unread(target, source);
    NOT_BUILT("CopyMatchWithoutPrimary");
}

bool CMatchSql::FlushMatchWrites() { return false; }
