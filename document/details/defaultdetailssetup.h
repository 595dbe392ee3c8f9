#pragma once

// The detail setup that new job files start with: the program's default, kept in the
// settings.

#include "document/details/details.h"

class QWidget;

// The default setup of new job files, read from the settings at the first use.
const CDetailsSetup& GetJobFileDefaultDetailsSetup();
// Replaces that default (lists shared, tag sets copied) and saves it to the settings.
void SetJobFileDefaultDetailsSetup(const CDetailsSetup& setup);
// The detail-fields dialog over a copy of that default; OK replaces the default and saves it.
// False after Cancel.
bool EditDefaultDetailFields(QWidget* parent);
