/*
 * Checks the steps that turn the rows of a delimited file into data for a job. buildImportPlan
 * resolves the column mappings of an ImportFileModel against the known fields and, when given one,
 * a document; classifyImportRow then sorts rows into kinds, and subjectRowData and rowOrderData
 * read their cells by the plan. Separate tests cover the identity of row objects, the policies
 * that merge row data with existing data, and applyRowOrders, which writes orders to a job.
 * Mappings are set before the plan is built, while row rules set on the model afterwards still
 * take effect.
 */
#include "csvtext.h"
#include "import/csvmodel.h"
#include "import/importedfields.h"
#include "import/importplan.h"
#include "import/importproxies.h"
#include "document/details/detailsvalues.h"
#include "document/store/orderobject.h"
#include "support/jobofstore.h"


#include <gtest/gtest.h>

namespace {

using M = ImportFileModel;

using importtest::ModelOf;

const CObjectID LastNameId(QStringLiteral("1")), FirstNameId(QStringLiteral("2")), GradeId(QStringLiteral("3"));

CDetailsFields NameFields()
{
    CDetailsFields list;
    list.Add(CDetailsField(LastNameId, QStringLiteral("Last name"), DetailTypeText, DetailSpecialLastName));
    list.Add(CDetailsField(FirstNameId, QStringLiteral("First name"), DetailTypeText, DetailSpecialFirstName));
    list.Add(CDetailsField(GradeId, QStringLiteral("Grade"), DetailTypeInteger));
    return list;
}

// Builds the mapping of one column: process says which kind of object the data belongs to, and id
// which of its fields takes the cell.
M::Mapping ToField(int process, const CObjectID& id)
{
    M::Mapping mapping;
    mapping.setProcess(process);
    mapping.setAsField(id);
    return mapping;
}

// Holds a model and a plan built without any row rule. The tests change rules on the model and
// keep the plan, because classifyImportRow looks at both.
class RowRules : public ::testing::Test {
protected:
    RowRules()
    {
        // The first line is the header, so row 0 is "Family" and row 5 is "Cid,Lee" with a blank
        // class cell.
        model = ModelOf(QStringLiteral("last,first,class\n"
                                       "Family,,\n"
                                       "99,,\n"
                                       "Ann,Smith,class\n"
                                       "Bob,Jones,Class 5\n"
                                       "[JOB],,\n"
                                       "Cid,Lee,\n"));
        // Only the two name columns are mapped. The class column stays unmapped, but a row rule
        // can still test it by its index, 2.
        model->setMapping(0, ToField(M::SubjectData, LastNameId));
        model->setMapping(1, ToField(M::SubjectData, FirstNameId));
        plan = buildImportPlan(*model, fieldsByType, nullptr);
    }

