#pragma once

// The portal's commands of the document (upload 32841, download of online orders 35405 and
// poses 35424, export of downloaded orders 35406) and the upload dialog, installed by the
// program at start-up.

namespace portal {

void InstallPortalCommands();

} // namespace portal
