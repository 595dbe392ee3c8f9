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

// What Cancel does to work waited for in RunWhileBusy.
enum class OnCancel {
    WaitForWork, // the work is told (it stops by itself) and waited for
    LeaveWork,   // the wait ends at once; the work ends on its own, unseen
};

// Runs the work on a thread of its own while an indicator with the text offers Cancel, the
// window drawing meanwhile; a synchronous call for its caller. When the user cancels,
// cancelled is called once on this thread; then, as `then` says, the work is waited for or
// left (left work must own everything it uses). Answers whether the work ended (false: it
// was left); a failure of the work is raised here. Off the GUI thread, or without an
// application, the work simply runs here.
bool RunWhileBusy(const QString& text, std::function<void()> work, const std::function<void()>& cancelled,
                  OnCancel then);
// The same with a text that changes while the work runs: asked again as the window draws.
bool RunWhileBusy(const std::function<QString()>& text, std::function<void()> work,
                  const std::function<void()>& cancelled, OnCancel then);

// Work is waited for in RunWhileBusy: what its event loop runs meanwhile (timers) must not
// start work of its own on what the waited work uses (the job's connection).
bool BusyWaitInProgress();
