#pragma once

// The controls the import windows have in common (from disk, from a hot source, the import
// options panel), by id; each control carries its id as its object name.

struct ImportControls {
    enum : int { IdPreview = 1803, IdSetup = 1812, IdHide = 1815, IdPause = 3006 };
};
