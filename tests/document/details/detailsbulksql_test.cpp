// The bulk details commands on the SQL store: a new job in a fresh database on the private
// server, with subject fields of the job whose ids are rows of the Fields table; and a change
// of case over thousands of subjects written in one transaction.

#include "detailsbulkcontract.h"

#include "../core/sqljobmaker.h"

#include "platform/profile.h"
#include "sql/value.h"

#include <QTemporaryDir>

namespace bulktest {

using SqlBulkMaker = SqlJobMaker;

INSTANTIATE_TYPED_TEST_SUITE_P(Sql, DetailsBulkContract, ::testing::Types<SqlBulkMaker>);

// Counts, through a second connection, the subjects whose last name is already upper case
// when the store announces the last change: none may be visible before the commit.
class CommitWatch : public EventSink {
public:
    CommitWatch(sqltest::TestDatabase& db, const CObjectID& field, const CObjectID& lastItem)
        : m_db(db), m_field(field), m_lastItem(lastItem)
    {
    }
    long OnEvent(EventSource*, Event& event) override
    {
        auto* change = EventCast<ChangeItemEvent>(event);
        if (change && change->id == m_lastItem && seenBeforeCommit < 0)
            seenBeforeCommit = Count();
        return 0;
    }
    int Count()
    {
        const std::unique_ptr<sql::Result> result = m_db.Admin().Query(
            "SELECT COUNT(*) FROM SubjectExtras WHERE FieldID=" + m_field.toQString().toStdString() +
            " AND BINARY TextValue LIKE 'SUBJECT %'");
        return int(sql::Result::GetSingleValue(result.get()).ToQString().toInt());
    }
    int seenBeforeCommit = -1;

private:
    sqltest::TestDatabase& m_db;
    CObjectID m_field;
    CObjectID m_lastItem;
};

TEST(DetailsBulkSql, ChangeCaseOfThousandsOfSubjectsIsOneTransaction)
{
    if (!SqlBulkMaker::Missing().empty())
        GTEST_SKIP() << SqlBulkMaker::Missing();
    SqlBulkMaker maker;
    BulkFields fields;
    fields.GiveTo(maker);
    CTheDocument& document = maker.Document();
    const CObjectID folder = document.AddFolder(CObjectID(), u"All", CDetailsValues());
    QList<CObjectID> ids;
    constexpr int kSubjects = 5000;
    for (int i = 0; i < kSubjects; ++i) {
        CDetailsValues values;
        values.SetValue(fields.last, VariantFromQString(QStringLiteral("subject %1").arg(i)));
        ids << document.AddItemWithValues(folder, u"", values);
    }
    ChangeCaseSettings settings;
    settings.Field = QStringLiteral("Last Name");
    settings.Type = 0;
    SetChangeCaseSettings(DetailsKindSubjects, settings);

    CommitWatch watch(maker.Database(), fields.last, ids.last());
    document.Subscribe(&watch);
    document.ChangeItemFieldCase(ids);
    document.Unsubscribe(&watch);

    EXPECT_EQ(watch.seenBeforeCommit, 0) << "another connection saw writes before the commit";
    EXPECT_EQ(watch.Count(), kSubjects) << "all of them after it";
    EXPECT_EQ(VariantToQString(document.GetItemDetailValue(ids[1234], fields.last)), QStringLiteral("SUBJECT 1234"));
}

} // namespace bulktest
