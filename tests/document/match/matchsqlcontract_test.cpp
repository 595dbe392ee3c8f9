// The match contract run on the SQL store, whose entries are the job's individual images.

#include "document/images/imagecontract.h"
#include "document/images/imagetypes.h"

#include "matchcontract.h"

namespace matchtest {

// The SQL job maker of the image tests; its entries are images.
class SqlMatchMaker : public imagetest::SqlImageStoreMaker {
public:
    static constexpr bool kEntriesAreImages = true;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Sql, MatchContract, ::testing::Types<SqlMatchMaker>);

} // namespace matchtest
