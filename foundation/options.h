#pragma once

// The application options: the user's preferences and the choices the modes remember from
// one run to the next, kept in the profile section "Settings". One object for the process,
// loaded once at start-up and saved once at exit by the settings lists; in between every
// part of the program reads and writes its members directly, on the GUI thread.

class COptions {
public:
    // Reads every option, applying the defaults and the load rules.
    void Load();
    // Writes every option that is kept between runs.
    void Save() const;
};

// The one options object of the process.
COptions& GetOptions();
