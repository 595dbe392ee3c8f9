// The people contract run on the SQL store: a new job in a fresh database on the private
// server (sqljobmaker.h).

#include "peoplecontract.h"

#include "../core/sqljobmaker.h"

namespace peopletest {

INSTANTIATE_TYPED_TEST_SUITE_P(Sql, PeopleContract, ::testing::Types<SqlJobMaker>);

} // namespace peopletest
