// Two workstations on one SQL job, each a document on a connection of its own. A value is
// written only over the value the workstation showed: when another workstation changed it
// since, the write is refused, the user is told in words (the value shown, theirs and
// yours) and the workstation's view follows the stored value.

#include "document/core/documenttransaction.h"
#include "document/details/details.h"
#include "document/store/documentdialogs.h"
#include "document/store/ordercode.h"
#include "document/store/orderobject.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "sql/mysql.h"
#include "sqljobfixture.h"

#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <string>
#include <thread>

using sqljobtest::SqlJobTest;
using sqljobtest::SqlWorkstationsTest;

namespace {

// The fields of each kind: a column of every job (text) and extras of the other types.
// Their ids are those of the Fields rows the fixture inserts, in that order.
struct KindFields {
    int fieldSet;
    const char* detailsTable;
    CDetailsFields CDetailsSetup::*fields;
    int firstId;
};
constexpr KindFields kKinds[] = {{1, "JobDetails", &CDetailsSetup::FileFields, 1},
                                 {2, "FolderDetails", &CDetailsSetup::FolderFields, 5},
                                 {3, "SubjectDetails", &CDetailsSetup::ItemFields, 9},
                                 {5, "FamilyDetails", &CDetailsSetup::FamilyFields, 13}};
enum FieldOffset { Nick = 0, Count = 1, Weight = 2, Day = 3 };

CObjectID FieldId(int kind, FieldOffset offset)
{
    return CObjectID(QString::number(kKinds[kind].firstId + offset).toStdU16String());
}

VARIANT ValueOf(const QString& text)
{
    return text.isNull() ? VARIANT() : VariantFromQString(text);
}

QString TextOf(const VARIANT& value)
{
    return value.vt == VT_EMPTY ? QString() : VariantToDisplayText(value);
}

// A value of the field as the message names it: as its type shows it, a number in full.
QString TextOf(const VARIANT& value, FieldOffset offset)
{
    if (value.vt == VT_EMPTY)
        return QString();
    if (offset == Weight)
        return QString::number(ConvertDetailValue(value, DetailTypeReal).dblVal, 'g', 15);
    if (offset == Day)
        return TextOf(ConvertDetailValue(value, DetailTypeDate));
    return TextOf(value);
}

COrderCode Code(const char* text)
{
    COrderCode code;
    EXPECT_TRUE(code.Parse(QString::fromUtf8(text).toStdU16String(), true)) << text;
    return code;
}

QString CodeText(const COrderCode& code)
{
    QStringList lines;
    for (const COrderCodeLine& line : code.lines)
        lines << QString::fromStdU16String(line.packageCode) +
                     (line.copies == 1 ? QString() : QStringLiteral(".%1").arg(line.copies));
    return lines.join(QLatin1Char(' '));
}

class SharedJobWrites : public SqlWorkstationsTest<EventLog> {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        if (!m_db)
            return;
        UseFieldSetup(m_setup);
        for (int kind = 0; kind < 4; ++kind) {
            const KindFields& k = kKinds[kind];
            m_db->Exec("INSERT INTO Fields (FieldSet,Name,Type) VALUES (" + std::to_string(k.fieldSet) +
                       ",'Nick',0),(" + std::to_string(k.fieldSet) + ",'Count',1),(" + std::to_string(k.fieldSet) +
                       ",'Weight',2),(" + std::to_string(k.fieldSet) + ",'Day',3)");
            sqljobtest::AddSiteDetailColumn(*m_db, k.detailsTable, QStringLiteral("Nick"));
            CDetailsFields& fields = m_setup.*k.fields;
            fields.Add(CDetailsField(FieldId(kind, Nick), QStringLiteral("Nick"), DetailTypeText, DetailSpecialNone,
                                     DetailScopeAllJobs));
            fields.Add(CDetailsField(FieldId(kind, Count), QStringLiteral("Count"), DetailTypeInteger));
            fields.Add(CDetailsField(FieldId(kind, Weight), QStringLiteral("Weight"), DetailTypeReal));
            fields.Add(CDetailsField(FieldId(kind, Day), QStringLiteral("Day"), DetailTypeDate));
        }
        OpenJob(u"Shared");
        CTheDocumentImpl& a = m_document->Impl();
        m_folder = a.AddFolder(CObjectID(), u"Class 1", CDetailsValues());
        m_subject = a.AddItemWithValues(m_folder, u"Ann", CDetailsValues());
        m_family = a.AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues());
        m_preOrder = a.AddPreOrderItem(Subject(), Code("A"), CStringW(), CObjectID());
    }

    COrderObject Subject() const { return COrderObject(COrderObject::Subject, m_subject); }

    // One kind of value: how a workstation writes it from a text and reads it as a text,
    // and the event its view follows.
    struct Value {
        const char* what;
        std::function<void(CTheDocumentImpl&, const QString&)> write;
        std::function<QString(CTheDocumentImpl&)> read;
        const char* event;
    };

    std::vector<Value> Values()
    {
        std::vector<Value> values;
        // Each kind's detail value of one field: its write, its read and the event of its view.
        using SetDetail = std::function<void(CTheDocumentImpl&, const CObjectID&, const VARIANT&)>;
        using GetDetail = std::function<VARIANT(CTheDocumentImpl&, const CObjectID&)>;
        const CObjectID folder = m_folder;
        const CObjectID subject = m_subject;
        const CObjectID family = m_family;
        const struct {
            SetDetail set;
            GetDetail get;
            const char* event;
        } kinds[] = {
            {[](CTheDocumentImpl& s, const CObjectID& f, const VARIANT& v) { s.SetJobDetailValue(f, v); },
             [](CTheDocumentImpl& s, const CObjectID& f) { return s.GetJobDetailValues().GetValue(f); },
             "ChangeFileEvent"},
            {[=](CTheDocumentImpl& s, const CObjectID& f, const VARIANT& v) { s.SetFolderDetailValue(folder, f, v); },
             [=](CTheDocumentImpl& s, const CObjectID& f) { return s.GetFolderDetailValue(folder, f); },
             "FolderChangedEvent"},
            {[=](CTheDocumentImpl& s, const CObjectID& f, const VARIANT& v) { s.SetItemDetailValue(subject, f, v); },
             [=](CTheDocumentImpl& s, const CObjectID& f) { return s.GetItemDetailValue(subject, f); },
             "ChangeItemEvent"},
            {[=](CTheDocumentImpl& s, const CObjectID& f, const VARIANT& v) { s.SetFamilyDetailValue(family, f, v); },
             [=](CTheDocumentImpl& s, const CObjectID& f) { return s.GetFamilyDetailValue(family, f); },
             "ChangeFamilyEvent"},
        };
        const auto detail = [&](const char* what, int kind, FieldOffset offset) {
            const CObjectID field = FieldId(kind, offset);
            const SetDetail set = kinds[kind].set;
            const GetDetail get = kinds[kind].get;
            values.push_back({what, [=](CTheDocumentImpl& s, const QString& v) { set(s, field, ValueOf(v)); },
                              [=](CTheDocumentImpl& s) { return TextOf(get(s, field), offset); }, kinds[kind].event});
        };
        detail("job Nick", 0, Nick);
        detail("job Day", 0, Day);
        detail("folder Count", 1, Count);
        detail("folder Nick", 1, Nick);
        detail("subject Nick", 2, Nick);
        detail("subject Weight", 2, Weight);
        detail("subject Day", 2, Day);
        detail("family Count", 3, Count);
        detail("family Weight", 3, Weight);
        values.push_back({"job name",
                          [](CTheDocumentImpl& s, const QString& v) {
                              CTheDocumentSQL& job = dynamic_cast<CTheDocumentSQL&>(s);
                              CSqlJobChoice choice;
                              choice.name = v.toStdU16String();
                              choice.season = choice.workspace = choice.account = choice.subSample = choice.offer = -1;
                              job.ApplyProperties(choice, nullptr);
                          },
                          [](CTheDocumentImpl& s) {
                              return QString::fromStdU16String(dynamic_cast<CTheDocumentSQL&>(s).GetJobName());
                          },
                          "PropertiesChangeEvent"});
        values.push_back({"folder name",
                          [=](CTheDocumentImpl& s, const QString& v) { s.RenameFolder(folder, v.toStdU16String()); },
                          [=](CTheDocumentImpl& s) { return QString::fromStdU16String(s.GetFolderName(folder)); },
                          "RenameFolderEvent"});
        values.push_back({"family name",
                          [=](CTheDocumentImpl& s, const QString& v) { s.RenameFamily(family, v.toStdU16String()); },
                          [=](CTheDocumentImpl& s) { return QString::fromStdU16String(s.GetFamilyName(family)); },
                          "RenameFamilyEvent"});
        const COrderObject object = Subject();
        values.push_back({"paid mark",
                          [=](CTheDocumentImpl& s, const QString& v) {
                              s.SetObjectHasPaid(object, v == QStringLiteral("paid"), CStringW());
                          },
                          [=](CTheDocumentImpl& s) {
                              return s.GetObjectHasPaid(object, CStringW()) ? QStringLiteral("paid")
                                                                             : QStringLiteral("not paid");
                          },
                          "ObjectPaymentChangeEvent"});
        values.push_back({"comment",
                          [=](CTheDocumentImpl& s, const QString& v) {
                              const CStringW text = v.toStdU16String();
                              s.SetObjectPaymentComment(object, &text, CStringW());
                          },
                          [=](CTheDocumentImpl& s) {
                              return QString::fromStdU16String(s.GetObjectPaymentComment(object, CStringW()));
                          },
                          "ObjectPaymentChangeEvent"});
        const CObjectID preOrder = m_preOrder;
        values.push_back({"order codes",
                          [=](CTheDocumentImpl& s, const QString& v) {
                              s.SetPreOrderItem(preOrder, Code(v.toUtf8().constData()));
                          },
                          [=](CTheDocumentImpl& s) {
                              return CodeText(s.GetPreOrder(object, CStringW(), CObjectID()).value(preOrder));
                          },
                          "ObjectOrderChangeEvent"});
        values.push_back({"order codes replaced",
                          [=](CTheDocumentImpl& s, const QString& v) {
                              s.SetPreOrder(object, Code(v.toUtf8().constData()), CStringW(), CObjectID());
                          },
                          [=](CTheDocumentImpl& s) {
                              QStringList codes;
                              for (const COrderCode& code : s.GetPreOrder(object, CStringW(), CObjectID()))
                                  codes << CodeText(code);
                              return codes.join(QLatin1Char(' '));
                          },
                          "ObjectOrderChangeEvent"});
        return values;
    }

    // A date as the program shows it, which is how a user types it.
    static QString DateText(const char* iso)
    {
        return TextOf(ConvertDetailValue(ValueOf(QString::fromLatin1(iso)), DetailTypeDate));
    }

    // The value as the job database holds it, read by a third workstation.
    QString Stored(const Value& value)
    {
        std::unique_ptr<CTheDocument> third = Open(m_db->Connect());
        return value.read(third->Impl());
    }

    // The texts of one case: the value both workstations read first, A's and B's.
    struct Texts {
        QString first, a, b;
    };
    static Texts TextsFor(const Value& value)
    {
        const std::string what = value.what;
        if (what == "paid mark")
            return {QStringLiteral("not paid"), QStringLiteral("paid"), QStringLiteral("not paid")};
        if (what.rfind("order codes", 0) == 0)
            return {QStringLiteral("B"), QStringLiteral("C.2"), QStringLiteral("D")};
        if (what.find("Count") != std::string::npos)
            return {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")};
        if (what.find("Weight") != std::string::npos)
            return {QStringLiteral("0.1"), QStringLiteral("2.25"), QStringLiteral("3.125")};
        if (what.find("Day") != std::string::npos)
            return {DateText("2024-05-06"), DateText("2024-05-07"), DateText("2024-05-08")};
        return {QStringLiteral("Annie"), QStringLiteral("Anna"), QStringLiteral("ANNIE")};
    }

    CDetailsSetup m_setup;
    CObjectID m_folder, m_subject, m_family, m_preOrder;
};

