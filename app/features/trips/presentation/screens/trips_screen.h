#pragma once

#include <QWidget>

namespace kovalta {

// The main screen shown once a user is signed in.
class TripsScreen : public QWidget {
    Q_OBJECT
public:
    explicit TripsScreen(QWidget* parent = nullptr);
};

}  // namespace kovalta
