#pragma once

// The store makers of the offer's and the orders' contract suites. A maker is default-constructible; while
// it lives it holds a document with a new, empty job open in its store, and it answers:
//   static std::string Missing();  // why the store cannot run here; empty when it can
//   CTheDocument& Document();
//   void Reopen();                 // the job as a later session finds it: a job file saved,
//                                  // closed and opened again; an SQL job closed and opened
//                                  // again by its key, which drops every cache
// WkzOfferStoreMaker and SqlOfferStoreMaker are the two stores' makers; the orders suite runs
// on WkzJobMaker and SqlOrdersStoreMaker.

#include "document/core/sqljobmaker.h"
#include "document/core/wkzjobmaker.h"

#include "sql/value.h"

#include <stdexcept>
#include <string>

namespace offertest {

using WkzOfferStoreMaker = WkzJobMaker;

class SqlOfferStoreMaker : public SqlJobMaker {
public:

    // Column 0 of the first row of a query on the admin connection: "NULL" for a NULL cell,
    // empty for no row.
    std::string Single(const CStringA& query)
    {
        const std::unique_ptr<sql::Result> result = Database().Admin().Query(query);
        if (!result || !result->Next())
            return std::string();
        sql::Value value;
        return result->GetColumn(0, value) ? value.ToQString().toStdString() : std::string("NULL");
    }

    // Every row of a query, its cells joined by "|" (NULL cells as "NULL").
    std::vector<std::string> Rows(const CStringA& query)
    {
        std::vector<std::string> rows;
        const std::unique_ptr<sql::Result> result = Database().Admin().Query(query);
        while (result && result->Next()) {
            std::string row;
            for (unsigned column = 0; column < result->GetColumnCount(); ++column) {
                sql::Value value;
                if (column)
                    row += '|';
                row += result->GetColumn(column, value) ? value.ToQString().toStdString() : std::string("NULL");
            }
            rows.push_back(row);
        }
        return rows;
    }
};

} // namespace offertest

namespace orderstest {

// An SQL job with the admin connection's look at its rows.
class SqlOrdersStoreMaker : public offertest::SqlOfferStoreMaker {
public:
    void Exec(const CStringA& statement) { Database().Admin().Query(statement); }
    // The last id the admin connection inserted, as text.
    std::string LastId() { return std::to_string(Database().Admin().GetLastInsertId()); }
};

} // namespace orderstest
