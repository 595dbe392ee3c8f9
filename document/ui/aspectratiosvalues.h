#pragma once

// What the aspect-ratio dialog edits, apart from its widgets: the numbers its fields hold,
// when OK may be pressed, and how OK turns the fields and the grid's rows back into a list,
// the head-guide settings and the option of solid guide lines.

#include "document/resources/aspectratios.h"
#include "foundation/objectid.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

// The head-guide positions in the fields: whole percent, floor(fraction x 100 + 0.5) with
// the product in single precision.
int GuidePercent(float fraction);

// The dialog's fields. The trim and oval numbers read 0 from an empty field.
struct CAspectRatiosValues {
    bool trimOn = false;
    LONG trimX = 0;
    LONG trimY = 0;
    bool solidLines = false; // the guides drawn solid, else dotted
    bool guideOn = false;
    LONG ovalX = 0;
    LONG ovalY = 0;
    UINT top = 0; // the two head-guide lines in percent of the image height, in either order
    UINT bottom = 0;
    UINT center = 0; // percent of the image width
    int lineType = HeadGuideSettings::LineDotted;
    DWORD lineColor = 0;
    bool fadeOn = false;
    UINT fadeAmount = 0;

    static CAspectRatiosValues From(const CAspectRatioList& list, const HeadGuideSettings& settings,
                                    bool solidLines);

    // OK stays disabled while a ticked trim or head guide has a number of 0 or less, or the
    // fade amount is above 100.
    bool IsOkAllowed() const;

    // The trim and head guide into the list (the smaller line is the top), the outline and
    // fade into the settings, the guide lines into the option.
    void StoreInto(CAspectRatioList& list, HeadGuideSettings& settings, bool& solidLines) const;
};

// One grid row as OK reads it: the cells' values, whether the row is an inherited entry, and
// the stored id of the entry it shows (empty for a new row).
struct CAspectRatioRow {
    bool inherited = false;
    CObjectID id;
    QString description;
    QVariant x;
    QVariant y;
    QVariant color;
    QVariant on;
};

// The ratios of the rows in order; none when a value does not convert to a 32-bit integer
// (or the On cell to a flag), with the index of the first such row in badRow.
std::optional<QList<CAspectRatio>> RatiosFromRows(const QVector<CAspectRatioRow>& rows, int* badRow = nullptr);
