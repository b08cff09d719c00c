#pragma once
// Every dialog of the console is filled with the dialog background colour
// (the style sheet's "QDialog" rule) from its very first paint, so that it
// never flashes the platform's default colour before the style sheet has
// been applied to it. Not done with "-clean".

class QWidget;

// Main thread, before the dialog is shown.
void PrepareDialog(QWidget* dialog);
