// Order-code defaults scanned for one job never reach the next: closing a job empties them,
// a close the store refuses keeps them.

#include "documentwkz_testing.h"
#include "storefixture.h"

#include "document/store/ordercode.h"

namespace {

// The code is freshly made, so an item that its text does not give can come only from the
// definitions COrderCode holds statically.
COrderCode ParsedWithDefaults(const char16_t* text)
{
    COrderCode code;
    EXPECT_TRUE(code.Parse(text, false));
    return code;
}

using CloseDefinitionsTest = DocumentTest;

TEST_F(CloseDefinitionsTest, OnlyAClosedJobEmptiesTheDefinitions)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    RecordingStore& store = StoreOf(document);
    ASSERT_TRUE(COrderCode::ApplyDefinitionText(u"$/P255"));

    // The refusal comes first, because it must leave the definitions in place for the second
    // close. Until then "A" still parses with the item %55, which came from the default $/P255.
    store.SetAnswer("CloseFile", false);
    EXPECT_FALSE(document.CloseFile());
    EXPECT_EQ(ParsedWithDefaults(u"A").GetAt(0).items.value(0).code, u"%55");

    store.SetAnswer("CloseFile", true);
    EXPECT_TRUE(document.CloseFile());
    EXPECT_TRUE(GetOrderCodeDefinitions().empty());
    EXPECT_TRUE(ParsedWithDefaults(u"A").GetAt(0).items.isEmpty());
}

using CloseDefinitionsJobFile = wkztest::JobFileTest;

TEST_F(CloseDefinitionsJobFile, ReopeningAJobFileStartsWithoutDefinitions)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    const CStringW file = path(QStringLiteral("defaults.wkz")).toStdU16String();
    ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
    ASSERT_TRUE(document.SaveFile());
    ASSERT_TRUE(COrderCode::ApplyDefinitionText(u"$/G1x"));
    ASSERT_TRUE(document.CloseFile());
    ASSERT_TRUE(document.OpenFile(file, 0));
    EXPECT_TRUE(GetOrderCodeDefinitions().empty());
    // The definitions are static and outlive this document. A failed EXPECT above does not end the
    // test, so this line still empties them for the tests that follow.
    COrderCode::ClearDefinitions();
}

} // namespace
