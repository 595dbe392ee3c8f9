#pragma once

// The options of the match stores, from the section "Settings" of the profile.

// Whether matching an entry that is already matched pushes its match and the matches after
// it one entry on, instead of replacing it; off by default.
bool GetMatchTableSlideOption();
