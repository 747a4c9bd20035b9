#pragma once

class QWidget;

namespace kovalta::host {

// Dark title bar when the user's "AppsUseLightTheme" is 0; left alone when it cannot be read.
void applyWindowsTitleBarTheme(QWidget* window);

}  // namespace kovalta::host
