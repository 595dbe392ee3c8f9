#pragma once

// The store operations are listed once, in the tables of document/store/ops/: one .def file
// per topic group of the store interface, and all.def naming them in the interface's order,
// which is the order of the virtual table. Each line describes one operation:
//
//     STORE_OP(kind, ret, name, params, args)
//
//   kind    who answers the operation:
//             PURE     the stores; pure in the interface
//             PENDING  a store has no code for it yet: pure in the interface, and
//                      CTheDocumentPending fails it with E_NOTIMPL naming it
//             DEFAULT  the interface's own body (documentimpl.cpp), which a store may replace
//           with _WRAPPED appended (PURE_WRAPPED, ...): the document does more than forward
//           it, in a member of its own written by hand (document.h, document.cpp); without it
//           the document's forwarder is made from the table
//   ret     the result type; one whose spelling has a comma (std::map<A, B>) gets a name in
//           documentimpl.h first, since a macro argument cannot hold the comma
//   name    the operation
//   params  the parameters with their names, in parentheses; no default arguments, since the
//           same list also heads the definitions
//   args    the parameter names in parentheses, as they are passed on
//
// A table is expanded by defining STORE_OP and including it; the table undefines STORE_OP
// at its end, so each include takes a definition of its own, and a table included without
// one expands to nothing. all.def keeps its includer's STORE_OP for every table and
// undefines it after the last. The tables have no include guard. Expanded today into: the
// interface (documentimpl.h), the document's forwarders (document.h, documentforward.cpp),
// the pending stubs (documentpending.h/.cpp), the store shells' forwarders to their parts
// and the parts' declarations (below), and the test stores (tests/document/core/fakestore.h).
//
// Each table belongs to one part of each store: the store shell forwards the whole table to
// that part, and the part declares the table's operations from it. Where one part of a store
// answers rows that lie between rows of another part in the interface's order, the rows go
// in tables of their own, so that all.def keeps that order.
//
// Adding an operation is one line in its table plus its definition in each store's part
// that answers the table; DEFAULT needs its body in documentimpl.cpp instead, and _WRAPPED
// the document's own member besides.
//
// Forwarding to a topic part: in a store shell's class body,
//
//     #define STORE_OP(...) STORE_FORWARD_TO(*m_people, __VA_ARGS__)
//     #include "document/store/ops/folders.def"
//
// overrides each operation of the table that the stores answer (PURE, PURE_WRAPPED) with
// the same operation of the part, `(*m_people).AddFolder(parent, name, values)`; pending and
// default operations stay as they are.
// STORE_FORWARD_ALL_TO forwards every operation of the table, pending and default ones
// included. The part is any expression naming an object.
// STORE_OVERRIDE only declares the overrides of the operations the stores answer, for a
// shell that defines them itself; STORE_OVERRIDE_ALL those of every operation of the table.
//
// A part declares the operations it answers the same way, in its class body:
//
//     #define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
//     #include "document/store/ops/masks.def"
//
// declares each operation of the table that the stores answer as a plain member; a part
// that a shell forwards to with STORE_FORWARD_ALL_TO declares them with STORE_DECLARE_ALL.
// Several tables take one definition as all.def does: STORE_OP_KEEP and STORE_OP defined,
// the tables included, then document/store/ops/end.def, which undefines both.

// STORE_OP_IF(kind, QUESTION, code...) gives the code when the answer for the kind is yes,
// STORE_OP_UNLESS when it is no.
//   ABSTRACT  pure in the interface
//   STUB      failed by CTheDocumentPending
//   STORE     answered by the stores
//   FORWARD   forwarded plainly by the document
//                                       ABSTRACT STUB STORE FORWARD
#define STORE_OP_KIND_PURE                 (1,     0,    1,    1)
#define STORE_OP_KIND_PENDING              (1,     1,    0,    1)
#define STORE_OP_KIND_DEFAULT              (0,     0,    0,    1)
#define STORE_OP_KIND_PURE_WRAPPED         (1,     0,    1,    0)
#define STORE_OP_KIND_PENDING_WRAPPED      (1,     1,    0,    0)
#define STORE_OP_KIND_DEFAULT_WRAPPED      (0,     0,    0,    0)

#define STORE_OP_IF(kind, question, ...)                                                     \
    STORE_OP_IF_BIT(STORE_OP_ANSWER(kind, question), __VA_ARGS__)
#define STORE_OP_UNLESS(kind, question, ...)                                                 \
    STORE_OP_IF_BIT(STORE_OP_CAT(STORE_OP_NOT_, STORE_OP_ANSWER(kind, question)), __VA_ARGS__)

#define STORE_OP_ANSWER(kind, question)                                                      \
    STORE_OP_APPLY(STORE_OP_ANSWER_##question, STORE_OP_KIND_##kind)
#define STORE_OP_ANSWER_ABSTRACT(abstract, stub, store, forward) abstract
#define STORE_OP_ANSWER_STUB(abstract, stub, store, forward) stub
#define STORE_OP_ANSWER_STORE(abstract, stub, store, forward) store
#define STORE_OP_ANSWER_FORWARD(abstract, stub, store, forward) forward
#define STORE_OP_APPLY(macro, arguments) macro arguments
#define STORE_OP_IF_BIT(bit, ...) STORE_OP_CAT(STORE_OP_IF_BIT_, bit)(__VA_ARGS__)
#define STORE_OP_IF_BIT_1(...) __VA_ARGS__
#define STORE_OP_IF_BIT_0(...)
#define STORE_OP_NOT_0 1
#define STORE_OP_NOT_1 0
#define STORE_OP_CAT(a, b) STORE_OP_CAT_(a, b)
#define STORE_OP_CAT_(a, b) a##b

#define STORE_FORWARD_TO(part, kind, ret, name, params, args)                                \
    STORE_OP_IF(kind, STORE, STORE_FORWARD_ALL_TO(part, kind, ret, name, params, args))
#define STORE_FORWARD_ALL_TO(part, kind, ret, name, params, args)                            \
    ret name params override { return (part).name args; }
#define STORE_OVERRIDE(kind, ret, name, params, args)                                        \
    STORE_OP_IF(kind, STORE, ret name params override;)
#define STORE_OVERRIDE_ALL(kind, ret, name, params, args) ret name params override;
#define STORE_DECLARE(kind, ret, name, params, args) STORE_OP_IF(kind, STORE, ret name params;)
#define STORE_DECLARE_ALL(kind, ret, name, params, args) ret name params;
