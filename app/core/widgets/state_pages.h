#pragma once

class QStackedWidget;
class QWidget;

namespace kovalta {

// Adds the page a screen shows while it loads: a progress ring in its middle.
void addLoadingPage(QStackedWidget* pages);

// The pages of a screen that shows one state at a time, filling screen edge to
// edge; the first one is the loading page.
QStackedWidget* newStatePages(QWidget* screen);

}  // namespace kovalta
