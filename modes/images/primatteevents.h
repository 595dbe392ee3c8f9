#pragma once

// The events between the chroma-key tool of the images view and its panel. The view mode and
// operation changes and the panel's previews go through the application's event source; the
// samples through the document's.

#include "foundation/event.h"
#include "platform/variant.h"

#include <QByteArray>

DECLARE_EVENT(PrimatteViewChange);
DECLARE_EVENT(PrimatteOpChange);

// A region sample the tool took, before it is applied.
class PrimatteSendSample : public Event {
public:
    explicit PrimatteSendSample(const VARIANT& sample) : sample(sample) {}
    VARIANT sample;
};

// The fine-tuned profile; final when the user applies it.
class TmpPrimatte : public Event {
public:
    TmpPrimatte(const QByteArray& profile, bool final) : profile(profile), final(final) {}
    QByteArray profile;
    bool final;
};

// The automatic-compute factors: a the foreground's, b the background's (-0.5 .. 0.5).
class PrimatteAutoComputeValues : public Event {
public:
    PrimatteAutoComputeValues(float a, float b, bool final) : a(a), b(b), final(final) {}
    float a;
    float b;
    bool final;
};

// The spill replacement colour (0x00BBGGRR).
class PrimatteSpillSuppressColorValues : public Event {
public:
    PrimatteSpillSuppressColorValues(int colour, bool final) : colour(colour), final(final) {}
    int colour;
    bool final;
};
