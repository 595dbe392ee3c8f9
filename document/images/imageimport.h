#pragma once

// Where the import puts the pictures that arrive one by one (from disk or from the hot
// source): appended, inserted at a running position, or replacing the image there. One set of
// values for the whole program, set by the images-import panel, advanced by each placed
// picture and moved back by removals in front of the position.

struct ImageImportSettings {
    enum Placement : int { ToEnd = 0, Insert = 1, Replace = 2 };
    int placement = ToEnd; // any other value counts as ToEnd
    bool reverse = false;
    int position = 0; // 0-based among the individual images
};

// GUI thread only.
ImageImportSettings& GetImageImportSettings();
