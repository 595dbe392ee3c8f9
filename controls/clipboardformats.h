#pragma once

// Clipboard formats of the program's own.

// Text images as the text image control copies and pastes them. Qt takes the name as the MIME
// type itself (QMimeData::setData), and the X11 and Wayland clipboards offer it by that name.
inline constexpr char kTextImageClipboardFormat[] = "ov_wrb_TextImage";
