/*
 * Exports folders, subjects or families of a document as delimited text, with the columns that the
 * export setup lists. Three document members at the end each pair an object kind with its setup,
 * its detail fields and a callback adapter, and pass them to one shared writer. The writer
 * resolves the columns once, then turns each object into one or more rows, taking cells from
 * detail values, the callback, the document itself or the image of the row. Finished rows are
 * encoded into a buffer that goes to the file in blocks. Nothing here changes the document.
 */
#include "document/core/documentdetailsbulk.h"

#include "document/core/document.h"
#include "document/details/detailsbulksettings.h"
#include "document/details/detailsnames.h"
#include "document/images/imagetypes.h"
#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "document/store/chromakey.h"
#include "foundation/colorcorrect.h"
#include "foundation/localehelpers.h"
#include "foundation/myexception.h"
#include "platform/ansi.h"
#include "platform/olecurrency.h"
#include "platform/oledatetime.h"
#include "document/store/peopletypes.h"

#include <QFile>

#include <stdexcept>

namespace {

QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

// Every byte as two lower-case hexadecimal digits.
QString Hex(const CStringA& bytes)
{
    return QString::fromLatin1(QByteArray(bytes.data(), int(bytes.size())).toHex());
}

// Tells the columns whose texts come from ComputeOrderTexts. The writer computes those texts only
// when at least one such column is in the setup, so a new order column must be added here as well
// as in the cell chain; otherwise its cell could stay empty.
bool IsOrderColumn(const QString& id)
{
    return id == QStringView(ReservedName::OrderCode) || id == QStringView(ReservedName::OrderSet) ||
           id == QStringView(ReservedName::OrderDecoded) || id == QStringView(ReservedName::OrderCost) ||
           id == QStringView(ReservedName::OrderPaid) || id == QStringView(ReservedName::OrderComment);
}

// The six strings run in parallel: the part at a given position belongs to the same pre-order set
// in each of them.
struct OrderTexts {
    QString set, code, decoded, comment, cost, paid;
};

// One part per pre-order set, the default set first, joined by "|".
OrderTexts ComputeOrderTexts(CTheDocument& document, const CObjectRef& object)
{
    OrderTexts texts;
    // The empty id stands for the default set, which puts it ahead of the sets the document lists.
    QList<CObjectID> sets{CObjectID()};
    sets += document.GetOrderSets();
    bool first = true;
    for (const CObjectID& set : sets) {
        // The bar goes into all six texts before the next set is looked at, whether or not that
        // set has an order. This keeps the parts aligned.
        if (!first) {
            for (QString* text : {&texts.set, &texts.code, &texts.decoded, &texts.comment, &texts.cost, &texts.paid})
                *text += QLatin1Char('|');
        }
        first = false;
        texts.set += Q(document.GetOrderSetName(set));
        texts.code += Q(document.GetOrderCode(object, set.text()));
        texts.decoded += Q(document.GetOrdersDescription(object, set.text()));
        texts.comment += Q(document.GetObjectPaymentComment(object, set.text()));
        // Without a pre-order the cost and paid parts stay empty, which differs from an unpaid
        // order's "0". With three sets, the first paid, the second not ordered and the third
        // unpaid, paid becomes "1||0".
        if (document.HasPreOrder(object, set.text())) {
            texts.cost += FormatCurrency(document.GetPreOrderPrice(object, set.text()));
            texts.paid += document.GetObjectHasPaid(object, set.text()) ? QStringLiteral("1") : QStringLiteral("0");
        }
    }
    return texts;
}

// Throws for images as well as for unknown kinds. GetObjectValues calls it for each object, so
// that writer works only for folders, subjects and families, although ObjectValues would accept an
// image.
CObjectID PrimaryImage(CTheDocument& document, const CObjectRef& object)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return document.GetFolderPrimaryImage(object.key);
    case COrderObject::Subject:
        return document.GetItemPrimaryImage(object.key);
    case COrderObject::Family:
        return document.GetFamilyPrimaryImage(object.key);
    default:
        throw std::invalid_argument("Invalid object type in GetObjectImage()");
    }
}

// Other kinds give an empty list instead of an exception. In the writer they do not get this far,
// because PrimaryImage has thrown already.
QList<CObjectID> MatchedImages(CTheDocument& document, const CObjectRef& object)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return document.GetFolderMatchedImages(object.key);
    case COrderObject::Subject:
        return document.GetItemMatchedImages(object.key);
    case COrderObject::Family:
        return document.GetFamilyMatchedImages(object.key);
    default:
        return {};
    }
}

