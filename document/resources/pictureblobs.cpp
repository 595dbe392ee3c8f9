#include "document/resources/pictureblobs.h"

#include "platform/storage/bytestreams.h"

sql::Value BlobOrNull(const QByteArray& bytes)
{
    return bytes.isEmpty() ? sql::Value() : sql::Value::FromBlob(bytes);
}

ovuImage::ImagePtr PictureFromBlob(const sql::Value& cell)
{
    if (cell.GetType() != sql::Value::Blob)
        return nullptr;
    QByteArray bytes = cell.BlobMember();
    CBytes_IStream stream(&bytes);
    return ReadImageFromStream(&stream);
}

ovuImage::ImagePtr PictureInColumn(sql::Result& row, unsigned column)
{
    sql::Value cell;
    if (!row.GetColumn(column, cell))
        return nullptr;
    return PictureFromBlob(cell);
}
