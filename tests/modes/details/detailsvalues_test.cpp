// Dates, amounts and numbers typed into the Details grid under German, Danish and English, on a
// job file and on an SQL job: each is stored as the date, amount or number the user meant, read
// back so after the job is opened again, and shown as the user's locale writes it.

#include "detailsjob.h"

#include "foundation/localehelpers.h"
#include "platform/olecurrency.h"
#include "platform/oledatetime.h"
#include "platform/prompt.h"
#include "support/screenshot.h"

using namespace detailstest;

namespace {

struct TypedRow {
    const char* locale;
    const char* date;   // typed into the Date field
    const char* amount; // typed into the Currency field
    const char* number; // typed into the real-number field
    const char16_t* amountShown;
    const char16_t* numberShown;
};

// What every row types stands for the same values: 28 February 1925 (a century the short date
// drops), 29.50 and 12.25.
const TypedRow kRows[] = {
    {"de_DE", "1925-02-28", "29.50", "12.25", u"29,50\u00a0\u20ac", u"12,25"},
    {"da_DK", "28.02.1925", "29.50", "12,25", u"29,50\u00a0kr.", u"12,25"},
    {"en_US", "2/28/1925", "29.50", "12.25", u"$29.50", u"12.25"},
};

class DetailsTypedValues : public DetailsJobTest {
protected:
    void SetUp() override
    {
        DetailsJobTest::SetUp();
        if (IsSkipped())
            return;
        CDetailsFields fields = Document().GetItemDetailFields();
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Birthdate"), DetailTypeDate));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Fee"), DetailTypeCurrency));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Weight"), DetailTypeReal));
        Document().SetItemDetailFields(fields);
    }

    CDetailsDataItemsPage& Subjects() { return Job().Subjects(); }
    int Column(const QString& field) { return Subjects().ColumnOf(Job().Field(field).toQString()); }
    VARIANT Stored(const CObjectID& subject, const char* field)
    {
        return Document().GetItemDetailValue(subject, Job().Field(QString::fromLatin1(field)));
    }
    void ShowAll()
    {
        Job().ShowFrame();
        Job().Frame().Tree().Tree().setCurrentItem(Job().Frame().Tree().AllItem());
        QCoreApplication::processEvents();
    }
};

TEST_P(DetailsTypedValues, ADateAnAmountAndANumberAreStoredAsTyped)
{
    std::vector<CObjectID> subjects;
    for (const TypedRow& row : kRows)
        subjects.push_back(Job().AddSubject(QString::fromLatin1(row.locale), QStringLiteral("Typed")));
    for (std::size_t n = 0; n < std::size(kRows); ++n) {
        const TypedRow& typed = kRows[n];
        SCOPED_TRACE(typed.locale);
        ScopedUserLocale locale{QLocale(QString::fromLatin1(typed.locale))};
        ShowAll();
        CGridCtrl& grid = Subjects().Grid();
        const int row = Subjects().FindRow(subjects[n]);
        ASSERT_GE(row, 1);
        ASSERT_NO_FATAL_FAILURE(TypeWithEditor(grid, row, Column(QStringLiteral("Birthdate")), QLatin1String(typed.date)));
        ASSERT_NO_FATAL_FAILURE(TypeWithEditor(grid, row, Column(QStringLiteral("Fee")), QLatin1String(typed.amount)));
        ASSERT_NO_FATAL_FAILURE(TypeWithEditor(grid, row, Column(QStringLiteral("Weight")), QLatin1String(typed.number)));

        const VARIANT date = Stored(subjects[n], "Birthdate");
        ASSERT_EQ(date.vt, VT_DATE) << "a date, not the text " << VariantToDisplayText(date).toStdString();
        EXPECT_EQ(COleDateTime(date.date), COleDateTime(1925, 2, 28, 0, 0, 0));
        // An SQL job keeps an amount in the text column of its extras, as "29.5000".
        const VARIANT amount = Stored(subjects[n], "Fee");
        if (GetParam().kind == CTheDocument::StoreJobFile)
            EXPECT_EQ(amount.vt, VT_CY);
        EXPECT_EQ(ConvertDetailValue(amount, DetailTypeCurrency).cyVal.int64, 295000)
            << VariantToDisplayText(amount).toStdString();
        const VARIANT number = Stored(subjects[n], "Weight");
        ASSERT_EQ(number.vt, VT_R8);
        EXPECT_EQ(number.dblVal, 12.25);

        // The cells show them as the locale writes them: money as money.
        EXPECT_EQ(grid.GetItemText(row, Column(QStringLiteral("Fee"))), QString::fromUtf16(typed.amountShown));
        EXPECT_EQ(grid.GetItemText(row, Column(QStringLiteral("Weight"))), QString::fromUtf16(typed.numberShown));
        EXPECT_EQ(grid.GetItemText(row, Column(QStringLiteral("Birthdate"))),
                  FormatShortDateNumeric(COleDateTime(1925, 2, 28, 0, 0, 0)));
        testsupport::SaveScreenshot(Job().Frame(), QStringLiteral("details-typed-%1-%2")
                                                       .arg(QLatin1String(typed.locale), QLatin1String(GetParam().name)));
        Job().CloseFrame();
    }

    Job().Reopen();
    for (const CObjectID& subject : subjects) {
        EXPECT_EQ(COleDateTime(ConvertDetailValue(Stored(subject, "Birthdate"), DetailTypeDate)),
                  COleDateTime(1925, 2, 28, 0, 0, 0));
        EXPECT_EQ(ConvertDetailValue(Stored(subject, "Fee"), DetailTypeCurrency).cyVal.int64, 295000);
        EXPECT_EQ(ConvertDetailValue(Stored(subject, "Weight"), DetailTypeReal).dblVal, 12.25);
    }
}

