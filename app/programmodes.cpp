#include "app/programmodes.h"

#include "modes/designer/designermode.h"
#include "modes/details/detailsmode.h"
#include "modes/groupnames/groupnamesmode.h"
#include "modes/images/imagesmode.h"
#include "modes/match/matchmode.h"
#include "modes/orders/ordersmode.h"
#include "modes/poses/posesmode.h"

const std::vector<const ModeDescription*>& ProgramModes()
{
    // A mode joins with one line here. Their frames are made in this order.
    static const std::vector<const ModeDescription*> modes = {
        &ImagesMode(), &DetailsMode(), &MatchMode(), &GroupNamesMode(), &PosesMode(), &OrdersMode(), &DesignerMode(),
    };
    return modes;
}
