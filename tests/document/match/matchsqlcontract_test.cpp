// The match contract run on the SQL store, whose entries are the job's individual images.

#include "document/images/imagecontract.h"
#include "document/images/imagetypes.h"

#include "matchcontract.h"

namespace matchtest {

// The SQL job maker of the image tests, with the match part able to add blank images.
class SqlMatchMaker : public imagetest::SqlImageStoreMaker {
public:
    static constexpr bool kEntriesAreImages = true;

    SqlMatchMaker()
    {
        CTheDocumentImpl& store = Document().Impl();
        // What the store shell gives its match part: blank individual images added through
        // the store.
        Store().GetMatch().SetBlankImageAdder(
            [&store](int position) { return store.AddImage(-2, position, CNewImageInfo(), 0, nullptr); });
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Sql, MatchContract, ::testing::Types<SqlMatchMaker>);

} // namespace matchtest
