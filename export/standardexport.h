#pragma once

// The standard export and its QVT subtype: a folder of image files and one data file with
// a row per subject (QVT: per pre-order), below the export path and the run's subfolder.

#include "export/exportto.h"

class CExportType;

class StandardExportTo : public CExportTo {
public:
    StandardExportTo(const CExportType& type, CExport& exportObject);

    bool Begin() override;
    void End(bool completed) override;
    bool ExportsSeveralImages() const override;
    bool IncludesItemsWithoutImage() const override;
    bool ExportItem(const CObjectID& subject, const ovuImage::ImagePtr& image, const ovuImage::ImagePtr& mask,
                    const ovuImage::ImagePtr& background, const CCropScale& crop, const ChromaKey& key) override;
    bool GetPictureRecipe(ExportPictureRecipe& recipe) const override;

    QString ImagesFolder() const { return m_imagesFolder; }
    QString DataFilePath() const { return m_dataFile; }

private:
    QString ImageBaseName(const CObjectID& subject);

    const CExportType& m_type;
    QString m_imagesFolder; // ends with "/"
    QString m_dataFile;
    ExportTextFile m_text;
};
