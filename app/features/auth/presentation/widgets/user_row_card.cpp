/*
 * Renders one row of the user administration list. It paints the avatar, texts and badges itself
 * and places three tool buttons along the right edge. setUser rebinds the row to another user and
 * updates object names, accessibility text and the toggle button's look. resizeEvent and setUser
 * both call _placeButtons, and paintEvent measures the text column from the edit button's
 * position, so placement must come before painting. Each button, and a click on the row itself,
 * passes the bound user to the shared UserRowActions callbacks, which must outlive the row.
 */
#include "features/auth/presentation/widgets/user_row_card.h"

#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/text_style.h"
#include "features/auth/presentation/widgets/role_colors.h"

#include <QPainter>
#include <QToolButton>

namespace kovalta {

namespace {
constexpr int kPadding = 16;
constexpr int kAvatar = 44;
constexpr int kButton = 36;
const QString kDefaultAdminId = QStringLiteral("admin-default");

// Rows are bound again as the list scrolls; the glyphs are drawn once per theme.
const QIcon& toggleIcon(bool active) {
    // Indexed by [dark theme][active], so at most four icons are ever built. An active user gets
    // the block glyph, which deactivates, and an inactive one gets the check glyph, which
    // activates.
    static QIcon icons[2][2];
    const auto& theme = AppTheme::current();
    QIcon& icon = icons[theme.isDark()][active];
    if (icon.isNull())
        icon = active ? MaterialIcons::icon(QStringLiteral("block"), theme.scheme().error)
                      : MaterialIcons::icon(QStringLiteral("check_circle_outline"), StatusColors::of(theme).success);
    return icon;
}

const QPixmap& lockPixmap(const QColor& color, qreal ratio) {
    static QPixmap pixmap;
    static QColor drawnIn;
    // Keeps a single pixmap and redraws it only when the colour or device pixel ratio differs from
    // the last call, for example after the window moves to a screen with another scale.
    if (pixmap.isNull() || drawnIn != color || pixmap.devicePixelRatio() != ratio) {
        pixmap = MaterialIcons::pixmap(QStringLiteral("lock"), color, 14, ratio);
        drawnIn = color;
    }
    return pixmap;
}
}  // namespace

UserRowCard::UserRowCard(const UserRowActions* actions, QWidget* parent) : QAbstractButton(parent), _actions(actions) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    _edit = _button(QStringLiteral("Editar usuario"));
    _toggle = _button(QString());
    _delete = _button(QStringLiteral("Eliminar usuario"));
    _delete->setIcon(MaterialIcons::icon(QStringLiteral("delete_outline"), AppTheme::current().scheme().error));
    _edit->setIcon(MaterialIcons::icon(QStringLiteral("edit"), AppTheme::current().scheme().primary));
    // These lambdas dereference _user, so setUser must run before the row can be clicked.
    connect(_edit, &QToolButton::clicked, this, [this] { _actions->edit(*_user); });
    connect(_toggle, &QToolButton::clicked, this, [this] { _actions->toggleActive(*_user); });
    connect(_delete, &QToolButton::clicked, this, [this] { _actions->remove(*_user); });
    // A click anywhere on the row outside the buttons does the same as the edit button.
    connect(this, &QAbstractButton::clicked, this, [this] { _actions->edit(*_user); });
}

QToolButton* UserRowCard::_button(const QString& tooltip) {
    auto* button = new QToolButton(this);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(kButton, kButton);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void UserRowCard::setUser(const User& user, bool isSelf) {
    // True only when rebinding to the same id with the same active and self flags; then the
    // toggle's tooltip and icon are left as they are. The first call always finds _user empty, so
    // it sets them.
    const bool sameLook = _user && _user->id() == user.id() && _user->activo() == user.activo() && _isSelf == isSelf;
    _user = user;
    _isSelf = isSelf;
    const QString& id = user.id();
    // Object names carry the user id, so each row and each of its buttons can be found by name.
    setObjectName(QStringLiteral("user_row_") + id);
    setAccessibleName(user.nombre());
    setAccessibleDescription(QStringLiteral("%1 · %2 · %3")
                                 .arg(user.email(), user.rol().displayName(),
                                      user.activo() ? QStringLiteral("Activo") : QStringLiteral("Inactivo")));
    _edit->setObjectName(QStringLiteral("edit_user_button_") + id);
    _toggle->setObjectName(QStringLiteral("toggle_active_user_button_") + id);
    _delete->setObjectName(QStringLiteral("delete_user_button_") + id);
    if (!sameLook) {
        const QString tip = user.activo() ? QStringLiteral("Desactivar usuario") : QStringLiteral("Activar usuario");
        _toggle->setToolTip(tip);
        _toggle->setAccessibleName(tip);
        _toggle->setIcon(toggleIcon(user.activo()));
    }
    // The delete button is hidden on the signed-in user's own row and on the row whose id is
    // "admin-default".
    _delete->setVisible(!isSelf && id != kDefaultAdminId);
    _placeButtons();
    update();
}

void UserRowCard::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    _placeButtons();
}

