#pragma once

// A new job from a RURO yearbook CD: the job's fields and values from "README.TXT", a folder
// per grade, a subject and its picture per line of "INDEX.TXT".

#include <QString>

class CTheDocument;
class QWidget;

// True when a new job was made, also when the user stopped part way; false when nothing was.
bool NewFromRuroCd(CTheDocument& document, const QString& folder);

// The File menu's "RURO CD ..." command: the CD's folder picked, the open job closed, the
// new job made.
void OnFileNewFromRuroCd(CTheDocument& document, QWidget* parent);
