#include "app/programmodes.h"

#include "modes/designer/designerframe.h"
#include "modes/details/detailsframe.h"
#include "modes/groupnames/groupnamesframe.h"
#include "modes/images/imagesframe.h"
#include "modes/match/matchframe.h"
#include "modes/orders/ordersframe.h"
#include "modes/poses/posesframe.h"

const std::vector<const ModeDescription*>& ProgramModes()
{
    // A mode joins with one line here. Their frames are made in this order.
    static const std::vector<const ModeDescription*> modes = {
        &ImagesMode(), &DetailsMode(), &MatchMode(), &GroupNamesMode(), &PosesMode(), &OrdersMode(), &DesignerMode(),
    };
    return modes;
}