    // Declared ahead of fieldsByType, which stores its address. Both have to exist before the
    // constructor body builds the plan.
    Fields subjects{nullptr, nullptr, Fields::KindSubject, NameFields()};
    FieldsByType fieldsByType{{3, &subjects}};
    std::unique_ptr<ImportFileModel> model;
    ImportPlan plan;
};

// With no rule set, the text in the last name column decides: "Family" makes a family row, "99" a
// folder row and "[JOB]" a job row, while "Ann" is an ordinary subject.
TEST_F(RowRules, RowsNamedByTheirNameTextWithoutConditions)
{
    EXPECT_EQ(classifyImportRow(*model, 0, plan), FamilyRow);
    EXPECT_EQ(classifyImportRow(*model, 1, plan), FolderRow);
    EXPECT_EQ(classifyImportRow(*model, 2, plan), SubjectRow);
    EXPECT_EQ(classifyImportRow(*model, 4, plan), JobRow);
}

TEST_F(RowRules, ContainsComparesTheWholeCellWithoutCase)
{
    // Despite its name, Contains asks for equality without case. The cell "class" in row 2 meets
    // "Class", but "Class 5" in row 3 does not, so that row stays a subject.
    model->setRowRule(M::FolderRule, M::Contains, 2, QStringLiteral("Class"));
    EXPECT_EQ(classifyImportRow(*model, 2, plan), FolderRow);
    EXPECT_EQ(classifyImportRow(*model, 3, plan), SubjectRow);
}

TEST_F(RowRules, BlankConditionsNeedAColumn)
{
    // Column -1 stands for no column. Neither blank test may hold then; otherwise a half-filled
    // rule would claim rows.
    model->setRowRule(M::FamilyRule, M::IsBlank, -1);
    EXPECT_FALSE(rowRuleHolds(*model, M::FamilyRule, 5));
    model->setRowRule(M::FamilyRule, M::IsNotBlank, -1);
    EXPECT_FALSE(rowRuleHolds(*model, M::FamilyRule, 2));
    // Row 5 has nothing in column 2, so the same condition holds once it has a column.
    model->setRowRule(M::FamilyRule, M::IsBlank, 2);
    EXPECT_TRUE(rowRuleHolds(*model, M::FamilyRule, 5));
    EXPECT_EQ(classifyImportRow(*model, 5, plan), FamilyRow);
    // Without the rule the row falls back to its name text, and "Cid" is a subject again.
    model->clearRowRule(M::FamilyRule);
    EXPECT_EQ(classifyImportRow(*model, 5, plan), SubjectRow);
    // Always needs neither column nor text, and it overrides the subject that the name text would
    // give.
    model->setRowRule(M::JobRule, M::Always);
    EXPECT_EQ(classifyImportRow(*model, 5, plan), JobRow);
}

// Without a key, the identity comes from the name and the values together, so Smith with grade 4
// and Smith with grade 5 are two objects. With a key, name and values no longer count: K1 is one
// object whether the row says Smith and 4 or Jones and 5.
TEST(RowIdentity, SameNameAndValuesAreOneObjectAndAKeyDecidesAlone)
{
    RowObjectData a{QString(), QStringLiteral("Smith"), {{GradeId, 4}}, {}, std::nullopt, false};
    RowObjectData b = a;
    RowObjectData c = a;
    c.values[GradeId] = 5;
    EXPECT_EQ(rowIdentity(a), rowIdentity(b));
    EXPECT_NE(rowIdentity(a), rowIdentity(c));
    EXPECT_EQ(rowIdentity(a).size(), 24);
    RowObjectData keyed{QStringLiteral("K1"), QStringLiteral("Smith"), {{GradeId, 4}}, {}, std::nullopt, false};
    RowObjectData otherValues{QStringLiteral("K1"), QStringLiteral("Jones"), {{GradeId, 5}}, {}, std::nullopt, false};
    EXPECT_EQ(rowIdentity(keyed), rowIdentity(otherValues));
    // An object with no key, name or values has an empty identity, which callers can tell from a
    // real one.
    RowObjectData empty;
    EXPECT_TRUE(rowIdentity(empty).isEmpty());
}

// One call of mergeValues: current is what the object has, row what the file brings, and merged
// the expected result under the policy.
struct MergeCase {
    const char* what;
    int policy;
    FieldValues current;
    FieldValues row;
    FieldValues merged;
};

// Found by gtest through the type's namespace, so a failing case is printed by its name and not as
// raw bytes.
void PrintTo(const MergeCase& c, std::ostream* os)
{
    *os << c.what;
}

class MergeValuesTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeValuesTest, AppliesThePolicy)
{
    const MergeCase& c = GetParam();
    EXPECT_EQ(mergeValues(c.current, c.row, c.policy), c.merged);
}

const CObjectID F1(QStringLiteral("1")), F2(QStringLiteral("2"));

// Blank means empty text, not zero: under ReplaceBlank the "" in F1 becomes "b", while the 0 in F2
// stays and the row's 7 is dropped. ReplaceAll loses F2 because the row lacks it, and
// UpdateNonBlank keeps it for the same reason. A policy number that isn't known, here 9, must
// leave the current values alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeValuesTest,
    ::testing::Values(
        MergeCase{"Keep", KeepExisting, {{F1, "a"}}, {{F1, "b"}}, {{F1, "a"}}},
        MergeCase{"ReplaceDropsFieldsTheRowLacks", ReplaceAll, {{F1, "a"}, {F2, "x"}}, {{F1, "b"}}, {{F1, "b"}}},
        MergeCase{"ReplaceBlankWritesOverEmptyText", ReplaceBlank, {{F1, ""}, {F2, 0}}, {{F1, "b"}, {F2, 7}},
                  {{F1, "b"}, {F2, 0}}},
        MergeCase{"UpdateWritesEveryRowField", UpdateNonBlank, {{F1, "a"}, {F2, "x"}}, {{F1, "b"}},
                  {{F1, "b"}, {F2, "x"}}},
        MergeCase{"UnknownPolicyKeeps", 9, {{F1, "a"}}, {{F1, "b"}}, {{F1, "a"}}}));

