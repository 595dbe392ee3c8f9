#include "document/orders/ordercachesql.h"

#include "foundation/myexception.h"

namespace {

[[noreturn]] void NotBuilt(const char* name)
{
    throw CMyException(E_NOTIMPL, name);
}

} // namespace

COrder& COrderCache::operator[](const CStringW&)
{
    NotBuilt("COrderCache::operator[]");
}

const COrder& COrderCache::operator[](const CStringW&) const
{
    NotBuilt("COrderCache::operator[]");
}

bool COrderCache::contains(const CStringW&) const
{
    NotBuilt("COrderCache::contains");
}

std::pair<CStringW, int> COrderCache::find_order_item(const CStringW&)
{
    NotBuilt("COrderCache::find_order_item");
}

void COrderCache::insert(const COrder&)
{
    NotBuilt("COrderCache::insert");
}

void COrderCache::erase(const CStringW&)
{
    NotBuilt("COrderCache::erase");
}

void COrderCache::clear()
{
    NotBuilt("COrderCache::clear");
}
