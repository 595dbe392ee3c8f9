#pragma once

// The parsed form of an order code: the lines of a pre-order, each a package with its
// copies and either explicit items or attribute groups.

#include "platform/wintypes.h"

#include <QList>

#include <map>

// Kinds of the items of an order code.
enum OrderItemKind : int {
    OrderItemPortrait = 1,
    OrderItemComposite = 2,
    OrderItemGroup = 3,
};

struct COrderCodeItem {
    int kind = 0;
    CStringW code; // parts separated by "%"
    int copies = 1;
};

struct COrderCodeLine {
    QList<COrderCodeItem> items;
    CStringW extraText;
    CStringW packageCode;
    // kind name -> (key name -> value); both levels in ordinal order of the texts
    std::map<CStringW, std::map<CStringW, CStringW>> attributes;
    int copies = 1;
};

struct COrderCode {
    QList<COrderCodeLine> lines;
};
