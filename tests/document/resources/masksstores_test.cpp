// The masks contract on both stores.

#include "maskscontract.h"
#include "resourcestoremakers.h"

namespace masktest {

INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, MasksContract, ::testing::Types<WkzResourceStoreMaker>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, MasksContract, ::testing::Types<SqlResourceStoreMaker>);

} // namespace masktest
