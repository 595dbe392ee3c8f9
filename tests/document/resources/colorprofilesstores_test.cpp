// The colour-profile contract on both stores.

#include "colorprofilescontract.h"

namespace icctest {

INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, ColorProfilesContract, ::testing::Types<WkzResourceStoreMaker>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, ColorProfilesContract, ::testing::Types<SqlResourceStoreMaker>);

} // namespace icctest
