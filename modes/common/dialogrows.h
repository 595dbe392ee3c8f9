#pragma once

// The parts the modes' small dialogs are laid out from.

class QDialog;
class QFormLayout;
class QLabel;
class QLayout;
class QPushButton;
class QString;
class QVBoxLayout;
class QWidget;

// A row of the form: the field under its label, whose mnemonic moves the focus to it.
QLabel* AddBuddyRow(QFormLayout& form, const QString& text, QWidget* field);

// The dialog's body above its OK and Cancel buttons; *ok, when asked for, the OK button.
QVBoxLayout* LayOutWithOkCancel(QDialog& dialog, QLayout* body, QPushButton** ok = nullptr);