TEST(MergeRules, TagsAndLabels)
{
    const QStringList current = {"B", "A"};
    // Updating joins both lists, drops the second "A" and sorts, so B, A with C, A gives A, B, C.
    EXPECT_EQ(mergeTags(current, {"C", "A"}, UpdateNonBlank), QStringList({"A", "B", "C"}));
    EXPECT_EQ(mergeTags(current, {"C"}, ReplaceBlank), current);
    // When there are no current tags, ReplaceBlank takes the row's list as it is, and the repeated
    // "C" stays.
    EXPECT_EQ(mergeTags({}, {"C", "C"}, ReplaceBlank), QStringList({"C", "C"}));
    EXPECT_EQ(mergeTags(current, {"C"}, ReplaceAll), QStringList({"C"}));
    EXPECT_EQ(mergeTags(current, {"C"}, KeepExisting), current);
    EXPECT_EQ(mergeLabel(QStringLiteral("x"), {"y", "z"}, ReplaceBlank), QStringLiteral("x"));
    // Several labels of a row are joined with a semicolon into the one label an object has.
    EXPECT_EQ(mergeLabel(QString(), {"y", "z"}, ReplaceBlank), QStringLiteral("y;z"));
    EXPECT_EQ(mergeLabel(QStringLiteral("x"), {}, UpdateNonBlank), QStringLiteral("x"));
    // ReplaceAll clears the label when the row has none, whereas UpdateNonBlank above keeps "x".
    EXPECT_EQ(mergeLabel(QStringLiteral("x"), {}, ReplaceAll), QString());
}

TEST(OrderColumns, ALaterColumnOfATargetWinsAndAnyTextSetsTheFlag)
{
    // Row 0 has text only in the two layout columns, and row 1 has four blank cells.
    auto model = ModelOf(QStringLiteral("paper,layout,layout2,item\n,L1,L2,\n,,,\n"));
    M::Mapping paper;
    paper.setPaperOrder();
    model->setMapping(0, paper);
    M::Mapping layout;
    layout.setOrderLayout();
    model->setMapping(1, layout);
    model->setMapping(2, layout);
    M::Mapping item;
    item.setOrderItem();
    model->setMapping(3, item);
    // Order columns need neither fields nor a document, so both are left out.
    const ImportPlan plan = buildImportPlan(*model, {}, nullptr);
    EXPECT_EQ(plan.orderColumns, QList<int>({0, 1, 2, 3}));
    const RowOrderData first = rowOrderData(*model, 0, plan);
    EXPECT_TRUE(first.any);
    // Columns 1 and 2 both feed the layout. They are read in column order, so L2 replaces L1.
    EXPECT_EQ(first.orderLayout, QStringLiteral("L2"));
    // The paper column is mapped but blank, which gives empty text; no column is mapped to the
    // pose, so that has no value at all.
    EXPECT_EQ(first.paperOrder, QString());
    EXPECT_FALSE(first.orderPose.has_value());
    // A row with only blank order cells must not set the flag, or it would count as bringing
    // orders.
    EXPECT_FALSE(rowOrderData(*model, 1, plan).any);
}

// gtest makes a new fixture for each test, so fields and subjects added by one test are not seen
// by the next.
class PlanOnAJob : public ::testing::Test {
protected:
    storetest::JobOfStore job{storetest::kJobFile, QStringLiteral("plan")};
};

TEST_F(PlanOnAJob, NewFieldsAreAddedAndSubjectsFoundByTheirKeyValue)
{
    CTheDocument& document = job.Document();
    CDetailsFields list = document.GetItemDetailFields();
    CDetailsField pupil;
    pupil.Name = QStringLiteral("Pupil");
    list.Add(pupil);
    document.SetItemDetailFields(list);
    // Built from the list read back after storing it. The Pupil field was added without an ID, so
    // its ID can only be looked up by name from here on.
    Fields subjects(nullptr, &document, Fields::KindSubject, document.GetItemDetailFields());
    const CObjectID pupilId = subjects.GetFieldId(QStringLiteral("Pupil"));
    ASSERT_FALSE(pupilId.IsEmpty());
    CDetailsValues values;
    values.SetValue(pupilId, QVariantToVariant(QStringLiteral("P-7")));
    const CObjectID subject = document.AddItemWithValues(CObjectID(), CStringW(), values);

    auto model = ModelOf(QStringLiteral("pupil,shoe,family\np-7,41,Smith\n"));
    model->setMapping(0, ToField(M::SubjectData, pupilId));
    M::Mapping shoe;
    shoe.setProcess(M::SubjectData);
    // Asks for a field the job doesn't have yet; the 1 is the type that comes out as
    // DetailTypeInteger below.
    shoe.setAsNewField(QStringLiteral("Shoe size"), 1);
    model->setMapping(1, shoe);
    M::Mapping family;
    family.setProcess(M::FamilyData);
    family.setAsName();
    model->setMapping(2, family);
    // The 3 is the same number under which the subject fields are handed to buildImportPlan;
    // column 0 becomes the subjects' key column.
    model->setUniqueColumn(3, 0);

    // Building the plan also changes the document: it adds the Shoe size field and notes the new
    // ID for column 1.
    const ImportPlan plan = buildImportPlan(*model, {{3, &subjects}}, &document);
    const CObjectID shoeId = plan.subjectColumnFields.value(1);
    ASSERT_FALSE(shoeId.IsEmpty());
    EXPECT_EQ(document.GetItemDetailFields().GetById(shoeId).Type, DetailTypeInteger);
    EXPECT_EQ(plan.subjectKeyColumn, 0);
    EXPECT_EQ(plan.familyNameColumn, 2);
    // No unique column was set for families, so their name column serves as the key too.
    EXPECT_EQ(plan.familyKeyColumn, 2);
    // The index uses case-folded values, which is how the file's "p-7" finds the subject stored
    // with "P-7". The row's own key, checked below, keeps the file's spelling.
    EXPECT_EQ(plan.subjectsByKeyValue.value(QStringLiteral("p-7").toCaseFolded()), QList<CObjectID>({subject}));
    const RowObjectData data = subjectRowData(*model, 0, plan);
    EXPECT_EQ(data.key, QStringLiteral("p-7"));
    // The cell text "41" arrives as a number because the new field is an integer field.
    EXPECT_EQ(data.values.value(shoeId), QVariant(41));
}