// Fetches the values of all detail fields of the object in one call; the writer then looks up each
// field column in the result instead of asking the document for each cell.
CDetailsValues ObjectValues(CTheDocument& document, const CObjectRef& object)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return document.GetFolderDetailValues(object.key);
    case COrderObject::Subject:
        return document.GetItemDetailValues(object.key);
    case COrderObject::Family:
        return document.GetFamilyDetailValues(object.key);
    case COrderObject::Image:
        return document.GetImageDetailValues(object.key);
    default:
        throw std::invalid_argument("Invalid object type in GetObjectValues()");
    }
}

// The text of one image column for the row's image. The caller passes only a non-empty image id.
// An id that matches none of the tests gives an empty text, so the column is still written.
QString ImageText(CTheDocument& document, const QString& id, const CObjectID& image)
{
    if (id == QStringView(ReservedName::ImageNo))
        return QString::number(document.GetImageNumber(image));
    if (id == QStringView(ReservedName::ImageTag))
        return Q(document.GetImageFileName(image, false));
    if (id == QStringView(ReservedName::ImageFilename))
        return Q(document.GetImageFileName(image, true));
    if (id == QStringView(ReservedName::ImagePathFilename))
        return Q(document.GetImagePath(image));
    if (id == QStringView(ReservedName::ImagePose)) {
        QStringList poses;
        for (const CStringW& pose : document.GetImagePoses(image))
            poses << Q(pose);
        return poses.join(QLatin1Char(';'));
    }
    if (id == QStringView(ReservedName::ImageMaskOn))
        return document.IsImageMaskOn(image) ? QStringLiteral("1") : QStringLiteral("0");
    // The code is written whenever a mask is assigned, independently of the on/off column above.
    // The empty id is tested first so that no code is looked up for a missing mask; the background
    // below works the same way.
    if (id == QStringView(ReservedName::ImageMask)) {
        const CObjectID mask = document.GetImageMaskId(image);
        return mask.IsEmpty() ? QString() : Q(document.GetMaskCode(mask));
    }
    if (id == QStringView(ReservedName::ImageBackgroundOn))
        return document.IsImageBackgroundOn(image) ? QStringLiteral("1") : QStringLiteral("0");
    if (id == QStringView(ReservedName::ImageBackground)) {
        const CObjectID background = document.GetImageBackgroundId(image);
        return background.IsEmpty() ? QString() : Q(document.GetBackgroundCode(background));
    }
    if (id == QStringView(ReservedName::ImageChromaKey)) {
        const ChromaKey key = document.GetImageChromaKey(image);
        // Only a key of kind 1 yields text. A profile of the two bytes 01 AB is written as
        // "pmt%01ab"; hexadecimal keeps arbitrary bytes printable.
        return key.Kind == 1 ? QStringLiteral("pmt%") + Hex(key.Profile) : QString();
    }
    if (id == QStringView(ReservedName::ImageChromaProtect)) {
        const ChromaKey key = document.GetImageChromaKey(image);
        if (key.Opaque.isEmpty() && key.Garbage.isEmpty())
            return QString();
        // The opaque part is written even when only garbage samples exist, so the garbage part,
        // when present, is the one after the second percent sign.
        QString text = QStringLiteral("prt%") + Hex(FormatChromaKeySamples(key.Opaque));
        if (!key.Garbage.isEmpty())
            text += QLatin1Char('%') + Hex(FormatChromaKeySamples(key.Garbage));
        return text;
    }
    return QString();
}

} // namespace

