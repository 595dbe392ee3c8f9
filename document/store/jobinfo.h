#pragma once

// Values of the job as a whole that the store interface hands out or takes in.

#include "platform/variant.h"
#include "platform/wintypes.h"

#include <QDateTime>

#include <map>

// Who made or last saved a job, on which computer and when; empty when not known.
struct CJobStampInfo {
    CStringW User;
    CStringW Computer;
    QDateTime When;

    bool IsEmpty() const { return User.empty() && Computer.empty() && When.isNull(); }
};

// The parameters of a new job, by name.
using NewJobParameters = std::map<CStringW, VARIANT>;
