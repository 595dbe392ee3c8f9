#pragma once

// A job's stored colour profile read whole, for the dialog that describes it and for the
// colour spaces that draw with it.

#include <QByteArray>

class CTheDocument;

// False when the store cannot give the profile of the image type, or it does not fit in
// memory.
bool ReadStoredColorProfile(CTheDocument& document, int imageType, QByteArray& bytes);