// Columns, Prepared entries and cells share one index, and the object list is processed in the
// given order. The kind, the field list, the setup and the callback must all belong to the same
// kind of object, since the ids are passed to each of them unchecked.
bool GetObjectValues(CTheDocument& document, int kind, const QList<CObjectID>& ids, const DetailsExportSetup& setup,
                     const QString& path, const CDetailsFields& fields, DetailsExportCB& callback)
{
    QFile file(path);
    // The target is truncated before the document is asked for anything, so an existing file has
    // lost its content even if a later document call throws.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool utf8 = GetUtf8TextFiles();
    // Written straight to the file, ahead of the first flush, so the mark precedes every row.
    if (utf8)
        file.write("\xEF\xBB\xBF");

    // Columns of detail fields read their field's id; a name the list lacks stays empty.
    struct Prepared {
        // The id remains empty for a name that the field list lacks, while isField is still set.
        // That keeps such a column out of the tests on column ids below.
        CObjectID field;
        bool isField = false;
        bool numeric = false;
    };
    QList<Prepared> prepared;
    bool wantsOrders = false;
    for (const DetailsExportColumn& column : setup.Columns) {
        Prepared p;
        // A column with a name is a detail field whatever its ID holds; the ID is looked at only
        // when the name is empty.
        if (!column.Name.isEmpty()) {
            p.isField = true;
            if (fields.HasName(column.Name)) {
                const CDetailsField& field = fields.GetByName(column.Name);
                p.field = field.Id;
                // A range test on the type constants: it relies on their order, so a type inserted
                // between integer and yes/no would count as numeric too.
                p.numeric = field.Type >= DetailTypeInteger && field.Type <= DetailTypeYesNo;
            }
        } else if (IsOrderColumn(column.ID)) {
            wantsOrders = true;
        }
        prepared << p;
    }

    const QChar delimiter = setup.FieldDelimiter;
    QByteArray buffer;
    // Rows still in the buffer when a document call throws do not reach the file; only blocks
    // flushed earlier do.
    const auto flush = [&] {
        file.write(buffer);
        buffer.clear();
    };

    for (const CObjectID& id : ids) {
        const CObjectRef object(kind, id);
        const CDetailsValues values = ObjectValues(document, object);
        const CObjectID primary = PrimaryImage(document, object);
        // How 1 asks for a row per matched image; any other value gives a single row for the
        // primary image.
        const QList<CObjectID> images = setup.How == 1 ? MatchedImages(document, object) : QList<CObjectID>();
        const OrderTexts orders = wantsOrders ? ComputeOrderTexts(document, object) : OrderTexts();

        // The test looks at the primary image alone: without IncludeUnmatched, an object that has
        // matched images but no primary is left out as well.
        if (primary.IsEmpty() && !setup.IncludeUnmatched)
            continue;
        QList<CObjectID> rows;
        // The primary image is moved to the end. Matched images A, B, C with primary B give the
        // rows A, C, B. A primary that is absent from the matched list still gets its row.
        if (setup.How == 1) {
            for (const CObjectID& image : images)
                if (image != primary)
                    rows << image;
            if (!primary.IsEmpty())
                rows << primary;
            // An object without images gets one row with an empty image id, so its own columns are
            // exported. This is reached only with IncludeUnmatched, as the primary is empty here.
            if (rows.isEmpty())
                rows << CObjectID();
        } else {
            // The id may be empty here too; the row is then written with its image columns handled
            // as for a missing image.
            rows << primary;
        }

        for (const CObjectID& image : rows) {
            QString line;
            for (int c = 0; c < setup.Columns.size(); ++c) {
                const DetailsExportColumn& column = setup.Columns[c];
                const Prepared& p = prepared[c];
                QString cell;
                bool numeric = false;
                bool splits = false;
                const QString& pid = column.ID;
                if (p.isField) {
                    // An unknown field leaves the cell empty, and its numeric flag is false.
                    if (!p.field.IsEmpty())
                        cell = VariantToDisplayText(values.GetValue(p.field));
                    numeric = p.numeric;
                } else if (pid == QStringView(ReservedName::Name)) {
                    cell = callback.GetName(id);
                } else if (pid == QStringView(ReservedName::Folder)) {
                    // The folder is looked up through the document for every kind, whereas the
                    // family below comes from the callback, which answers with an empty id for
                    // families and folders.
                    const CObjectID folder = document.GetObjectFolder(object);
                    cell = folder.IsEmpty() ? QString() : Q(document.GetFolderName(folder));
                } else if (pid == QStringView(ReservedName::Family)) {
                    const CObjectID family = callback.GetFamily(id);
                    cell = family.IsEmpty() ? QString() : Q(document.GetFamilyName(family));
                } else if (pid == QStringView(ReservedName::Key)) {
                    cell = Q(document.GetObjectKey(object));
                } else if (pid == QStringView(ReservedName::Label)) {
                    cell = callback.GetLabel(id);
                } else if (pid == QStringView(ReservedName::Height)) {
                    cell = callback.GetHeight(id);
                } else if (pid == QStringView(ReservedName::OrderSet)) {
                    cell = orders.set;
                } else if (pid == QStringView(ReservedName::OrderCode)) {
                    cell = orders.code;
                } else if (pid == QStringView(ReservedName::OrderDecoded)) {
                    cell = orders.decoded;
                } else if (pid == QStringView(ReservedName::OrderComment)) {
                    cell = orders.comment;
                } else if (pid == QStringView(ReservedName::OrderCost)) {
                    cell = orders.cost;
                } else if (pid == QStringView(ReservedName::OrderPaid)) {
                    cell = orders.paid;
                } else if (pid == QStringView(ReservedName::Retouch)) {
                    cell = document.IsObjectRetouchPending(object) ? QStringLiteral("1") : QStringLiteral("0");
                } else if (pid == QStringView(ReservedName::CreatedAt)) {
                    const QDateTime at = callback.GetCreatedAt(id);
                    // The stamp is converted to local time before the date is taken, so the day
                    // can shift: 23:30 UTC appears as the next day where local time is two hours
                    // ahead. An invalid stamp gives an empty cell.
                    cell = at.isValid() ? FormatShortDate(COleDateTime(at.toLocalTime())) : QString();
                } else if (pid == QStringView(ReservedName::CreatedBy)) {
                    cell = callback.GetCreatedBy(id);
                } else if (pid == QStringView(ReservedName::ImageCorrections)) {
                    splits = setup.ImageCorrectionsFormat == 3;
                    if (image.IsEmpty()) {
                        // The formatter is called even without an image, with a null pointer in
                        // place of the numbers, so the chosen format decides what such a cell
                        // holds.
                        cell = FormatExportCorrections(setup.ImageCorrectionsFormat, delimiter, nullptr);
                    } else {
                        const CColorCorrect cc = document.GetImageColorCorrection(image);
                        // The formatter gets a bare array, so the order carries the meaning:
                        // intensity, contrast, red, green, blue, saturation.
                        const int six[6] = {int(cc.Intensity), int(cc.Contrast), int(cc.Red),
                                            int(cc.Green),     int(cc.Blue),     int(cc.Saturation)};
                        cell = FormatExportCorrections(setup.ImageCorrectionsFormat, delimiter, six);
                    }
                } else if (pid == QStringView(ReservedName::ImageCropping)) {
                    splits = setup.ImageCroppingFormat == 3;
                    if (image.IsEmpty()) {
                        cell = FormatExportCropping(setup.ImageCroppingFormat, delimiter, nullptr);
                    } else {
                        const CCropScale crop = document.GetImageCropScale(image, CObjectID());
                        // Here too the position is the only label: horizontal crop, vertical crop,
                        // then scale.
                        const double xys[3] = {crop.CropX, crop.CropY, crop.Scale};
                        cell = FormatExportCropping(setup.ImageCroppingFormat, delimiter, xys);
                    }
                } else if (pid.startsWith(QStringView(ReservedName::ImagePrefix))) {
                    // This branch must stay behind the corrections and cropping tests: an id of
                    // theirs that starts with the prefix would otherwise end up in ImageText,
                    // which does not know it. The image number is the one numeric column here, and
                    // stays so when the cell is empty.
                    numeric = pid == QStringView(ReservedName::ImageNo);
                    if (!image.IsEmpty())
                        cell = ImageText(document, pid, image);
                }
                // Called for each column even when nothing matched or the image is missing, so
                // that a value keeps its column position in every row.
                AppendExportCell(line, c == 0, setup, column, cell, numeric, splits);
            }
            // Text mode: every line feed, those inside cells too, is written as CR LF.
            line.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            // Added after the replacement; if it came before, this line end would itself be
            // rewritten to CR CR LF.
            line += QStringLiteral("\r\n");
            buffer += utf8 ? line.toUtf8() : ansi::fromUnicode(line);
            // The size is checked after whole rows, so the buffer can exceed 65536 bytes by part
            // of a row, and a block never ends inside one.
            if (buffer.size() > (1 << 16))
                flush();
        }
    }
    // Writes the remainder below the block limit; for a short export this is the only write of
    // rows.
    flush();
    return true;
}

