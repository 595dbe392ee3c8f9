#pragma once

// What the searches through a job's folder lists (image folders, graphic folders) share.

#include <QString>

// A network path that names no share yet: two separators (either kind) with no server
// name, a server name alone, or a server and one separator with no share name. Such an
// entry of a folder list is passed over.
bool IsIncompleteNetworkPath(const QString& path);
