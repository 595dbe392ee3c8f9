#pragma once

// The program's chooser of the job-file dialogs (document/core/documentfile.h): Qt's file
// dialog with the request's check boxes and buttons under it.

#include "document/core/documentfile.h"

bool ChooseJobFileWithDialog(const JobFileRequest& request, QStringList& chosen);
