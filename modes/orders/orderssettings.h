#pragma once

// What the Orders mode keeps in the profile section "Orders Frame": the page of the orders
// view last shown.

struct OrdersSettings {
    int View = 0;

    // Reads the entries, keeping the values above for those the profile lacks.
    void Load();
    void Save() const;
};
