#pragma once

// The whole content of a delimited text file as a table: the header row of column names
// (the file's first row, or "Field 1", "Field 2" ... when it has none) and the data rows
// below it. It sniffs the dialect and the header itself. GUI thread only.

#include "import/csvdialect.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <memory>

class QTextStream;

class CsvModel : public QAbstractTableModel {
    Q_OBJECT
    Q_PROPERTY(QChar delimiter READ delimiter WRITE setDelimiter)
    Q_PROPERTY(QChar quotechar READ quotechar WRITE setQuotechar)

public:
    CsvModel();
    ~CsvModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QChar delimiter() const;
    QChar quotechar() const;
    CsvDialect dialect() const;
    // What the sniffer answered, or the user's choice since.
    bool hasHeader() const;

    // A cell whose opening quote does not close: it was read up to the next delimiter or
    // line end, without that quote.
    struct UnclosedQuote {
        int row = 0; // a data row, from 0; -1 for the header row
        int column = 0;
    };
    QList<UnclosedQuote> unclosedQuotes() const;

public slots:
    // Loads the text from the stream's position on (sniffing once for the dialect and the
    // header) and leaves the stream where it was. Always true.
    bool setStream(QTextStream* data);
    // Stored in the dialect only: the rows stay as read until the next setStream.
    bool setDelimiter(QChar c);
    bool setQuotechar(QChar c);
    // Whether the first row of the file holds the column names or is the first data row;
    // the rows are rearranged without reading the file again.
    void setHasHeader(bool header);

private:
    struct Private;
    static QStringList NumberedColumns(const QList<QStringList>& rows);
    std::unique_ptr<Private> d;
};
