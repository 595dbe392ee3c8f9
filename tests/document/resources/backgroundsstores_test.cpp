// The background contract on both stores.

#include "backgroundscontract.h"
#include "resourcestoremakers.h"

namespace backgroundtest {

INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, BackgroundsContract, ::testing::Types<WkzResourceStoreMaker>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, BackgroundsContract, ::testing::Types<SqlResourceStoreMaker>);

} // namespace backgroundtest
