#pragma once

// The data files of the lab and yearbook export are written in the program's code page unless
// "Unicode (UTF-8) text files" is ticked. Before a run the user is told which of the run's
// texts the code page cannot hold (they would be written as "?") and offered UTF-8; and the
// folders and files an export names in its data file are named so that the file names them
// by the very bytes they have on disk.

#include <QString>
#include <QStringList>

class CExport;
struct ExportRunPlan;

// The words of the run's rows (the columns of the definition for every planned subject) and
// of the other texts that the code page cannot hold, each once, in the order met.
QStringList NamesOutsideCodePage(CExport& exportObject, const ExportRunPlan& plan, const QString& columns,
                                 const QStringList& otherTexts);

// Tells the user the names and asks whether to write UTF-8 instead: Yes ticks "Unicode
// (UTF-8) text files", No keeps the code page. False when the user cancels the export.
bool OfferUtf8ForNames(const QStringList& names);

// A folder or file name an export makes from the job's texts: in UTF-8 as it is; in the code
// page only ASCII, letters with accents without them ("É" as "E") and other characters as
// "_", since the disk names it in UTF-8 and the code page would name it by other bytes.
QString ExportDiskName(const QString& name, bool utf8);
