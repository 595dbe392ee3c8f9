#pragma once

// Where output devices' colour profiles are found on a Linux desktop: the profile a colour
// server puts on an X11 screen (the _ICC_PROFILE atoms of the ICC Profiles in X
// convention), and colord's profile of a display or of a CUPS printer.

#include <QByteArray>
#include <QString>

// The profile on the root window of the display (e.g. ":0"; empty for $DISPLAY): the atom
// _ICC_PROFILE for screen 0, _ICC_PROFILE_<n> for screen n. Empty without an X server, the
// atom or its value.
QByteArray ReadX11DisplayProfile(const QByteArray& displayName, int screen);

// colord's default profile file of the display output (its XRANDR name; the first display
// colord knows when no device has that name), or of the CUPS queue. Empty when colord is
// not running or has none.
QString ColordDisplayProfile(const QString& outputName);
QString ColordPrinterProfile(const QString& printerName);
