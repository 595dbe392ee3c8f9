#pragma once

// A value the whole program shares and reads from the profile on its first use (the default
// packages, the default aspect ratios, the file merge settings): one per type, kept until
// the program ends. Its reader sets `loaded` once a read counts.

template <class T>
struct ProgramWide {
    T value;
    bool loaded = false;
};

template <class T>
ProgramWide<T>& ProgramWideOf()
{
    static ProgramWide<T> wide;
    return wide;
}
