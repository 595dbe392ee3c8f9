/*
 * Writes the details of a list of objects to a delimited text file, one line per object or per
 * matched image. GetObjectValues opens the file, resolves the setup's columns once against the
 * field list, then takes each object in turn: it gathers values, images and order texts, builds a
 * line cell by cell and collects the encoded lines in a buffer that goes to the file in blocks.
 * What differs between subjects, families and folders comes through the callback, the rest
 * straight from the store. The three export functions at the end pair a callback with the matching
 * object kind, setup and field list.
 */
#include "document/core/detailsexportcb.h"

#include "document/details/detailsbulksettings.h"
#include "document/details/detailsnames.h"
#include "document/details/objectvalue.h"
#include "document/images/imagetypes.h"
#include "document/match/matchobjects.h"
#include "document/orders/preordercodes.h"
#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "document/store/chromakey.h"
#include "document/store/documentimpl.h"
#include "document/store/peopletypes.h"
#include "foundation/colorcorrect.h"
#include "foundation/localehelpers.h"
#include "platform/ansi.h"
#include "platform/olecurrency.h"
#include "platform/oledatetime.h"
#include "platform/unencodablewords.h"
#include "platform/widetext.h"

#include <QFile>

#include <stdexcept>
#include <utility>

namespace {

// Every byte as two lower-case hexadecimal digits.
QString Hex(const CStringA& bytes)
{
    // The size is passed along, so zero bytes inside the data are kept: the bytes 0A 00 FF give
    // "0a00ff".
    return QString::fromLatin1(QByteArray(bytes.data(), int(bytes.size())).toHex());
}

// The texts of one object over all its order sets. The table below points at these members, so a
// new order column needs a member here, a row there and a line in ComputeOrderTexts.
struct OrderTexts {
    QString set, code, decoded, comment, cost, paid;
};

// The order columns and the text of the object's orders each shows.
const std::pair<const char16_t*, QString OrderTexts::*> kOrderColumns[] = {
        {ReservedName::OrderSet, &OrderTexts::set},         {ReservedName::OrderCode, &OrderTexts::code},
        {ReservedName::OrderDecoded, &OrderTexts::decoded}, {ReservedName::OrderComment, &OrderTexts::comment},
        {ReservedName::OrderCost, &OrderTexts::cost},       {ReservedName::OrderPaid, &OrderTexts::paid},
};

// The text of an order column among the object's order texts; none for another column.
QString OrderTexts::*OrderColumn(const QString& id)
{
    // A null member pointer tells the callers that the column is not an order column;
    // GetObjectValues uses that both to decide whether order texts are needed and to choose a
    // cell's text.
    for (const auto& column : kOrderColumns)
        if (id == QStringView(column.first))
            return column.second;
    return nullptr;
}

// One part per pre-order set, the default set first, joined by "|".
OrderTexts ComputeOrderTexts(CTheDocumentImpl& store, const CObjectRef& object)
{
    OrderTexts texts;
    // An empty id stands for the default set, so there is one part even when the job has no
    // further sets.
    QList<CObjectID> sets{CObjectID()};
    sets += store.GetOrderSets();
    bool first = true;
    for (const CObjectID& set : sets) {
        // The separator goes to all six texts at once, before anything is added for the set. Each
        // text therefore has the same number of parts and the nth part belongs to the same set in
        // all columns, even where a part is empty.
        if (!first) {
            for (const auto& column : kOrderColumns)
                texts.*column.second += QLatin1Char('|');
        }
        first = false;
        texts.set += AsQString(store.GetOrderSetName(set));
        texts.code += AsQString(orders::GetOrderCode(store, object, set.text()));
        texts.decoded += AsQString(orders::GetOrdersDescription(store, object, set.text()));
        texts.comment += AsQString(store.GetObjectPaymentComment(object, set.text()));
        // Cost and paid stay empty for a set without a pre-order, so "0" means an unpaid order and
        // not a missing one. With three sets, a paid order in the first, none in the second and an
        // unpaid one in the third, paid reads "1||0".
        if (store.HasPreOrder(object, set.text())) {
            texts.cost += FormatCurrency(store.GetPreOrderPrice(object, set.text()));
            texts.paid += store.GetObjectHasPaid(object, set.text()) ? QStringLiteral("1") : QStringLiteral("0");
        }
    }
    return texts;
}

QString ImageText(CTheDocumentImpl& store, const QString& id, const CObjectID& image)
{
    // GetObjectValues calls this for a real image only; a line without an image leaves the cell
    // empty instead.
    if (id == QStringView(ReservedName::ImageNo))
        return QString::number(store.GetImageNumber(image));
    if (id == QStringView(ReservedName::ImageTag))
        return AsQString(store.GetImageFileNames(image, false).first);
    if (id == QStringView(ReservedName::ImageFilename))
        return AsQString(store.GetImageFileNames(image, true).first);
    if (id == QStringView(ReservedName::ImagePathFilename))
        return AsQString(store.GetImagePath(image));
    if (id == QStringView(ReservedName::ImagePose)) {
        QStringList poses;
        for (const CStringW& pose : store.GetImagePoses(image))
            poses << AsQString(pose);
        return poses.join(QLatin1Char(';'));
    }
    if (id == QStringView(ReservedName::ImageMaskOn))
        return store.IsImageMaskOn(image) ? QStringLiteral("1") : QStringLiteral("0");
    if (id == QStringView(ReservedName::ImageMask)) {
        // The on/off column and the code column are independent: a mask that is switched off still
        // has its code written here. The background columns below work the same way.
        const CObjectID mask = store.GetImageMaskId(image);
        return mask.IsEmpty() ? QString() : AsQString(store.GetMaskCode(mask));
    }
    if (id == QStringView(ReservedName::ImageBackgroundOn))
        return store.IsImageBackgroundOn(image) ? QStringLiteral("1") : QStringLiteral("0");
    if (id == QStringView(ReservedName::ImageBackground)) {
        const CObjectID background = store.GetImageBackgroundId(image);
        return background.IsEmpty() ? QString() : AsQString(store.GetBackgroundCode(background));
    }
    if (id == QStringView(ReservedName::ImageChromaKey)) {
        const ChromaKey key = store.GetImageChromaKey(image);
        // Kind 1 alone has its profile written, as hexadecimal digits, which cannot clash with a
        // delimiter or a line break. Other kinds give an empty cell.
        return key.Kind == 1 ? QStringLiteral("pmt%") + Hex(key.Profile) : QString();
    }
    if (id == QStringView(ReservedName::ImageChromaProtect)) {
        const ChromaKey key = store.GetImageChromaKey(image);
        if (key.Opaque.isEmpty() && key.Garbage.isEmpty())
            return QString();
        // The opaque part comes first and is written even when there are only garbage samples, so
        // that garbage, when present, stands behind the second "%". With opaque samples alone the
        // text has a single "%".
        QString text = QStringLiteral("prt%") + Hex(FormatChromaKeySamples(key.Opaque));
        if (!key.Garbage.isEmpty())
            text += QLatin1Char('%') + Hex(FormatChromaKeySamples(key.Garbage));
        return text;
    }
    // An image column without a case above gives an empty cell rather than an error.
    return QString();
}

} // namespace

