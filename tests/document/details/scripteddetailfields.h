#pragma once

// Stands in for the detail-fields dialog while it lives: `edit` changes the setup as a user
// would and answers whether the user pressed OK. Every other dialog is a fault of the test.

#include "document/details/details.h"
#include "support/scripteddialogs.h"

#include <functional>

class ScriptedDetailFieldsDialog : public testsupport::UnexpectedDocumentDialogs {
public:
    std::function<bool(CDetailsSetup&)> edit = [](CDetailsSetup&) { return false; };
    int shown = 0;
    QWidget* parent = nullptr;

    bool EditDetailFields(QWidget* parentWindow, CDetailsSetup& setup) override
    {
        ++shown;
        parent = parentWindow;
        return edit(setup);
    }
};
