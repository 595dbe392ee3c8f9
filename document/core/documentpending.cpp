/*
 * Generates, for each store operation that the operation tables mark as a stub, a body that throws
 * CMyException with E_NOTIMPL and the operation's name. The tables are expanded here through
 * STORE_OP, and the header expands the same tables for the declarations, so declarations and
 * bodies stay in step when an operation changes its mark.
 */
#include "document/core/documentpending.h"

#include "document/core/document.h"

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
#include "foundation/myexception.h"
#include "platform/olecurrency.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace {

// A stub reads none of its arguments.
template <class... A>
void Unread(const A&...)
{
}

} // namespace

// The operation's name travels with the failure; the code's own text is what the user sees.
#define NOT_AVAILABLE(operation) throw CMyException(E_NOTIMPL, operation, __FILE__, __LINE__)

CTheDocumentPending::CTheDocumentPending(CTheDocument* owner) : CTheDocumentImpl(owner) {}

CTheDocumentPending::~CTheDocumentPending() = default;

// The argument list is pasted directly behind Unread, so args must come with its own parentheses.
// Unread uses the parameters up, and the throw spares each body a return value, whatever type ret
// is.
#define STORE_OP(kind, ret, name, params, args)                                              \
    STORE_OP_IF(kind, STUB, ret CTheDocumentPending::name params {                            \
        Unread args;                                                                         \
        NOT_AVAILABLE(#name);                                                                \
    })
#include "document/store/ops/all.def"
