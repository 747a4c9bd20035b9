#pragma once

class QDialog;
class QWidget;

namespace kovalta::testing {

// A stand-in window for screenshots of a dialog: the dialog (made without a
// parent) is embedded, centred over a dimmed window background and kept within
// the window as it is resized, as the real dialog is. Owns the dialog.
QWidget* dialogOverWindow(QDialog* dialog);

}  // namespace kovalta::testing
