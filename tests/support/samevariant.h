#pragma once

// Equal values of the same types all the way down: QVariant's own == calls the unsigned 1
// equal to the signed 1 and to the double 1.0, and compares doubles fuzzily.

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

inline bool SameVariant(const QVariant& a, const QVariant& b)
{
    if (a.userType() != b.userType())
        return false;
    switch (a.userType()) {
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (int i = 0; i < x.size(); ++i)
            if (!SameVariant(x.at(i), y.at(i)))
                return false;
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it)
            if (!SameVariant(it.value(), y.value(it.key())))
                return false;
        return true;
    }
    case QMetaType::Double:
        return a.toDouble() == b.toDouble();
    case QMetaType::UnknownType:
        return true;
    default:
        return a == b;
    }
}