// A and B read a value, A writes, B (still showing the old one) writes: B is refused and
// told, the stored value is A's, and B's view shows A's.
TEST_F(SharedJobWrites, AWriteOverAValueChangedOnAnotherWorkstationIsRefusedAndTold)
{
    for (const Value& value : Values()) {
        SCOPED_TRACE(value.what);
        const Texts texts = TextsFor(value);
        CTheDocumentImpl& a = m_document->Impl();
        value.write(a, texts.first);

        CTheDocumentImpl& b = OtherAfresh();
        EventLog bEvents(OtherDocument());
        const QString shown = value.read(b);
        ASSERT_EQ(value.read(a).toStdString(), shown.toStdString());

        ScriptedPrompts prompts;
        value.write(a, texts.a);
        EXPECT_TRUE(prompts.asked().empty());
        const QString stored = Stored(value);
        EXPECT_EQ(stored.toStdString(), value.read(a).toStdString());

        prompts.answer(IDOK);
        value.write(b, texts.b);
        ASSERT_EQ(prompts.asked().size(), 1u);
        const QString told = prompts.asked()[0].text;
        EXPECT_TRUE(told.contains(QStringLiteral("Another workstation changed"))) << told.toStdString();
        for (const QString& words : {shown, stored, texts.b})
            EXPECT_TRUE(told.contains(QLatin1Char('"') + words + QLatin1Char('"')))
                << words.toStdString() << " in " << told.toStdString();

        // The stored value is still A's, and B's view follows it.
        EXPECT_EQ(Stored(value).toStdString(), stored.toStdString());
        EXPECT_EQ(value.read(b).toStdString(), stored.toStdString());
        EXPECT_TRUE(bEvents.names.contains(QString::fromLatin1(value.event))) << bEvents.names.join(' ').toStdString();
    }
}

