// Prices as the server sends DECIMAL cells reach the currency type exactly.

#include "sql/mysql.h"
#include "sql/value.h"

#include "platform/olecurrency.h"
#include "platform/variant.h"
#include "sqltest/testdatabase.h"

#include <gtest/gtest.h>

#include <climits>

// The currency type counts in ten-thousandths, so 12.3456 is held as 123456. Each expression is
// read by a plain query and by a prepared statement, since the two deliver cells in different wire
// formats and must agree.
TEST(DecimalCurrencyFromServer, DecimalCellsBecomeExactAmounts)
{
    QUILLMAR_REQUIRE_MYSQL();
    sqltest::TestDatabase db("decimalcy");
    const std::shared_ptr<sql::MySql> connection = db.Connect();
    ASSERT_TRUE(connection);
    // Further decimals are rounded half to even: 1.00005 is 10000.5 units and gives 10000, 1.00015
    // is 10001.5 and gives 10002. The largest amount, 922337203685477.5807, is exactly LLONG_MAX;
    // one unit more is invalid. The amount of an invalid row is not compared.
    const struct {
        const char* expression;
        COleCurrency::CurrencyStatus status;
        LONGLONG amount;
    } cases[] = {
        {"CAST('12.3456' AS DECIMAL(15,4))", COleCurrency::valid, 123456},
        {"CAST('0.0001' AS DECIMAL(15,4))", COleCurrency::valid, 1},
        {"CAST('-99999999999.9999' AS DECIMAL(15,4))", COleCurrency::valid, -999999999999999LL},
        {"CAST('922337203685477.5807' AS DECIMAL(19,4))", COleCurrency::valid, LLONG_MAX},
        {"CAST('1.00005' AS DECIMAL(20,10))", COleCurrency::valid, 10000},
        {"CAST('1.00015' AS DECIMAL(20,10))", COleCurrency::valid, 10002},
        {"CAST('12.3456' AS DECIMAL(65,30))", COleCurrency::valid, 123456},
        {"CAST('922337203685477.5808' AS DECIMAL(19,4))", COleCurrency::invalid, 0},
        {"CAST(NULL AS DECIMAL(15,4))", COleCurrency::valid, 0}, // a NULL price reads as zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        for (const bool prepared : {false, true}) {
            const CStringA text = CStringA("SELECT ") + c.expression;
            // Declared before the result, so the statement outlives the rows read from it.
            std::unique_ptr<sql::PreparedStmt> statement;
            std::unique_ptr<sql::Result> result;
            if (prepared) {
                statement = connection->Prepare(text, 0);
                result = statement->Execute();
            } else {
                result = connection->Query(text);
            }
            ASSERT_TRUE(result->Next());
            sql::Value cell;
            result->GetColumn(0, cell);
            // A NULL cell has no decimal type to check.
            if (!cell.IsNull()) {
                EXPECT_EQ(cell.GetType(), sql::Value::Decimal);
            }
            VARIANT variant;
            cell.ToVariant(&variant);
            const COleCurrency price(variant);
            EXPECT_EQ(price.GetStatus(), c.status) << (prepared ? "prepared" : "query");
            if (c.status == COleCurrency::valid) {
                EXPECT_EQ(price.m_cur.int64, c.amount) << (prepared ? "prepared" : "query");
            }
        }
    }
}
