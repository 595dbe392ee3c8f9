#pragma once

// The busy indicator of the document's long operations. The indicator itself is a window of
// the program, above the document; the document asks for one through a factory the program
// installs at start-up, as it asks the prompt service for a message box. Where nothing is
// installed (tests, tools) the answer is a plain CProgress, which shows nothing.

#include "foundation/progress.h"

#include <functional>
#include <memory>

class QString;

// Makes an indicator showing the text, shown once the operation has run for the seconds.
using BusyIndicatorFactory = std::function<std::unique_ptr<CProgress>(const QString& text, int seconds)>;

// Installs the factory for the whole program and answers the one it replaces (empty: none).
BusyIndicatorFactory SetBusyIndicatorFactory(BusyIndicatorFactory factory);

// An indicator for the scope of the operation; it ends when destroyed.
std::unique_ptr<CProgress> BeginBusy(const QString& text, int seconds = 1);
