#pragma once

#include "core/theme/app_theme.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;
class QVariantAnimation;

namespace kovalta {

class ChangeNotifier;

// The root of the application: applies the theme and shows the sign-in screen
// while nobody is signed in, a fresh main screen otherwise, rebuilt on every
// notification of the session.
class KovaltaApp : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Kovalta - Gestor de Viáticos y Facturación");

    KovaltaApp(QWidget* parent = nullptr);
    ~KovaltaApp() override;

    // Who the shell listens to and how it asks whether someone is signed in.
    void listenTo(ChangeNotifier* session, std::function<bool()> isSignedIn);
    QWidget* currentScreen() const { return _screen; }
    const AppTheme& theme() const { return _theme; }

protected:
    bool event(QEvent* e) override;

private:
    void _rebuild();
    void _applyTheme(bool dark, bool animate);

    QStackedLayout* _stack;
    QPointer<QWidget> _screen;
    QPointer<ChangeNotifier> _session;
    std::function<bool()> _isSignedIn;
    AppTheme _theme;
    QVariantAnimation* _themeAnimation;
};

}  // namespace kovalta
