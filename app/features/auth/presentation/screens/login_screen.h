#pragma once

#include <QWidget>

namespace kovalta {

// The sign-in screen shown while nobody is signed in.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent = nullptr);
};

}  // namespace kovalta