void UserRowCard::_placeButtons() {
    // Buttons go right to left from the right padding, 40 px apart. At width 480 and height 84,
    // delete sits at x 428, toggle at 388 and edit at 348, all at y 24.
    int x = width() - kPadding - kButton;
    const int y = (height() - kButton) / 2;
    // A row without the delete button keeps its place empty, so every row's icons line up.
    for (QToolButton* b : {_delete, _toggle, _edit}) {
        b->move(x, y);
        x -= kButton + 4;
    }
}

void UserRowCard::paintEvent(QPaintEvent*) {
    if (!_user) return;
    const auto& theme = AppTheme::current();
    const ColorScheme& c = theme.scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The card background and focus outline are drawn first, so everything else is drawn over
    // them.
    paintCard(p, rect(), theme, {.focused = hasFocus()});

    const QColor roleColor = roleListColor(_user->rol(), theme);
    const QRect avatar(kPadding, (height() - kAvatar) / 2, kAvatar, kAvatar);
    QColor tint = roleColor;
    tint.setAlphaF(0.16f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(avatar);
    QFont base = font();
    QFont bold = base;
    bold.setBold(true);
    const QFont letterFont = sizedFont(bold, TextSize::title);
    p.setFont(letterFont);
    p.setPen(roleColor);
    // The avatar shows only one letter: the first letter of the name, upper-cased, or "U" for an
    // empty name. Unlike userInitials, it never takes two letters.
    const QString letter = _user->nombre().isEmpty() ? QStringLiteral("U") : _user->nombre().left(1).toUpper();
    p.drawText(avatar, Qt::AlignCenter, letter);

    // The text column runs from 14 px right of the avatar to 8 px left of the edit button. With
    // the numbers above, left is 73 and the column is 267 px wide. qMax keeps a very narrow row
    // from giving a negative width.
    int buttonsLeft = _edit->x() - 8;
    const int left = avatar.right() + 14;
    const int textWidth = qMax(0, buttonsLeft - left);
    const QFontMetrics boldMetrics(bold), baseMetrics(base);
    const int lineHeight = baseMetrics.height() + 2;
    // The three lines are centred vertically as one block.
    int y = (height() - 3 * lineHeight) / 2;

    // Name, then the "Sesión actual" badge on one's own row.
    const QFont small = sizedFont(base, TextSize::caption);
    const QFontMetrics smallMetrics(small);
    const QString badge = QStringLiteral("Sesión actual");
    const int badgeWidth = _isSelf ? smallMetrics.horizontalAdvance(badge) + 14 : 0;
    p.setFont(bold);
    p.setPen(c.onSurface);
    // The name is elided to leave room for the badge plus an 8-px gap when the badge is shown.
    const QString name = boldMetrics.elidedText(_user->nombre(), Qt::ElideRight, qMax(0, textWidth - badgeWidth - 8));
    p.drawText(QRect(left, y, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (_isSelf) {
        const QRect pill(left + boldMetrics.horizontalAdvance(name) + 8,
                         y + (lineHeight - smallMetrics.height() - 4) / 2, badgeWidth, smallMetrics.height() + 4);
        p.setPen(Qt::NoPen);
        p.setBrush(c.primaryContainer);
        p.drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
        p.setFont(small);
        p.setPen(c.onPrimaryContainer);
        p.drawText(pill, Qt::AlignCenter, badge);
    }
    y += lineHeight;
    p.setFont(base);
    p.setPen(c.onSurfaceVariant);
    p.drawText(QRect(left, y, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
               baseMetrics.elidedText(_user->email(), Qt::ElideRight, textWidth));
    y += lineHeight;

    // Role · status · PIN.
    int x = left;
    // Each part is elided to the width left in the column, but x advances by the part's full
    // width. Once the column is used up, later parts get zero width and draw nothing.
    auto drawPart = [&](const QString& text, const QColor& color, const QFont& f) {
        const QFontMetrics m(f);
        p.setFont(f);
        p.setPen(color);
        p.drawText(QRect(x, y, qMax(0, left + textWidth - x), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   m.elidedText(text, Qt::ElideRight, qMax(0, left + textWidth - x)));
        x += m.horizontalAdvance(text);
    };
    QFont roleFont = small;
    roleFont.setBold(true);
    drawPart(_user->rol().displayName(), roleColor, roleFont);
    drawPart(QStringLiteral("  •  "), c.onSurfaceVariant, small);
    drawPart(_user->activo() ? QStringLiteral("Activo") : QStringLiteral("Inactivo"),
             _user->activo() ? StatusColors::of(theme).success : c.error, roleFont);
    // The lock and "PIN configurado" are drawn only when more than 20 px remain after the status.
    // The lock uses a 12-px gap plus 18 px of advance before the text starts.
    if (_user->hasPassword() && x + 20 < left + textWidth) {
        x += 12;
        p.drawPixmap(x, y + (lineHeight - 14) / 2, lockPixmap(c.onSurfaceVariant, devicePixelRatioF()));
        x += 18;
        drawPart(QStringLiteral("PIN configurado"), c.onSurfaceVariant, small);
    }
}

}  // namespace kovalta