bool GetObjectValues(CTheDocumentImpl& store, int kind, const QList<CObjectID>& ids, const DetailsExportSetup& setup,
                     const QString& path, const CDetailsFields& fields, DetailsExportCB& callback,
                     DetailsExportOutcome* outcome)
{
    DetailsExportOutcome counted;
    // The counts go to the caller's outcome or, when none was given, to a local one, so the code
    // below needs no null checks. The reset clears what an earlier export left in the caller's
    // object.
    DetailsExportOutcome& said = outcome ? *outcome : counted;
    said = DetailsExportOutcome();
    QFile file(path);
    // Opening truncates: the previous contents of the file are gone from here on, even if the
    // export fails later.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        said.failure = file.errorString();
        return false;
    }
    const bool utf8 = GetUtf8TextFiles();
    // Collects what the code page cannot represent, for the outcome. It stays unused in UTF-8
    // mode, where every character can be written.
    ansi::UnencodableWords outside;
    if (utf8)
        file.write("\xEF\xBB\xBF");

    // Columns of detail fields read their field's id; a name the list lacks stays empty.
    struct Prepared {
        // What a column needs from the field list, looked up once instead of for every line. The
        // list runs parallel to setup.Columns and is read by the same index, so each column must
        // add exactly one entry, whatever its sort.
        CObjectID field;
        bool isField = false;
        bool numeric = false;
        LONG type = DetailTypeText;
    };
    QList<Prepared> prepared;
    bool wantsOrders = false;
    for (const DetailsExportColumn& column : setup.Columns) {
        Prepared p;
        // A name marks a detail field and takes precedence over the column's ID. An unknown name
        // still counts as a field with an empty id, which keeps its cell in the line.
        if (!column.Name.isEmpty()) {
            p.isField = true;
            if (fields.HasName(column.Name)) {
                const CDetailsField& field = fields.GetByName(column.Name);
                p.field = field.Id;
                p.numeric = DetailKind(field.Type).rightAligned;
                p.type = field.Type;
            }
        } else if (OrderColumn(column.ID)) {
            // Order texts take several store reads per set and object, so they are computed only
            // when at least one column shows them.
            wantsOrders = true;
        }
        prepared << p;
    }

    const QChar delimiter = setup.FieldDelimiter;
    QByteArray buffer;
    bool written = true;
    const auto flush = [&] {
        // After one failed or short write, written stays false and no later block is attempted, so
        // no data follows a gap. The buffer is emptied in either case and the loop runs on; the
        // failure is reported at the end.
        written = written && file.write(buffer) == buffer.size();
        buffer.clear();
    };

    for (const CObjectID& id : ids) {
        const CObjectRef object(kind, id);
        const CDetailsValues values = GetObjectDetailValues(store, object);
        const CObjectID primary = match::GetObjectImage(store, object);
        // How 1 asks for a line per matched image. For other values the list stays empty and the
        // primary image alone supplies the image columns.
        const QList<CObjectID> images = setup.How == 1 ? match::GetObjectImages(store, object) : QList<CObjectID>();
        const OrderTexts orders = wantsOrders ? ComputeOrderTexts(store, object) : OrderTexts();

        // An object without a primary image is left out, and counted, unless the setup includes
        // unmatched objects. Past this point the object gets at least one line.
        if (primary.IsEmpty() && !setup.IncludeUnmatched) {
            ++said.unmatchedLeftOut;
            continue;
        }
        ++said.objects;
        QList<CObjectID> rows;
        if (setup.How == 1) {
            // The primary image goes last and appears once: images A, B and C with B as primary
            // give the rows A, C, B.
            for (const CObjectID& image : images)
                if (image != primary)
                    rows << image;
            if (!primary.IsEmpty())
                rows << primary;
            // An unmatched object that is included gets one row with an empty image id, so its
            // other columns are still written.
            if (rows.isEmpty())
                rows << CObjectID();
        } else {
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
                    // Written as the user reads values elsewhere in the file (dates, order
                    // costs): one convention for the whole file.
                    if (!p.field.IsEmpty())
                        cell = DetailValueText(values.GetValue(p.field), p.type);
                    numeric = p.numeric;
                } else if (pid == QStringView(ReservedName::Name)) {
                    cell = callback.GetName(id);
                } else if (pid == QStringView(ReservedName::Folder)) {
                    const CObjectID folder = GetObjectFolder(store, object);
                    cell = folder.IsEmpty() ? QString() : AsQString(store.GetFolderName(folder));
                } else if (pid == QStringView(ReservedName::Family)) {
                    // Goes through the callback because only subjects have a family here; the
                    // other kinds return an empty id and the cell stays empty.
                    const CObjectID family = callback.GetFamily(id);
                    cell = family.IsEmpty() ? QString() : AsQString(store.GetFamilyName(family));
                } else if (pid == QStringView(ReservedName::Key)) {
                    cell = AsQString(GetObjectKey(store, object));
                } else if (pid == QStringView(ReservedName::Label)) {
                    cell = callback.GetLabel(id);
                } else if (pid == QStringView(ReservedName::Height)) {
                    cell = callback.GetHeight(id);
                } else if (const auto text = OrderColumn(pid)) {
                    cell = orders.*text;
                } else if (pid == QStringView(ReservedName::Retouch)) {
                    cell = store.IsObjectRetouchPending(object) ? QStringLiteral("1") : QStringLiteral("0");
                } else if (pid == QStringView(ReservedName::CreatedAt)) {
                    // Nothing while the record is unstamped.
                    const CreatedStamp stamp = callback.GetCreated(id);
                    if (!stamp.Unstamped && stamp.CreatedAt.isValid())
                        cell = FormatShortDate(COleDateTime(stamp.CreatedAt.toLocalTime()));
                } else if (pid == QStringView(ReservedName::CreatedBy)) {
                    const CreatedStamp stamp = callback.GetCreated(id);
                    if (!stamp.Unstamped)
                        cell = stamp.CreatedBy;
                } else if (pid == QStringView(ReservedName::ImageCorrections)) {
                    splits = setup.ImageCorrectionsFormat == 3;
                    if (image.IsEmpty()) {
                        // The null pointer tells the formatter that there is no image, which
                        // differs from an image whose six corrections are all zero. Cropping below
                        // uses the same convention.
                        cell = FormatExportCorrections(setup.ImageCorrectionsFormat, delimiter, nullptr);
                    } else {
                        const CColorCorrect cc = store.GetImageColorCorrection(image);
                        const int six[6] = {int(cc.Intensity), int(cc.Contrast), int(cc.Red),
                                            int(cc.Green),     int(cc.Blue),     int(cc.Saturation)};
                        cell = FormatExportCorrections(setup.ImageCorrectionsFormat, delimiter, six);
                    }
                } else if (pid == QStringView(ReservedName::ImageCropping)) {
                    splits = setup.ImageCroppingFormat == 3;
                    if (image.IsEmpty()) {
                        cell = FormatExportCropping(setup.ImageCroppingFormat, delimiter, nullptr);
                    } else {
                        const CCropScale crop = store.GetImageCropScale(image, CObjectID());
                        const double xys[3] = {crop.CropX, crop.CropY, crop.Scale};
                        cell = FormatExportCropping(setup.ImageCroppingFormat, delimiter, xys);
                    }
                } else if (pid.startsWith(QStringView(ReservedName::ImagePrefix))) {
                    numeric = pid == QStringView(ReservedName::ImageNo);
                    if (!image.IsEmpty())
                        cell = ImageText(store, pid, image);
                }
                // Runs for every column, also for one that no branch recognised, so that the cells
                // keep their places. The first column is flagged by c == 0.
                AppendExportCell(line, c == 0, setup, column, cell, numeric, splits);
            }
            // Text mode: every line feed, those inside cells too, is written as CR LF.
            line.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            // The line end is added after the replacement; added before, its line feed would be
            // replaced too and the line would end in CR CR LF.
            line += QStringLiteral("\r\n");
            if (!utf8)
                outside.Add(line);
            buffer += utf8 ? line.toUtf8() : ansi::fromUnicode(line);
            ++said.lines;
            // Blocks go out once the buffer passes 65536 bytes, so it holds at most that much plus
            // one line.
            if (buffer.size() > (1 << 16))
                flush();
        }
    }
    // Writes the lines left since the last full block; a short export is written entirely here.
    flush();
    said.outsideCodePage = outside.Words();
    // QFile keeps a buffer of its own, so a full disk may show only when that buffer is flushed.
    // Both checks are needed before reporting success.
    if (!written || !file.flush()) {
        said.failure = file.errorString();
        return false;
    }
    return true;
}

