/*
 * A tonal button that starts the SAT check. While a progress count is set, it turns into a running
 * counter with a small bar beside it. The constructor and both setters only store state and then
 * call _show, which rebuilds the text, the enabled state and the bar from _compact, _progress and
 * _hasAction. So the setters can be called in any order and at any time.
 */
#include "features/expenses/presentation/widgets/sat_check_button.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace kovalta {

SatCheckButton::SatCheckButton(std::function<void()> verify, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sat_check"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _button = new QPushButton(this);
    _button->setObjectName(QStringLiteral("verify_sat_button"));
    _button->setProperty("variant", QStringLiteral("tonal"));
    _button->setIcon(
        MaterialIcons::icon(QStringLiteral("fact_check"), AppTheme::current().scheme().onSecondaryContainer, 18));
    _button->setCursor(Qt::PointingHandCursor);
    _button->setToolTip(QStringLiteral("Pide al servidor consultar ante el SAT el estado de cada CFDI del viaje"));
    // Without a verify callback the button stays disabled in every state.
    _hasAction = static_cast<bool>(verify);
    if (verify) connect(_button, &QPushButton::clicked, this, std::move(verify));
    row->addWidget(_button);
    _bar = new QProgressBar(this);
    _bar->setObjectName(QStringLiteral("sat_check_progress"));
    _bar->setAccessibleName(QStringLiteral("Progreso de la verificación ante el SAT"));
    _bar->setTextVisible(false);
    _bar->setFixedWidth(96);
    row->addWidget(_bar);
    _show();
}

void SatCheckButton::setCompact(bool compact) {
    _compact = compact;
    _show();
}

void SatCheckButton::setProgress(std::optional<SatCheckCount> progress) {
    _progress = progress;
    _show();
}

void SatCheckButton::_show() {
    if (_progress) {
        // answered is capped at queued, so the text never reads something like "5 de 3".
        _button->setText(QStringLiteral("Verificando ante el SAT: %1 de %2")
                             .arg(std::min(_progress->answered, _progress->queued))
                             .arg(_progress->queued));
        // The maximum is at least 1, because a range of 0..0 makes QProgressBar show a busy
        // indicator instead of a fill.
        _bar->setRange(0, std::max(_progress->queued, 1));
        _bar->setValue(std::min(_progress->answered, _progress->queued));
    } else {
        _button->setText(_compact ? QStringLiteral("Verificar SAT") : QStringLiteral("Verificar CFDI ante el SAT"));
    }
    // The accessible name follows whichever text is currently shown.
    _button->setAccessibleName(_button->text());
    // Pressed again while running it would queue the same invoices twice.
    _button->setEnabled(_hasAction && !_progress);
    // The bar appears only while a count is set.
    _bar->setVisible(_progress.has_value());
}

}  // namespace kovalta
