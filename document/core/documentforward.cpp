/*
 * Each entry of all.def goes through STORE_OP, which hands STORE_OP_IF the entry's kind, the word
 * FORWARD and a finished CTheDocument member definition.
 */
#include "document/core/document.h"

// The operations the document forwards unchanged to its store, in the store's order.

#include "document/store/jobinfo.h"
#include "document/store/matchtypes.h"
#include "document/store/peopletypes.h"
#include "document/details/details.h"
#include "document/groups/group.h"
#include "document/groups/groupnames.h"
#include "document/images/imageface.h"
#include "document/images/imageprocessing.h"
#include "document/images/imagerecord.h"
#include "document/orders/customer.h"
#include "document/orders/offer.h"
#include "document/orders/order.h"
#include "document/orders/packages.h"
#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "document/resources/aspectratios.h"
#include "document/store/graphictypes.h"
#include "foundation/colorcorrect.h"
#include "platform/olecurrency.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

// Both params and args must bring their own parentheses, since the macro adds none. The return
// also serves entries whose ret is void, as C++ lets a void function return a void call.
#define STORE_OP(kind, ret, name, params, args)                                              \
    STORE_OP_IF(kind, FORWARD, ret CTheDocument::name params { return Impl().name args; })
#include "document/store/ops/all.def"