namespace {

// The store the texts come from, and nothing for the texts a kind does not have.
class StoreDetailsExportCB : public DetailsExportCB {
public:
    // The store is held by reference and must outlive the callback, which the export functions
    // ensure by keeping the callback on the stack for one call. Name, sort name and creation stamp
    // have no default, so each kind has to supply them.
    explicit StoreDetailsExportCB(CTheDocumentImpl& store) : m_store(store) {}
    QString GetLabel(const CObjectID&) override { return QString(); }
    QString GetHeight(const CObjectID&) override { return QString(); }
    CObjectID GetFamily(const CObjectID&) override { return CObjectID(); }

protected:
    CTheDocumentImpl& m_store;
};

// Subjects are the one kind with a height and a family, so this class overrides every default of
// its base.
class ItemDetailsExportCB : public StoreDetailsExportCB {
public:
    using StoreDetailsExportCB::StoreDetailsExportCB;
    QString GetName(const CObjectID& id) override
    {
        // The blank belongs to the first name: "Ann" and "Lee" give "Ann Lee", while an empty
        // first name gives "Lee" without a leading blank.
        const QString first = AsQString(m_store.GetItemFirstName(id));
        return first + (first.isEmpty() ? QString() : QStringLiteral(" ")) + AsQString(m_store.GetItemLastName(id));
    }
    QString GetSortName(const CObjectID& id) override { return AsQString(m_store.GetItemSortName(id)); }
    QString GetLabel(const CObjectID& id) override { return AsQString(m_store.GetItemLabel(id)); }
    CreatedStamp GetCreated(const CObjectID& id) override { return m_store.GetItemRecord(id).Created; }
    QString GetHeight(const CObjectID& id) override { return AsQString(m_store.GetItemHeight(id)); }
    CObjectID GetFamily(const CObjectID& id) override { return m_store.GetItemFamily(id); }
};

// Height and family keep the empty defaults, so those columns are blank in a family export even
// when the setup has them.
class FamilyDetailsExportCB : public StoreDetailsExportCB {
public:
    using StoreDetailsExportCB::StoreDetailsExportCB;
    QString GetName(const CObjectID& id) override { return AsQString(m_store.GetFamilyName(id)); }
    QString GetSortName(const CObjectID& id) override { return AsQString(m_store.GetFamilyName(id)); }
    QString GetLabel(const CObjectID& id) override { return AsQString(m_store.GetFamilyLabel(id)); }
    CreatedStamp GetCreated(const CObjectID& id) override { return m_store.GetFamilyRecord(id).Created; }
};

// A folder has no label either, so label, height and family are all blank in its lines.
class FolderDetailsExportCB : public StoreDetailsExportCB {
public:
    using StoreDetailsExportCB::StoreDetailsExportCB;
    QString GetName(const CObjectID& id) override { return AsQString(m_store.GetFolderName(id)); }
    QString GetSortName(const CObjectID& id) override { return AsQString(m_store.GetFolderName(id)); }
    CreatedStamp GetCreated(const CObjectID& id) override { return m_store.GetFolderRecord(id).Created; }
};

} // namespace

