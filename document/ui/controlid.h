#pragma once

// Dialogs that keep each control's id as its "controlId" property find their controls by it.

class QWidget;

// The dialog's own control (a direct child) that carries the id; null when none does.
QWidget* ControlById(const QWidget& dialog, int id);
