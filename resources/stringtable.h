#pragma once

// The program's string table: texts kept under numbers, exactly as the program shows them.
// A command's string holds its status-bar prompt, then a line break and its tool tip.

#include <QString>
#include <QStringList>

// The text under the number; empty when the table has none.
QString LoadResString(int id);

// The text under the number with its inserts filled as Windows message texts write them:
// "%1" or "%1!s!" takes the first argument, "%%" is a percent sign.
QString FormatResString(int id, const QStringList& args);

// The status-bar prompt of a command: its string up to the line break; empty when the
// command has no string.
QString CommandPrompt(int id);
