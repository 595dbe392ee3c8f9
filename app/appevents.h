#pragma once

// The events of the application's own event source: those that concern the whole program
// rather than the open job.

#include "foundation/event.h"
#include "foundation/idletimeevent.h"

#include <QString>

#include <utility>

// Fired when the program is asked to end; any sink may set veto to keep it running.
class ExitingEvent : public Event {
public:
    bool veto = false;
};

// One switch of the command line ("/FIN12" or "-FIN12"), without its leading "/" or "-",
// fired once the main frame exists and before the main window is shown.
class CmdLineParamEvent : public Event {
public:
    explicit CmdLineParamEvent(QString text) : param(std::move(text)) {}
    QString param;
};
