#pragma once

// Pictures for designs from files: the graphic file dialog, and loading a file as a vector
// picture (Windows metafile or enhanced metafile) or as a bitmap through the "Set Bitmap
// Mask" dialog. A file that is neither is reported to the user, never dropped silently.

#include "imaging/objects/kinds.h"

class QWidget;

// Asks for a graphic file (starting in the folder last chosen in this run) and loads it;
// null when the user cancelled or the file could not be read (which was reported).
ovuImage::ImageObjectPtr ChooseGraphicFile(QWidget* parent);

// The file as a vector frame; null when it is no vector picture. Other failures (a missing
// file) raise `_com_error`.
ovuImage::ImageObjectPtr LoadVectorGraphic(const QString& path);
// The file as a bitmap frame, after the mask dialog ended with OK; null when it is no
// bitmap or the dialog was cancelled. Other failures raise `_com_error`.
ovuImage::ImageObjectPtr LoadBitmapGraphic(const QString& path, QWidget* parent);
// Vector picture first, else bitmap; a file that is neither is reported and gives null.
ovuImage::ImageObjectPtr LoadGraphicFile(const QString& path, QWidget* parent);

// Makes the transparency the mask dialog chose part of the picture's pixels (alpha), so
// that it is kept wherever the picture is saved.
void ApplyBitmapMask(const ovuImage::ImagePtr& image);

// The folder the graphic file dialog starts in (the path settings' "Design Graphics").
QString GraphicFolder();
void SetGraphicFolder(const QString& folder);