// A workstation's own writes follow each other without a word, whatever form it gave the
// value in (a number or a date typed as text reads back as a number or a date), and a
// workstation that read the stored value writes over it.
TEST_F(SharedJobWrites, WritesOverTheValueShownGoThroughOnBothWorkstations)
{
    ScriptedPrompts prompts;
    for (const Value& value : Values()) {
        SCOPED_TRACE(value.what);
        const Texts texts = TextsFor(value);
        CTheDocumentImpl& a = m_document->Impl();
        value.write(a, texts.first);
        value.write(a, texts.a);
        EXPECT_EQ(Stored(value).toStdString(), texts.a.toStdString());
        CTheDocumentImpl& b = OtherAfresh();
        value.write(b, texts.b);
        EXPECT_EQ(Stored(value).toStdString(), texts.b.toStdString());
        // A made the same change as B meanwhile: nothing to refuse.
        value.write(a, texts.b);
        EXPECT_EQ(value.read(a).toStdString(), texts.b.toStdString());
        EXPECT_TRUE(prompts.asked().empty()) << prompts.asked().front().text.toStdString();
    }
}

// Writing all of an object's values at once keeps what another workstation changed in the
// fields this one left as shown, and refuses the field both changed.
TEST_F(SharedJobWrites, AllValuesWrittenAtOnceKeepTheOtherWorkstationsChanges)
{
    CTheDocumentImpl& a = m_document->Impl();
    const CObjectID nick = FieldId(2, Nick);
    const CObjectID count = FieldId(2, Count);
    const CObjectID weight = FieldId(2, Weight);
    a.SetItemDetailValue(m_subject, nick, ValueOf(QStringLiteral("Annie")));
    a.SetItemDetailValue(m_subject, count, ValueOf(QStringLiteral("1")));
    CTheDocumentImpl& b = OtherAfresh();
    CDetailsValues bValues = b.GetItemDetailValues(m_subject);

    a.SetItemDetailValue(m_subject, nick, ValueOf(QStringLiteral("Anna")));
    a.SetItemDetailValue(m_subject, count, ValueOf(QStringLiteral("2")));

    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    bValues.SetValue(count, ValueOf(QStringLiteral("7")));
    bValues.SetValue(weight, ValueOf(QStringLiteral("1.5")));
    b.SetItemDetailValues(m_subject, bValues);

    ASSERT_EQ(prompts.asked().size(), 1u);
    const QString told = prompts.asked()[0].text;
    EXPECT_TRUE(told.contains(QStringLiteral("Count: it showed \"1\" here, the other workstation saved \"2\", and "
                                             "your \"7\" was not saved.")))
        << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("Nick"))) << told.toStdString();
    std::unique_ptr<CTheDocument> third = Open(m_db->Connect());
    for (CTheDocumentImpl* store : {&b, &third->Impl()}) {
        EXPECT_EQ(TextOf(store->GetItemDetailValue(m_subject, nick)).toStdString(), "Anna");
        EXPECT_EQ(TextOf(store->GetItemDetailValue(m_subject, count)).toStdString(), "2");
        EXPECT_EQ(TextOf(store->GetItemDetailValue(m_subject, weight), Weight).toStdString(), "1.5");
    }
}

