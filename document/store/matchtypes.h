#pragma once

// Values of the match table that the store interface hands out.

// What the match entries of a subject, family or folder hold, walked from the last entry
// to the first: entries with an image (up to and including a primary one), whether a
// primary entry was met, and whether an entry without an image was met.
struct MatchStatus {
    int Count = 0;
    bool HasPrimary = false;
    bool HasBlank = false;

    bool operator==(const MatchStatus& other) const
    {
        return Count == other.Count && HasPrimary == other.HasPrimary && HasBlank == other.HasBlank;
    }
    bool operator!=(const MatchStatus& other) const { return !(*this == other); }
};