namespace {

// Runs the getter once and works on the result, whatever its record type, as long as it has a
// Created member with Unstamped and CreatedAt. An unstamped record gives an invalid time, which
// the writer turns into an empty cell.
template <class Getter>
QDateTime StampTime(Getter record)
{
    const auto r = record();
    return r.Created.Unstamped ? QDateTime() : r.Created.CreatedAt;
}

// Texts for subjects, the only kind here with a height and a family. Like the other two adapters
// it keeps a reference to the document, which must outlive it.
class ItemDetailsExportCB : public DetailsExportCB {
public:
    explicit ItemDetailsExportCB(CTheDocument& document) : m_document(document) {}
    QString GetName(const CObjectID& id) override
    {
        const QString first = Q(m_document.GetItemFirstName(id));
        // The space depends on the first name: "Ann" and "Lee" give "Ann Lee", while an empty
        // first name gives "Lee" without a leading space.
        return first + (first.isEmpty() ? QString() : QStringLiteral(" ")) + Q(m_document.GetItemLastName(id));
    }
    QString GetSortName(const CObjectID& id) override { return Q(m_document.GetItemSortName(id)); }
    QString GetLabel(const CObjectID& id) override { return Q(m_document.GetItemLabel(id)); }
    QDateTime GetCreatedAt(const CObjectID& id) override
    {
        return StampTime([&] { return m_document.GetItemRecord(id); });
    }
    QString GetCreatedBy(const CObjectID& id) override
    {
        const auto record = m_document.GetItemRecord(id);
        // The Unstamped flag decides, not the name itself: whatever CreatedBy holds in an
        // unstamped record is not exported.
        return record.Created.Unstamped ? QString() : record.Created.CreatedBy;
    }
    QString GetHeight(const CObjectID& id) override { return Q(m_document.GetItemHeight(id)); }
    CObjectID GetFamily(const CObjectID& id) override { return m_document.GetItemFamily(id); }

private:
    CTheDocument& m_document;
};

// Texts for families. The sort name is the plain name, and there is no height.
class FamilyDetailsExportCB : public DetailsExportCB {
public:
    explicit FamilyDetailsExportCB(CTheDocument& document) : m_document(document) {}
    QString GetName(const CObjectID& id) override { return Q(m_document.GetFamilyName(id)); }
    QString GetSortName(const CObjectID& id) override { return Q(m_document.GetFamilyName(id)); }
    QString GetLabel(const CObjectID& id) override { return Q(m_document.GetFamilyLabel(id)); }
    QDateTime GetCreatedAt(const CObjectID& id) override
    {
        return StampTime([&] { return m_document.GetFamilyRecord(id); });
    }
    QString GetCreatedBy(const CObjectID& id) override
    {
        const auto record = m_document.GetFamilyRecord(id);
        return record.Created.Unstamped ? QString() : record.Created.CreatedBy;
    }
    QString GetHeight(const CObjectID&) override { return QString(); }
    // The empty id leaves the family column blank in a family export; the family's own name
    // appears only in the name column.
    CObjectID GetFamily(const CObjectID&) override { return CObjectID(); }

private:
    CTheDocument& m_document;
};

// Texts for folders, which have no label, height or family here: those columns stay in the file as
// empty cells.
class FolderDetailsExportCB : public DetailsExportCB {
public:
    explicit FolderDetailsExportCB(CTheDocument& document) : m_document(document) {}
    QString GetName(const CObjectID& id) override { return Q(m_document.GetFolderName(id)); }
    QString GetSortName(const CObjectID& id) override { return Q(m_document.GetFolderName(id)); }
    QString GetLabel(const CObjectID&) override { return QString(); }
    QDateTime GetCreatedAt(const CObjectID& id) override
    {
        return StampTime([&] { return m_document.GetFolderRecord(id); });
    }
    QString GetCreatedBy(const CObjectID& id) override
    {
        const auto record = m_document.GetFolderRecord(id);
        return record.Created.Unstamped ? QString() : record.Created.CreatedBy;
    }
    QString GetHeight(const CObjectID&) override { return QString(); }
    CObjectID GetFamily(const CObjectID&) override { return CObjectID(); }

private:
    CTheDocument& m_document;
};

} // namespace

