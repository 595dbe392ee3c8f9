/*
 * Checks the texts and signatures of the identification objects for subjects, families, folders
 * and the empty kind, and the display text of a contact. Small helpers build an object behind its
 * base pointer, the case table keeps such calls as factories, and one parameterized test takes
 * each case through type, signature, display text and data check. Separate tests cover equal texts
 * in different kinds or fields, cloning, and the shared empty object. Apart from that shared
 * object each test builds what it needs, so the order of the tests does not matter.
 */
#include "document/orders/orderidentify.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Make = std::function<std::unique_ptr<COrderItemIdentifiyObject>()>;

std::unique_ptr<COrderItemIdentifiyObject> subject(const char16_t* last, const char16_t* first, const char16_t* id,
                                                   const char16_t* folder, const char16_t* extra)
{
    return std::make_unique<COrderItemIdentifiySubject>(last, first, id, folder, extra);
}

std::unique_ptr<COrderItemIdentifiyObject> family(const char16_t* name, const char16_t* members, const char16_t* id,
                                                  const char16_t* folder, const char16_t* extra)
{
    return std::make_unique<COrderItemIdentifiyFamily>(name, members, id, folder, extra);
}

// Takes four texts where the other two helpers take five: a folder has no second name text, so the
// ID comes second here and third there.
std::unique_ptr<COrderItemIdentifiyObject> folder(const char16_t* name, const char16_t* id, const char16_t* folderName,
                                                  const char16_t* extra)
{
    return std::make_unique<COrderItemIdentifiyFolder>(name, id, folderName, extra);
}

// Expected signatures were computed apart from this code: MD5 over the prefix with its zero,
// "name:" and the UTF-16LE text of each non-empty field, in URL-safe base64.
struct TextsCase {
    const char* name;
    // A factory instead of a finished object, because gtest copies the case values and a
    // unique_ptr member would make a case impossible to copy.
    Make make;
    int type;
    // Empty stands for an object without data. The test derives its HasData expectation from this
    // text, so a case needs no separate flag.
    const char16_t* signature;
    const char16_t* display;
};

// gtest finds this overload through the argument's namespace and shows the case name in a failure,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const TextsCase& c, std::ostream* out) { *out << c.name; }

class IdentificationTexts : public ::testing::TestWithParam<TextsCase> {};

TEST_P(IdentificationTexts, SignatureDisplayTypeAndData)
{
    const std::unique_ptr<COrderItemIdentifiyObject> object = GetParam().make();
    EXPECT_EQ(object->GetType(), GetParam().type);
    EXPECT_EQ(object->GetSignature(), CStringW(GetParam().signature));
    EXPECT_EQ(object->GetDisplayText(), CStringW(GetParam().display));
    EXPECT_EQ(object->HasData(), !CStringW(GetParam().signature).empty());
    if (object->HasData()) {
        // An MD5 digest has 16 bytes. Base64 turns them into 24 characters, the last two of them
        // "=" padding; without the padding 22 remain.
        EXPECT_EQ(object->GetSignature().size(), 22u);
    }
}

// The display texts show which separators depend on which field. A subject's or folder's name
// brings its comma even when nothing follows, so "abc" gives "abc,", while a first name alone
// gives no comma and a family name stands bare. ID, folder and extra come in that order as (77)
// [1A] {note}, and an empty one leaves out its brackets too.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdentificationTexts,
    ::testing::Values(
        TextsCase{"subject_last_name_only", [] { return subject(u"abc", u"", u"", u"", u""); }, 2,
                  u"iWy7vbl8cbXctPSBjKFHxA", u"abc,"},
        TextsCase{"folder_name_only", [] { return folder(u"abc", u"", u"", u""); }, 1, u"_YDyHv_zqUVQftwIsK6yJQ",
                  u"abc,"},
        TextsCase{"family_name_only", [] { return family(u"abc", u"", u"", u"", u""); }, 4,
                  u"wYsqAfnwv3RADQh8hYn8eg", u"abc"},
        TextsCase{"subject_extra_only", [] { return subject(u"", u"", u"", u"", u"x"); }, 2,
                  u"JDjnm2rxg0bcGDR52BgBMw", u"{x}"},
        TextsCase{"subject_four_fields", [] { return subject(u"Smith", u"Anna", u"123", u"Class 1", u""); }, 2,
                  u"9PIeqYyFn8J36cR-A--d_g", u"Smith, Anna (123) [Class 1]"},
        TextsCase{"family_all_fields", [] { return family(u"Smith", u"Anna and Ben", u"77", u"1A", u"note"); }, 4,
                  u"3q_UzzErs4OP_263X_yStg", u"Smith - Anna and Ben (77) [1A] {note}"},
        TextsCase{"family_example", [] { return family(u"Smith", u"Anna and Ben", u"77", u"", u""); }, 4,
                  u"hFGpTZqH3ITdB0kl_fF4fA", u"Smith - Anna and Ben (77)"},
        TextsCase{"folder_name_and_folder", [] { return folder(u"abc", u"", u"1A", u""); }, 1,
                  u"thHDkHJIPm_X5XB7lTF7EQ", u"abc, [1A]"},
        TextsCase{"folder_feeds_extra_before_folder", [] { return folder(u"abc", u"", u"1A", u"x"); }, 1,
                  u"GQmmHkxkdh7mxrwaGqOMGg", u"abc, [1A] {x}"},
        TextsCase{"trailing_space_is_kept", [] { return subject(u"abc ", u"", u"", u"", u""); }, 2,
                  u"bwBfUuH6i77iA_8pRh-WTw", u"abc ,"},
        TextsCase{"letter_case_is_kept", [] { return subject(u"Abc", u"", u"", u"", u""); }, 2,
                  u"euaD7XW01Tul_kjGWcs1xA", u"Abc,"},
        TextsCase{"non_ascii_and_surrogates", [] { return subject(u"M\u00fc\U0001F600", u"", u"", u"", u""); }, 2,
                  u"KqhYF62ekiw7azsNZnC4qQ", u"M\u00fc\U0001F600,"},
        TextsCase{"percent_is_no_placeholder", [] { return subject(u"", u"%1", u"", u"", u""); }, 2,
                  u"eHgPe0izK-U_O6MwLHwCLg", u"%1"},
        TextsCase{"empty_subject", [] { return subject(u"", u"", u"", u"", u""); }, 2, u"", u""},
        TextsCase{"empty_family", [] { return family(u"", u"", u"", u"", u""); }, 4, u"", u""},
        TextsCase{"empty_folder", [] { return folder(u"", u"", u"", u""); }, 1, u"", u""},
        TextsCase{"none", [] { return std::make_unique<COrderItemIdentifiyNone>(); }, 0, u"", u""}),
    testsupport::CaseNameFromField(&TextsCase::name));

