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

// An entry came into being; before: the entry it stands in front of, empty at the end.
class MatchAddedEvent : public MatchEvent {
public:
    MatchAddedEvent(const CObjectID& entryKey, const CObjectID& before) : MatchEvent(entryKey), before(before) {}
    CObjectID before;
};

// An entry's match, text, flags, image or poses changed.
class MatchChangedEvent : public MatchEvent {
public:
    using MatchEvent::MatchEvent;
};

// The entry left the table.
class MatchRemovedEvent : public MatchEvent {
public:
    using MatchEvent::MatchEvent;
};

// A match-with operation set the entry's match; follows its changed or added event.
class MatchedWithEvent : public MatchEvent {
public:
    using MatchEvent::MatchEvent;
};

// Sent before the entry's match is cleared, while it is still matched.
class UnmatchingWithEvent : public MatchEvent {
public:
    using MatchEvent::MatchEvent;
};

// Around a shift of matches or images along the table.
DECLARE_EVENT(MatchMovingEvent);
DECLARE_EVENT(MatchMovedEvent);
// Around the renumbering of the table and the match part of a merge.
DECLARE_EVENT(MatchMultipleBeginEvent);
DECLARE_EVENT(MatchMultipleEndEvent);
DECLARE_EVENT(MatchTableLockEvent);
DECLARE_EVENT(MonitorMismatchedChanged);

// An image came into the table's list of images, under its image number.
class MatchImageAddedEvent : public Event {
public:
    explicit MatchImageAddedEvent(int number) : number(number) {}
    int number;
};
