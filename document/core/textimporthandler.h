#pragma once

// Command 34925 "Import text file" of the document: the text import sits above the
// document and installs its handler here at start-up; until then the command has no
// handler and stays grey.

#include <functional>

class CTheDocument;
class QWidget;

using TextImportHandler = std::function<void(CTheDocument& document, QWidget* parent)>;

// Returns the previous handler.
TextImportHandler SetTextImportHandler(TextImportHandler handler);