TEST(IdentificationSignatures, KindsWithEqualFieldsHaveDifferentSignatures)
{
    const CStringW subjectSignature = subject(u"abc", u"", u"", u"", u"")->GetSignature();
    const CStringW familySignature = family(u"abc", u"", u"", u"", u"")->GetSignature();
    const CStringW folderSignature = folder(u"abc", u"", u"", u"")->GetSignature();
    EXPECT_NE(subjectSignature, familySignature);
    EXPECT_NE(familySignature, folderSignature);
    // the field a text is in counts, not only the text
    EXPECT_NE(subject(u"", u"abc", u"", u"", u"")->GetSignature(), subjectSignature);
}

TEST(IdentificationClone, GivesTheSameClassWithTheSameTexts)
{
    for (const Make& make : std::vector<Make>{[] { return subject(u"L", u"F", u"1", u"D", u"E"); },
                                              [] { return family(u"N", u"M", u"2", u"D", u"E"); },
                                              [] { return folder(u"N", u"3", u"D", u"E"); },
                                              [] { return std::make_unique<COrderItemIdentifiyNone>(); }}) {
        const std::unique_ptr<COrderItemIdentifiyObject> original = make();
        const std::unique_ptr<COrderItemIdentifiyObject> clone = original->Clone();
        // Stops here on a null clone, since the checks below dereference it.
        ASSERT_TRUE(clone);
        EXPECT_NE(clone.get(), original.get());
        // typeid on a dereferenced polymorphic object gives its dynamic class, so a clone cut down
        // to a base class would fail here.
        EXPECT_EQ(typeid(*clone), typeid(*original));
        EXPECT_EQ(clone->GetType(), original->GetType());
        EXPECT_EQ(clone->GetSignature(), original->GetSignature());
        EXPECT_EQ(clone->GetDisplayText(), original->GetDisplayText());
    }
    // The signature would not tell which text was lost, so each field is also read back by itself.
    // The five texts differ, which makes two swapped fields show up as well.
    const COrderItemIdentifiySubject original(u"L", u"F", u"1", u"D", u"E");
    const auto clone = original.Clone();
    // The cast to a reference throws when the clone is of another class, so the getters below are
    // reached on a subject only.
    const auto& copy = dynamic_cast<const COrderItemIdentifiySubject&>(*clone);
    EXPECT_EQ(copy.GetLastname(), u"L");
    EXPECT_EQ(copy.GetFirstname(), u"F");
    EXPECT_EQ(copy.GetID(), u"1");
    EXPECT_EQ(copy.GetFolder(), u"D");
    EXPECT_EQ(copy.GetExtra(), u"E");
}

TEST(IdentificationNone, IsOneSharedObjectOfTypeNone)
{
    EXPECT_EQ(&COrderItemIdentifiyNone::Shared(), &COrderItemIdentifiyNone::Shared());
    EXPECT_EQ(COrderItemIdentifiyNone::Shared().GetType(), 0);
    EXPECT_FALSE(COrderItemIdentifiyNone::Shared().HasData());
    EXPECT_EQ(COrderItemIdentifiyNone::Shared().Clone()->GetType(), 0);
}

struct ContactCase {
    const char* name;
    COrderItemIdentifyContact contact;
    const char16_t* display;
};

void PrintTo(const ContactCase& c, std::ostream* out) { *out << c.name; }

class ContactDisplay : public ::testing::TestWithParam<ContactCase> {};

// Empty parts drop out together with their separator, so "Ann" and "a@b" without a phone give
// "Ann, a@b". Notes do not count as display text: a contact with notes alone shows as empty.
TEST_P(ContactDisplay, JoinsNamePhoneAndEmail)
{
    EXPECT_EQ(GetParam().contact.GetDisplayText(), CStringW(GetParam().display));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContactDisplay,
    ::testing::Values(ContactCase{"all", {u"Ann", u"555", u"a@b", u"call first"}, u"Ann, 555, a@b"},
                      ContactCase{"email_only", {u"", u"", u"a@b", u""}, u"a@b"},
                      ContactCase{"name_and_email", {u"Ann", u"", u"a@b", u""}, u"Ann, a@b"},
                      ContactCase{"notes_only", {u"", u"", u"", u"call first"}, u""},
                      ContactCase{"nothing", {}, u""}),
    testsupport::CaseNameFromField(&ContactCase::name));

} // namespace
