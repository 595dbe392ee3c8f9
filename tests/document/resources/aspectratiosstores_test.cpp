// The aspect-ratio contract on both stores.

#include "aspectratioscontract.h"
#include "resourcestoremakers.h"

namespace aspecttest {

INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, AspectRatiosContract, ::testing::Types<WkzResourceStoreMaker>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, AspectRatiosContract, ::testing::Types<SqlResourceStoreMaker>);

} // namespace aspecttest
