#pragma once

// The command "Notes &..." (32832): the job's notes in the notes dialog. One of the
// document's own commands, so it is defined with them (document.cpp).

class CTheDocument;
class QWidget;

// Shows the notes of the open job for editing over the parent; OK stores the dialog's text
// as the notes whether or not it changed (which marks a job file modified), Cancel changes
// nothing. True when the notes were stored.
bool EditJobNotes(CTheDocument& document, QWidget* parent);
