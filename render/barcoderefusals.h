#pragma once

// Barcodes whose text their symbology cannot encode draw nothing; these helpers find them in
// a drawn design so that the user is told, rather than left with a blank where a barcode
// should be.

#include "imaging/objects/imageobject.h"

#include <QString>
#include <QStringList>

// Each refused barcode of the object, its composites and its holders' contents, as its text
// in quotes and the encoder's reason. A barcode tells only after it has been drawn.
QStringList RefusedBarcodes(const ovuImage::ImageObjectPtr& object);

// The warning for refused barcodes, one line each; empty when there are none.
QString RefusedBarcodesMessage(const QStringList& refusals);
