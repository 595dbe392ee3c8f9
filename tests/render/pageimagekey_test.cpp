/*
 * Checks that CPageImageKey compares its three texts and its number exactly, with case, spaces and
 * order counting, and that assignment to a default-constructed key carries all four over.
 */
#include "render/pageimagekey.h"

#include <gtest/gtest.h>

namespace {

const CPageImageKey kKey{u"template", u"image", u"layout", 2};

TEST(PageImageKey, EqualOnlyWhenAllFourMatchExactly)
{
    EXPECT_TRUE(kKey == CPageImageKey(kKey));

    // Each entry departs from kKey in one way, so a comparison that skips that part fails under
    // its label.
    const struct {
        const char* what;
        CPageImageKey key;
    } different[] = {
        {"number", {u"template", u"image", u"layout", 3}},
        {"first text case", {u"Template", u"image", u"layout", 2}},
        {"second text", {u"template", u"imagE", u"layout", 2}},
        {"third text", {u"template", u"image", u"layout ", 2}},
        {"texts moved", {u"image", u"template", u"layout", 2}},
    };
    for (const auto& d : different) {
        EXPECT_FALSE(kKey == d.key) << d.what;
        EXPECT_TRUE(kKey != d.key) << d.what;
    }
}

TEST(PageImageKey, CopyCarriesTextsAndNumber)
{
    CPageImageKey copy;
    copy = kKey;
    EXPECT_EQ(copy.m_text1, kKey.m_text1);
    EXPECT_EQ(copy.m_text2, kKey.m_text2);
    EXPECT_EQ(copy.m_text3, kKey.m_text3);
    EXPECT_EQ(copy.m_value, 2);
}

} // namespace
