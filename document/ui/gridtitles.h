#pragma once

// The title row of a details grid: one fixed row of centred titles, the one column whose
// values are names aligned left like them.

#include <QStringList>

class CGridCtrl;

void SetGridTitles(CGridCtrl& grid, const QStringList& titles, int leftColumn);