bool ExportItemDetails(CTheDocumentImpl& store, const QString& path, const QList<CObjectID>& ids,
                       DetailsExportOutcome* outcome)
{
    ItemDetailsExportCB callback(store);
    // The object kind, the setup kind, the field list and the callback must all speak of the same
    // kind, since the ids are passed to each without a check. The same goes for the two functions
    // below.
    return GetObjectValues(store, COrderObject::Subject, ids, GetDetailsExportSetup(DetailsKindSubjects), path,
                           store.GetDetailFieldSets().ItemFields, callback, outcome);
}

bool ExportFamilyDetails(CTheDocumentImpl& store, const QString& path, const QList<CObjectID>& ids,
                         DetailsExportOutcome* outcome)
{
    FamilyDetailsExportCB callback(store);
    return GetObjectValues(store, COrderObject::Family, ids, GetDetailsExportSetup(DetailsKindFamilies), path,
                           store.GetDetailFieldSets().FamilyFields, callback, outcome);
}

bool ExportFolderDetails(CTheDocumentImpl& store, const QString& path, const QList<CObjectID>& ids,
                         DetailsExportOutcome* outcome)
{
    FolderDetailsExportCB callback(store);
    return GetObjectValues(store, COrderObject::Folder, ids, GetDetailsExportSetup(DetailsKindFolders), path,
                           store.GetDetailFieldSets().FolderFields, callback, outcome);
}
