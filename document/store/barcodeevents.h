#pragma once

// The events of scanned barcodes. A scanner types "/%", a code letter, the code's text and
// Enter; the program turns each complete code into the event of its letter, fired on the
// application's event source for whichever mode or dialog is listening. Sinks tell the kinds
// apart by the exact class, so each letter has a class of its own.

#include "foundation/event.h"
#include "platform/wintypes.h"

// Never fired itself.
class BCEvent : public Event {
public:
    explicit BCEvent(const CStringW& text) : text(text) {}
    // What was typed after the code letter, up to Enter.
    CStringW text;
};

// S: a subject.
class BCSubjectEvent : public BCEvent {
public:
    using BCEvent::BCEvent;
};

// I: an image.
class BCImageEvent : public BCEvent {
public:
    using BCEvent::BCEvent;
};

// O: an order.
class BCOrderEvent : public BCEvent {
public:
    using BCEvent::BCEvent;
};

// R: a retouch order.
class BCRetouchEvent : public BCEvent {
public:
    using BCEvent::BCEvent;
};

// D: details.
class BCDetailsEvent : public BCEvent {
public:
    using BCEvent::BCEvent;
};

// P: a pose.
class BCPoseEvent : public BCEvent {
public:
    using BCEvent::BCEvent;
};

// C: a command.
class BCCommandEvent : public BCEvent {
public:
    using BCEvent::BCEvent;
};

// T: a ticket.
class BCTicketEvent : public BCEvent {
public:
    using BCEvent::BCEvent;
};

// K: a key that any kind of object may carry; whichever store can tell what it names answers.
class BCKeyEvent : public BCEvent {
public:
    using BCEvent::BCEvent;
    // 0 when fired; a sink that handled the key may set its answer here.
    int answer = 0;
};

// H: a height.
class BCHeightEvent : public BCEvent {
public:
    using BCEvent::BCEvent;
};

// ".": a customer.
class BCCustomerEvent : public BCEvent {
public:
    using BCEvent::BCEvent;
};