// A command of many writes runs in one transaction, and runs again with the caches read
// afresh when the server refuses it for a conflict. The other workstation's change that
// waited for this one's rows goes in when they are rolled back; the second run still
// compares with what this workstation showed, so that change is refused and told, not
// written over.
TEST_F(SharedJobWrites, ARunAgainAfterAConflictDoesNotWriteOverTheOtherWorkstationsChange)
{
    const CObjectID nick = FieldId(2, Nick);
    const CObjectID subject = m_subject;
    const CObjectID folder = m_folder;
    const auto setNick = [=](CTheDocumentImpl& s, const QString& v) { s.SetItemDetailValue(subject, nick, ValueOf(v)); };
    const auto getNick = [=](CTheDocumentImpl& s) { return TextOf(s.GetItemDetailValue(subject, nick)); };
    const std::string nickRow = "UPDATE SubjectDetails SET Nick='Anna' WHERE SubjectID=" + subject.toQString().toStdString();
    const struct {
        const char* what;
        std::function<void(CTheDocumentImpl&, const QString&)> first, write;
        std::function<QString(CTheDocumentImpl&)> read;
        std::string theirs;
        QString field;
    } writes[] = {
        {"one value", setNick, setNick, getNick, nickRow, QStringLiteral("Nick")},
        {"all values", setNick,
         [=](CTheDocumentImpl& s, const QString& v) {
             CDetailsValues values = s.GetItemDetailValues(subject);
             values.SetValue(nick, ValueOf(v));
             s.SetItemDetailValues(subject, values);
         },
         getNick, nickRow, QStringLiteral("Nick")},
        {"folder name", nullptr,
         [=](CTheDocumentImpl& s, const QString& v) { s.RenameFolder(folder, v.toStdU16String()); },
         [=](CTheDocumentImpl& s) { return QString::fromStdU16String(s.GetFolderName(folder)); },
         "UPDATE Folders SET Name='Anna' WHERE FolderID=" + folder.toQString().toStdString(), QStringLiteral("Name")},
    };
    CTheDocumentImpl& a = m_document->Impl();
    const std::shared_ptr<sql::MySql> watcher = m_db->Connect();
    for (const auto& write : writes) {
        SCOPED_TRACE(write.what);
        (write.first ? write.first : write.write)(a, QStringLiteral("Annie"));
        ASSERT_EQ(write.read(a), QStringLiteral("Annie"));

        const std::shared_ptr<sql::MySql> other = m_db->Connect();
        std::thread theirs;
        bool theirsWritten = false;
        int runs = 0;
        ScriptedPrompts prompts;
        prompts.answer(IDOK);
        RunInTransaction(*m_document, [&] {
            ++runs;
            if (runs == 2)
                theirs.join();
            write.write(a, QStringLiteral("ANNIE"));
            if (runs > 1)
                return;
            // The other workstation's write waits for the row this run holds.
            theirs = std::thread([&] {
                try {
                    other->Query(write.theirs);
                    theirsWritten = true;
                } catch (...) {
                }
            });
            QElapsedTimer waited;
            waited.start();
            const std::string waiting = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE COMMAND='Query' "
                                        "AND ID=" + std::to_string(other->GetThreadId());
            while (sql::Result::GetSingleValue(watcher->Query(waiting).get()).ToInt() == 0) {
                ASSERT_LT(waited.elapsed(), 10000) << "the other write never waited";
                QThread::msleep(10);
            }
            throw sql::MySql::Error(sql::MySql::Error::kDeadlock,
                                    "Deadlock found when trying to get lock; try restarting transaction");
        });
        if (theirs.joinable())
            theirs.join();

        EXPECT_EQ(runs, 2);
        EXPECT_TRUE(theirsWritten);
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_TRUE(prompts.asked()[0].text.contains(
            write.field + QStringLiteral(": it showed \"Annie\" here, the other workstation saved \"Anna\", and "
                                         "your \"ANNIE\" was not saved.")))
            << prompts.asked()[0].text.toStdString();
        std::unique_ptr<CTheDocument> third = Open(m_db->Connect());
        EXPECT_EQ(write.read(third->Impl()), QStringLiteral("Anna"));
        EXPECT_EQ(write.read(a), QStringLiteral("Anna"));
    }
}

} // namespace

