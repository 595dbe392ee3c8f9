#pragma once

// Files of several pages (TIFF) are read at their largest page wherever they are read: the
// import, a linked file read again for a draft, a print or an export must all see the same
// picture.

class QImageReader;

// Moves the reader to the page with the largest area and gives its number. The first page
// holds unless a later one is strictly larger, so of pages of equal area the earlier stays.
// A file of one page (or a reader that cannot count pages) is left where it is: 0.
int SeekLargestPage(QImageReader& reader);
