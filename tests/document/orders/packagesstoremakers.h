#pragma once

// The makers the price-list suites run on, the packages dialog they answer instead of the
// user, and the log of the price list's events.
//
// A maker is default-constructible; while it lives it holds a document with a new job open
// in its store, and it answers:
//   static std::string Missing();  // why the store cannot run here; empty when it can
//   CTheDocument& Document();
//   void Reopen();                 // the job as the next session finds it

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/sqljobmaker.h"
#include "document/core/wkzjobmaker.h"
#include "document/orders/packages.h"
#include "document/orders/packagesevents.h"
#include "document/store/documentdialogs.h"
#include "foundation/event.h"
#include "support/scripteddialogs.h"

#include <QStringList>

#include <functional>
#include <stdexcept>

namespace packagestest {

// Answers the packages dialog with `edit` (its result: whether the user pressed OK); every
// other dialog is a fault of the test.
class ScriptedPackagesDialog : public testsupport::UnexpectedDocumentDialogs {
public:
    std::function<bool(CPackages&)> edit = [](CPackages&) { return false; };
    int shown = 0;

    bool EditPackages(CPackages& packages, QWidget*) override
    {
        ++shown;
        return edit(packages);
    }
};

// How many PackagesChangeEvent a document sent.
class PackagesEventLog : public EventSink {
public:
    // Sinks leave their sources when they go.
    void Attach(CTheDocument& document) { document.Subscribe(this); }
    long OnEvent(EventSource*, Event& event) override
    {
        if (IsEvent<PackagesChangeEvent>(event))
            ++changes;
        return 0;
    }

    int changes = 0;
};

using WkzPackagesStoreMaker = WkzJobMaker;
using SqlPackagesStoreMaker = SqlJobMaker;

} // namespace packagestest
