#pragma once

// Pictures kept in blob cells of the job database and of its auxiliary database, as the
// SQL stores of backgrounds and masks read and write them.

#include "document/store/documentruntime.h"
#include "sql/sql.h"
#include "sql/value.h"

#include <QByteArray>

// The cell as it is bound: the bytes, or NULL for none.
sql::Value BlobOrNull(const QByteArray& bytes);
// The picture a blob cell holds; null for a cell of another type (NULL too) or for bytes
// that are no picture.
ovuImage::ImagePtr PictureFromBlob(const sql::Value& cell);
// The same for a column of the current row; null for a column the row does not have.
ovuImage::ImagePtr PictureInColumn(sql::Result& row, unsigned column);
