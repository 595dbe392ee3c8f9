#pragma once

// The images of the program's Qt parts, compiled in (quillmar.qrc) and stored uncompressed.
// Paths, each image a PNG file named without an extension:
//   ":/icons/16/<name>" and ":/icons/24/<name>": icons at 16 and 24 pixels square; a name may
//       be at one size or at both (":/icons/16/folder" and ":/icons/24/folder");
//   ":/symbol/<name>": small symbols, 16 pixels square;
//   ":/designer/<name>": the template designer's tool bar buttons, 16 pixels square;
//   ":/buttons/<name>": button faces, 24 pixels square; a button with two states has a raised
//       "<name>_up" and a pressed "<name>_down".

// Registers the images with Qt; the program calls it once at start, before any window exists.
// A static library's resources are not registered by themselves. Calling it again does nothing.
void InitQtResources();