// Opening a date's editor and leaving it with Return changes nothing, whatever its century.
TEST_P(DetailsTypedValues, AnOldDateLeftAsItWasKeepsItsCentury)
{
    ScopedUserLocale locale{QLocale(QLocale::German, QLocale::Germany)};
    const CObjectID subject = Job().AddSubject(QStringLiteral("Ida"), QStringLiteral("Old"));
    Document().SetItemDetailValue(subject, Job().Field(QStringLiteral("Birthdate")),
                                  VariantFromDate(COleDateTime(1925, 2, 28, 0, 0, 0).m_dt));
    ShowAll();
    const int row = Subjects().FindRow(subject);
    ASSERT_GE(row, 1);
    EXPECT_EQ(Subjects().Grid().GetItemText(row, Column(QStringLiteral("Birthdate"))), QStringLiteral("28.02.25"));
    ASSERT_NO_FATAL_FAILURE(TypeWithEditor(Subjects().Grid(), row, Column(QStringLiteral("Birthdate")), QString()));
    EXPECT_EQ(COleDateTime(Stored(subject, "Birthdate").date), COleDateTime(1925, 2, 28, 0, 0, 0));
}

// Text that is no amount is refused with words; the stored amount stays.
TEST_P(DetailsTypedValues, TextThatIsNoAmountIsRefusedWithWords)
{
    ScopedUserLocale locale{QLocale(QLocale::German, QLocale::Germany)};
    const CObjectID subject = Job().AddSubject(QStringLiteral("Ida"), QStringLiteral("Fee"));
    Document().SetItemDetailValue(subject, Job().Field(QStringLiteral("Fee")), VariantFromCy(CY{295000}));
    ShowAll();
    const int row = Subjects().FindRow(subject);
    ASSERT_GE(row, 1);
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    ASSERT_NO_FATAL_FAILURE(TypeWithEditor(Subjects().Grid(), row, Column(QStringLiteral("Fee")), QStringLiteral("29.5.0")));
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].text.startsWith(QStringLiteral("\"29.5.0\" is not an amount.")))
        << prompts.asked()[0].text.toStdString();
    EXPECT_EQ(ConvertDetailValue(Stored(subject, "Fee"), DetailTypeCurrency).cyVal.int64, 295000);
}

INSTANTIATE_TEST_SUITE_P(Stores, DetailsTypedValues, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
