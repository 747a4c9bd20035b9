#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace kovalta::testing {

// Saves build/screens/<name>-<light|dark>-<w>x<h>.png for each theme and
// size. build() is called once per theme, after that theme is applied, so the
// widget is made in it; the widget is shown, resized, grabbed and deleted.
// Leaves the light theme applied.
void saveScreenshots(const QString& name, const std::function<QWidget*()>& build,
                     const std::vector<QSize>& sizes = {QSize(1280, 720), QSize(960, 640)});

QString screenshotsFolder();

}  // namespace kovalta::testing
