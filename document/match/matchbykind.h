#pragma once

// The store interface names some match operations once per kind of match: the matching of
// an image number (MatchToFolder, ...) and of an entry (MatchWithItem, ...), and the kind
// and object of an entry's match (IsMatchedToFamily, GetMatchFolder, ...). A store's match
// part answers all of them through the operations that take the match itself,
// MatchImageNumberTo and MatchWith, and the entry it reads, GetEntry: the part's source
// expands MATCH_BY_KIND_OPERATIONS with its class once.

#include "document/match/matchtable.h"

#define MATCH_OBJECT_KIND_OPERATIONS(Part, Kind)                                                  \
    void Part::MatchTo##Kind(int imageNumber, const CObjectID& object)                            \
    {                                                                                             \
        MatchImageNumberTo(imageNumber, MatchValue{MatchType::Kind, object, CStringW()});        \
    }                                                                                             \
    void Part::MatchWith##Kind(const CObjectID& entry, const CObjectID& object)                   \
    {                                                                                             \
        MatchWith(entry, MatchValue{MatchType::Kind, object, CStringW()});                       \
    }                                                                                             \
    bool Part::IsMatchedTo##Kind(const CObjectID& entry) { return GetEntry(entry).type == MatchType::Kind; } \
    CObjectID Part::GetMatch##Kind(const CObjectID& entry) { return GetEntry(entry).GetObjectOf(MatchType::Kind); }

#define MATCH_BY_KIND_OPERATIONS(Part)                                                            \
    MATCH_OBJECT_KIND_OPERATIONS(Part, Folder)                                                    \
    MATCH_OBJECT_KIND_OPERATIONS(Part, Item)                                                      \
    MATCH_OBJECT_KIND_OPERATIONS(Part, Family)                                                    \
    void Part::ClearMatch(int imageNumber) { MatchImageNumberTo(imageNumber, MatchValue()); }     \
    void Part::MatchToMiscellaneous(int imageNumber, const CStringW& text)                        \
    {                                                                                             \
        MatchImageNumberTo(imageNumber, MatchValue{MatchType::Miscellaneous, CObjectID(), text}); \
    }                                                                                             \
    void Part::MatchWithMiscellaneous(const CObjectID& entry, const CStringW& text)               \
    {                                                                                             \
        MatchWith(entry, MatchValue{MatchType::Miscellaneous, CObjectID(), text});               \
    }                                                                                             \
    bool Part::IsMatchedToMiscellaneous(const CObjectID& entry)                                   \
    {                                                                                             \
        return GetEntry(entry).type == MatchType::Miscellaneous;                                  \
    }
