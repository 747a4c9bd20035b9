#include "app.h"

#include "core/common/change_notifier.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/trips/presentation/screens/trips_screen.h"

#include <QApplication>
#include <QEvent>
#include <QStackedLayout>
#include <QVariantAnimation>

namespace kovalta {

KovaltaApp::KovaltaApp(QWidget* parent)
    : QWidget(parent), _theme(systemPrefersDark() ? AppTheme::darkTheme() : AppTheme::lightTheme()) {
    setObjectName(QStringLiteral("app_root"));
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_StyledBackground);
    _stack = new QStackedLayout(this);
    _stack->setContentsMargins(0, 0, 0, 0);
    _themeAnimation = new QVariantAnimation(this);
    _themeAnimation->setDuration(AppTheme::kThemeChangeMs);
    _applyTheme(_theme.isDark(), false);
    _rebuild();
}

KovaltaApp::~KovaltaApp() = default;

void KovaltaApp::listenTo(ChangeNotifier* session, std::function<bool()> isSignedIn) {
    if (_session) disconnect(_session, nullptr, this, nullptr);
    _session = session;
    _isSignedIn = std::move(isSignedIn);
    connect(session, &ChangeNotifier::changed, this, &KovaltaApp::_rebuild);
    _rebuild();
}

void KovaltaApp::_rebuild() {
    const bool signedIn = _isSignedIn && _isSignedIn();
    QWidget* next = signedIn ? static_cast<QWidget*>(new TripsScreen(this)) : new LoginScreen(this);
    _stack->addWidget(next);
    _stack->setCurrentWidget(next);
    if (_screen) {
        _stack->removeWidget(_screen);
        _screen->deleteLater();
    }
    _screen = next;
}

bool KovaltaApp::event(QEvent* e) {
    // The desktop switched between light and dark while we run.
    if (e->type() == QEvent::ThemeChange || e->type() == QEvent::ApplicationPaletteChange) {
        const bool dark = systemPrefersDark();
        if (dark != _theme.isDark()) _applyTheme(dark, true);
    }
    return QWidget::event(e);
}

void KovaltaApp::_applyTheme(bool dark, bool animate) {
    const QColor from = _theme.windowBackground();
    _theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
    auto apply = [this] {
        qApp->setPalette(_theme.palette());
        qApp->setStyleSheet(_theme.styleSheet());
    };
    if (!animate) {
        apply();
        return;
    }
    // Fade the background across, then settle every colour.
    _themeAnimation->stop();
    _themeAnimation->disconnect(this);
    _themeAnimation->setStartValue(from);
    _themeAnimation->setEndValue(_theme.windowBackground());
    connect(_themeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        setStyleSheet(QStringLiteral("QWidget#app_root { background: %1; }").arg(v.value<QColor>().name()));
    });
    connect(_themeAnimation, &QVariantAnimation::finished, this, [this, apply] {
        setStyleSheet({});
        apply();
    });
    _themeAnimation->start();
}

}  // namespace kovalta
