// Whether a subject, family or folder has matches, as a job file answers it from its own
// match table: an entry of the object's kind and id, with or without an image. The SQL job
// answers from its match rows (tests/document/match/matchsql_test.cpp).

#include "document/core/documentwkz.h"
#include "document/match/matchtable.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

struct HasMatchesCase {
    const char* name;
    bool (CTheDocumentImpl::*hasMatches)(const CObjectID&);
    const char16_t* object;
    bool expected;
};

void PrintTo(const HasMatchesCase& c, std::ostream* out)
{
    *out << c.name;
}

class JobFileHasMatches : public ::testing::TestWithParam<HasMatchesCase> {
protected:
    JobFileHasMatches()
    {
        Add(u"e1", 1, MatchType::Item, u"a");
        Add(u"e2", 0, MatchType::Family, u"b");
        Add(u"e3", 2, MatchType::Folder, u"c");
    }
    void Add(const char16_t* key, LONG number, MatchType type, const char16_t* object)
    {
        MatchEntry entry;
        entry.key = CObjectID(key);
        entry.imageNumber = number;
        entry.type = type;
        entry.objectId = CObjectID(object);
        store.GetMatchTable().Append(entry);
    }

    CTheDocumentWKZ store{nullptr};
};

TEST_P(JobFileHasMatches, AnswersFromTheEntriesOfTheObjectsKind)
{
    const HasMatchesCase& c = GetParam();
    EXPECT_EQ((store.*c.hasMatches)(CObjectID(c.object)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobFileHasMatches,
    ::testing::Values(HasMatchesCase{"SubjectWithAnEntry", &CTheDocumentImpl::ItemHasMatches, u"a", true},
                      HasMatchesCase{"FamilyIdAsSubject", &CTheDocumentImpl::ItemHasMatches, u"b", false},
                      HasMatchesCase{"FamilyWithAnEntryWithoutImage", &CTheDocumentImpl::FamilyHasMatches, u"b",
                                     true},
                      HasMatchesCase{"SubjectIdAsFamily", &CTheDocumentImpl::FamilyHasMatches, u"a", false},
                      HasMatchesCase{"FolderWithAnEntry", &CTheDocumentImpl::FolderHasMatches, u"c", true},
                      HasMatchesCase{"SubjectIdAsFolder", &CTheDocumentImpl::FolderHasMatches, u"a", false},
                      HasMatchesCase{"UnknownFolder", &CTheDocumentImpl::FolderHasMatches, u"z", false}),
    testsupport::PrintedName());

} // namespace
