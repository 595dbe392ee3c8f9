#pragma once

// The program's runner of portal transfers: while a request waits for the portal, the
// window keeps drawing and the busy indicator offers Cancel; the request stays synchronous
// for its caller.

#include <QString>

#include <atomic>
#include <functional>

namespace portal {

// On the GUI thread: runs the transfer on a thread of its own, shows the busy indicator with
// the text and spins the event loop until the transfer ends, setting cancel when the user
// cancels; while it waits, the window that was modal takes no input. Elsewhere: runs the
// transfer here.
void RunPortalTransfer(const QString& waitText, const std::function<void()>& transfer, std::atomic<bool>& cancel);

// Makes RunPortalTransfer the portal client's runner.
void InstallPortalTransferRunner();

} // namespace portal
