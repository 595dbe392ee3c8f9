#pragma once

// The events of the match table that the stores send. Sinks recognise an event by its
// exact class; MatchEvent is a base that is never sent by itself.

#include "foundation/event.h"
#include "foundation/objectid.h"

// Carries the key of one match-table entry.
class MatchEvent : public Event {
public:
    explicit MatchEvent(const CObjectID& entryKey) : key(entryKey) {}
    CObjectID key;
};

// An entry's match, text, flags, image or poses changed.
class MatchChangedEvent : public MatchEvent {
public:
    using MatchEvent::MatchEvent;
};
