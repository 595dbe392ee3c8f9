#include "foundation/options.h"

void COptions::Load() {}

void COptions::Save() const {}

COptions& GetOptions()
{
    static COptions options;
    return options;
}
