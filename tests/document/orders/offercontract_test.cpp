/*
 * Runs the shared offer tests once against job files and once against SQL.
 */
#include "offercontract.h"
#include "ordersstoremakers.h"

namespace offertest {

INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, OfferContract, ::testing::Types<WkzOfferStoreMaker>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, OfferContract, ::testing::Types<SqlOfferStoreMaker>);

} // namespace offertest
