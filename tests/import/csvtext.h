#pragma once

// The import's mapping model over CSV text held in the test, read as a file is.

#include "import/csvmodel.h"
#include "import/importfilemodel.h"

#include <QString>
#include <QTextStream>

#include <memory>

namespace importtest {

inline std::unique_ptr<ImportFileModel> ModelOf(const QString& text)
{
    QString content = text;
    QTextStream stream(&content);
    auto* csv = new CsvModel;
    csv->setStream(&stream);
    auto model = std::make_unique<ImportFileModel>();
    model->setFileModel(csv);
    return model;
}

} // namespace importtest
