#include "document/images/imageimport.h"

ImageImportSettings& GetImageImportSettings()
{
    static ImageImportSettings settings;
    return settings;
}
