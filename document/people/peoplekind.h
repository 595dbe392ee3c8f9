#pragma once

// Subjects, families and folders: the three kinds of people that both stores' people parts
// (CPeopleWkz, CPeopleSql) answer alike through one operation taking the kind, the rows of
// document/store/ops/people.def.

#include "document/store/peopleobjectkind.h"
#include "document/store/storeops.h"

// The per-kind operations that a part answers by its keyed one are rows of their kind's
// table (folders.def, subjects.def, families.def):
//
//     STORE_KEYED_OP(kind, ret, name, params, args, keyed)
//
// the first five columns as a STORE_OP row's, which is how the row reads anywhere else;
// `keyed` is the keyed call that answers it, GetKey(Kind::Family, family). A part defines
// those members from the tables in its .cpp:
//
//     #define STORE_OP(...)
//     #define STORE_OP_KEEP
//     #define STORE_KEYED_OP(...) PEOPLE_KEYED_DEFINE(CPeopleWkz, __VA_ARGS__)
//     #include the three tables, then document/store/ops/end.def
//     #undef STORE_KEYED_OP
#define PEOPLE_KEYED_DEFINE(part, kind, ret, name, params, args, keyed)                        \
    STORE_OP_IF(kind, STORE, ret part::name params { return keyed; })
