// Every command id the program's tables pick, held against each other when the program is
// built: two commands of one number would run each other's handlers, so a number picked
// twice stops the build here.

#include "modes/designer/designcommands.h"
#include "modes/details/detailscommands.h"
#include "modes/groupnames/groupnamescommands.h"
#include "modes/images/imagescommands.h"
#include "modes/match/matchcommands.h"
#include "modes/orders/orderscommands.h"
#include "modes/poses/posescommands.h"

#include <cstddef>
#include <iterator>

namespace {

#define COMMANDS(group)
#define COMMAND_ENUM(type)
#define COMMAND(name, id) id,
#define SAME_COMMAND(name, other)
#define END_COMMANDS()
#define END_COMMAND_ENUM()

constexpr int kPicked[] = {
#include "foundation/commandids.def"
#include "modes/common/commandids.def"
#include "modes/designer/designcommands.def"
#include "modes/details/detailscommands.def"
#include "modes/groupnames/groupnamescommands.def"
#include "modes/images/imagescommands.def"
#include "modes/match/matchcommands.def"
#include "modes/orders/orderscommands.def"
#include "modes/poses/posescommands.def"
};

#include "foundation/commandenumsdone.h"

// The first number picked twice, 0 when none is.
constexpr int PickedTwice(const int* ids, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            if (ids[i] == ids[j])
                return ids[i];
        }
    }
    return 0;
}

// The compiler names the number in the instantiation that fails.
template <int twice>
constexpr bool NoIdPickedTwice()
{
    static_assert(twice == 0, "Two commands picked one id: give the newer one a number no table has.");
    return true;
}

static_assert(NoIdPickedTwice<PickedTwice(kPicked, std::size(kPicked))>());

} // namespace
