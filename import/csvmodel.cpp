/*
 * Holds a parsed delimited text and serves it to Qt views as a flat table. setStream sniffs and
 * reads everything into a local Private first, then fills the shared one, changing header and rows
 * between the begin and end calls that views rely on. setHasHeader later moves the first row
 * between the header and the rows without the stream. The lists of unclosed quotes follow the same
 * moves, so their indexes keep matching.
 */
#include "import/csvmodel.h"

#include "import/csvreader.h"
#include "import/csvsniffer.h"

#include <QTextStream>

#include <utility>

struct CsvModel::Private {
    CsvDialect dialect;
    bool hasHeader = false;
    QStringList header;
    QList<QStringList> rows;
    // The columns whose quote does not close, beside the header and each row.
    QList<int> headerUnclosed;
    // One entry for each row in rows, at the same index; whatever adds or takes a row must do the
    // same here.
    QList<QList<int>> rowsUnclosed;
};

CsvModel::CsvModel() : d(std::make_unique<Private>())
{
}

CsvModel::~CsvModel() = default;

int CsvModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : d->rows.size();
}

int CsvModel::columnCount(const QModelIndex&) const
{
    // The header alone sets the width: under a header of two names, a third cell in a row is
    // stored but not counted.
    return d->header.size();
}

QVariant CsvModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    if (index.row() >= d->rows.size())
        return QVariant();
    const QStringList& row = d->rows[index.row()];
    if (index.column() >= row.size())
        return QVariant();
    return row[index.column()];
}

QVariant CsvModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole) {
        if (orientation == Qt::Horizontal)
            return section >= 0 && section < d->header.size() ? QVariant(d->header[section]) : QVariant();
        return QStringLiteral("%1").arg(section + 1);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

QChar CsvModel::delimiter() const
{
    return d->dialect.delimiter;
}

QChar CsvModel::quotechar() const
{
    return d->dialect.quotechar;
}

CsvDialect CsvModel::dialect() const
{
    return d->dialect;
}

bool CsvModel::hasHeader() const
{
    return d->hasHeader;
}

QList<CsvModel::UnclosedQuote> CsvModel::unclosedQuotes() const
{
    QList<UnclosedQuote> cells;
    if (d->hasHeader) {
        for (int column : d->headerUnclosed)
            cells.append({-1, column});
    }
    for (int row = 0; row < d->rowsUnclosed.size(); ++row) {
        // The const view keeps operator[] from detaching the list, as d gives non-const access
        // even in a const method.
        for (int column : std::as_const(d->rowsUnclosed)[row])
            cells.append({row, column});
    }
    return cells;
}

bool CsvModel::setDelimiter(QChar c)
{
    d->dialect.delimiter = c;
    return true;
}

bool CsvModel::setQuotechar(QChar c)
{
    d->dialect.quotechar = c;
    return true;
}

// Rows of 2, 4 and 3 cells give Field 1 to Field 4; no rows give an empty header.
QStringList CsvModel::NumberedColumns(const QList<QStringList>& rows)
{
    int widest = 0;
    for (const QStringList& row : rows)
        widest = qMax(widest, row.size());
    QStringList header;
    for (int i = 1; i <= widest; ++i)
        header << QObject::tr("Field %1", "CSV field").arg(i);
    return header;
}

bool CsvModel::setStream(QTextStream* data)
{
    if (!d->rows.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, d->rows.size() - 1);
        d->rows.clear();
        endRemoveRows();
    }
    if (!d->header.isEmpty()) {
        beginRemoveColumns(QModelIndex(), 0, d->header.size() - 1);
        d->header.clear();
        endRemoveColumns();
    }
    Private loaded;
    const qint64 position = data->pos();
    // One sniff serves the header question and the reader: each would sniff the same text
    // to the same dialect again.
    loaded.dialect = CsvSniffer().sniff(*data, {});
    // Sniffing moves the stream, so the next pass over the text has to start from the saved
    // position again.
    data->seek(position);
    loaded.hasHeader = CsvSniffer().hasHeader(*data, loaded.dialect);
    data->seek(position);
    {
        // A null delimiter makes the reader sniff again and then settle for a comma; dialect()
        // still reports the null one.
        CsvReader reader(*data, loaded.dialect);
        if (loaded.hasHeader && reader.readNext()) {
            loaded.header = reader.row();
            loaded.headerUnclosed = reader.unclosedColumns();
        }
        while (reader.readNext()) {
            loaded.rows << reader.row();
            loaded.rowsUnclosed << reader.unclosedColumns();
        }
    }
    data->seek(position);
    if (!loaded.hasHeader)
        loaded.header = NumberedColumns(loaded.rows);
    // Set before the inserts, so a slot that runs on their signals already sees the new dialect
    // and header state.
    d->dialect = loaded.dialect;
    d->hasHeader = loaded.hasHeader;
    d->headerUnclosed = loaded.headerUnclosed;
    d->rowsUnclosed = loaded.rowsUnclosed;
    if (!loaded.header.isEmpty()) {
        beginInsertColumns(QModelIndex(), 0, loaded.header.size() - 1);
        d->header = loaded.header;
        endInsertColumns();
    }
    if (!loaded.rows.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, loaded.rows.size() - 1);
        d->rows = loaded.rows;
        endInsertRows();
    }
    return true;
}

void CsvModel::setHasHeader(bool header)
{
    if (header == d->hasHeader)
        return;
    beginResetModel();
    if (header) {
        // The numbered names are overwritten, not turned into a row. Without rows the header
        // becomes empty and the table has no columns.
        d->header = d->rows.isEmpty() ? QStringList() : d->rows.takeFirst();
        d->headerUnclosed = d->rowsUnclosed.isEmpty() ? QList<int>() : d->rowsUnclosed.takeFirst();
        d->hasHeader = true;
    } else {
        // An empty header has no cells to give back, so no blank row is made of it.
        if (!d->header.isEmpty()) {
            d->rows.prepend(d->header);
            d->rowsUnclosed.prepend(d->headerUnclosed);
        }
        d->headerUnclosed.clear();
        d->hasHeader = false;
        // Counted after the old header is back among the rows, so its width matters too: a header
        // of 3 names over rows of 2 cells gives Field 1 to Field 3.
        d->header = NumberedColumns(d->rows);
    }
    endResetModel();
}