// A workstation whose login may read the job database but not change it: the write of a
// value is refused, and the words name the job, the value, the server and the rights to give.
TEST_F(SharedJobWrites, AWriteTheLoginMayNotMakeNamesTheJobTheValueAndTheRights)
{
    const QString database = m_db->Name();
    const sqltest::RestrictedLogin reader(m_db->Admin(), {{database, "SELECT"},
                                                          {database + QStringLiteral("_aux"), "ALL PRIVILEGES"}});
    const std::shared_ptr<sql::MySql> connection = reader.Connect(database);
    ASSERT_TRUE(connection);
    std::unique_ptr<CTheDocument> readOnly = Open(connection);
    ASSERT_TRUE(readOnly->IsOpen());
    const CObjectID nick = FieldId(2, Nick);
    try {
        readOnly->Impl().SetItemDetailValue(m_subject, nick, ValueOf(QStringLiteral("Annie")));
        ADD_FAILURE() << "the login wrote without the right to";
    } catch (const sql::MySql::Error& error) {
        EXPECT_TRUE(error.IsAccessDenied()) << error.what();
        EXPECT_EQ(error.UserText(),
                  QStringLiteral("The user \"%1\" may not change the job \"Shared\" on the database server "
                                 "\"%2\", so the value \"Annie\" of \"Nick\" was not saved.\n\nThe server's "
                                 "administrator gives the user \"%1\" the rights on both the job database \"%3\" "
                                 "and its companion \"%3_aux\".")
                      .arg(reader.User(), connection->ServerName(), database));
    }
    EXPECT_EQ(TextOf(m_document->Impl().GetItemDetailValue(m_subject, nick)), QString());
}