// The adapter lives on the stack just for this call, which is enough because the writer finishes
// before returning. The result is false only when the file cannot be opened, and exceptions from
// the document pass through to the caller.
bool CTheDocument::ExportItems(const QString& path, const QList<CObjectID>& ids)
{
    ItemDetailsExportCB callback(*this);
    return GetObjectValues(*this, COrderObject::Subject, ids, GetDetailsExportSetup(DetailsKindSubjects), path,
                           GetItemDetailFields(), callback);
}

// Differs from the subject export only in the four matching pieces: object kind, setup, field list
// and adapter. They must be changed together.
bool CTheDocument::ExportFamilies(const QString& path, const QList<CObjectID>& ids)
{
    FamilyDetailsExportCB callback(*this);
    return GetObjectValues(*this, COrderObject::Family, ids, GetDetailsExportSetup(DetailsKindFamilies), path,
                           GetFamilyDetailFields(), callback);
}

// Passes the folder field list, in which the names of the setup's field columns are looked up; a
// name known only to another kind gives an empty column.
bool CTheDocument::ExportFolders(const QString& path, const QList<CObjectID>& ids)
{
    FolderDetailsExportCB callback(*this);
    return GetObjectValues(*this, COrderObject::Folder, ids, GetDetailsExportSetup(DetailsKindFolders), path,
                           GetFolderDetailFields(), callback);
}