// Two-digit years are read against the year the plan took once, for every row alike.
TEST_F(PlanOnAJob, TwoDigitYearsAreReadAgainstThePlansYear)
{
    CTheDocument& document = job.Document();
    CDetailsFields list = document.GetItemDetailFields();
    list.Add(CDetailsField(CObjectID(), QStringLiteral("Born"), DetailTypeDate));
    document.SetItemDetailFields(list);
    Fields subjects(nullptr, &document, Fields::KindSubject, document.GetItemDetailFields());
    const CObjectID born = subjects.GetFieldId(QStringLiteral("Born"));
    ASSERT_FALSE(born.IsEmpty());
    auto model = ModelOf(QStringLiteral("name,born,shoe\nAnn,2/1/45,41\nBob,2/1/45,38\n"));
    model->setMapping(1, ToField(M::SubjectData, born));
    // Day first, so 2/1/45 is 2 January and not 1 February.
    model->setDateOrder(DMY);
    ASSERT_EQ(model->rowCount(), 2);

    ImportPlan plan = buildImportPlan(*model, {{3, &subjects}}, &document);
    EXPECT_EQ(plan.currentYear, QDate::currentDate().year());
    for (const auto& [year, read] : {std::pair{2000, QDate(1945, 1, 2)}, std::pair{2030, QDate(2045, 1, 2)}}) {
        // Replaces the year in the finished plan, so the result can't depend on the clock. From
        // 2000 the year 2045 lies 45 years ahead, and 45 is read as 1945; from 2030 it is only 15
        // years ahead and is read as 2045.
        plan.currentYear = year;
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(subjectRowData(*model, row, plan).values.value(born).toDate(), read) << year << " row " << row;
    }
}

} // namespace

namespace {

// A subject of the job as the import's steps reach it.
class SubjectProxy : public ObjectWithOrders {
public:
    // The type and ID returned here tell the base class whose orders it works on.
    SubjectProxy(CTheDocument* document, const CObjectID& id) : ObjectWithOrders(nullptr, document), m_id(id) {}
    int GetObjectType() const override { return KindSubject; }
    CObjectID GetObjectID() const override { return m_id; }
    QString GetKey() const override { return QString(); }

private:
    CObjectID m_id;
};

TEST_F(PlanOnAJob, APaperOrderIsAddedAndAnEmptyOneRemovesThePreOrders)
{
    CTheDocument& document = job.Document();
    const CObjectID subject = document.AddItemWithValues(CObjectID(), CStringW(), CDetailsValues());
    SubjectProxy proxy(&document, subject);
    const COrderObject owner(COrderObject::Subject, subject);
    RowOrderData orders;
    // Set by hand here; rowOrderData sets it when an order cell of the row has text.
    orders.any = true;
    orders.paperOrder = QStringLiteral("/PA");
    applyRowOrders(proxy, orders);
    EXPECT_FALSE(document.GetPreOrderLines(owner, CStringW(), CObjectID()).isEmpty());
    // The paper order is now empty while the layout keeps the row's flag set. Such a row removes
    // the pre-orders that the first call added.
    orders.paperOrder = QString();
    orders.orderLayout = QStringLiteral("B");
    applyRowOrders(proxy, orders);
    EXPECT_TRUE(document.GetPreOrderLines(owner, CStringW(), CObjectID()).isEmpty());
}

} // namespace
