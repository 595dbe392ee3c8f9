#include "document/store/busyindicator.h"

#include <QString>

namespace {

BusyIndicatorFactory& Installed()
{
    static BusyIndicatorFactory factory;
    return factory;
}

} // namespace

BusyIndicatorFactory SetBusyIndicatorFactory(BusyIndicatorFactory factory)
{
    BusyIndicatorFactory previous = std::move(Installed());
    Installed() = std::move(factory);
    return previous;
}

std::unique_ptr<CProgress> BeginBusy(const QString& text, int seconds)
{
    if (Installed())
        if (std::unique_ptr<CProgress> indicator = Installed()(text, seconds))
            return indicator;
    return std::make_unique<CProgress>();
}
