/*
 * Checks that named holes in a statement's text are filled in one pass, by name, and that a
 * missing value raises.
 */
#include "sql/statement.h"

#include <gtest/gtest.h>

#include <stdexcept>

// Pairs are matched by name, not position: "kind" comes second yet fills two holes. Unused pairs
// are ignored.
TEST(FillHoles, FillsEveryHoleOfTheTextAndLeavesTheRest)
{
    EXPECT_EQ(sql::FillHoles("SELECT a FROM {kind}Details WHERE {kind}ID=? AND ({scope})",
                             {{"scope", "SeasonID IS NULL"}, {"kind", "Folder"}}),
              "SELECT a FROM FolderDetails WHERE FolderID=? AND (SeasonID IS NULL)");
    EXPECT_EQ(sql::FillHoles("SELECT 1", {{"kind", "Folder"}}), "SELECT 1");
    EXPECT_EQ(sql::FillHoles("SELECT a{more} FROM t", {{"more", ""}}), "SELECT a FROM t");
}

// A user's column name may hold a hole's name: it is put in as it is.
TEST(FillHoles, NeverFillsTheTextItPutIn)
{
    // Replacing one name after another would turn the first column into "`Last`" too.
    EXPECT_EQ(sql::FillHoles("SELECT {id},{lastname}", {{"id", "`{lastname}`"}, {"lastname", "`Last`"}}),
              "SELECT `{lastname}`,`Last`");
}

TEST(FillHoles, RaisesOnAHoleThatNothingFills)
{
    EXPECT_THROW(sql::FillHoles("SELECT {id} FROM t WHERE {scope}", {{"id", "a"}}), std::invalid_argument);
}
