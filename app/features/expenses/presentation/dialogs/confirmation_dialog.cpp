#include "features/expenses/presentation/dialogs/confirmation_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovalta {

ConfirmationDialog::ConfirmationDialog(const Options& o, QWidget* parent) : QDialog(parent) {
    const auto& theme = AppTheme::current();
    setWindowTitle(o.title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(MaterialIcons::label(o.iconName, o.iconColor, 28, this));
    auto* title = new QLabel(o.title, this);
    setTextStyle(title, 1.3, QFont::DemiBold);
    title->setWordWrap(true);
    heading->addWidget(title, 1);
    column->addLayout(heading);

    auto* text = new QLabel(o.text, this);
    text->setObjectName(QStringLiteral("confirmation_text"));
    text->setWordWrap(true);
    text->setMaximumWidth(o.maxWidth);
    column->addWidget(text);

    if (!o.noteText.isEmpty()) {
        auto* note = new QFrame(this);
        note->setObjectName(QStringLiteral("confirmation_note"));
        note->setAutoFillBackground(true);
        QPalette p = note->palette();
        p.setColor(QPalette::Window, StatusColors::tint(o.noteColor, theme, 0.12));
        note->setPalette(p);
        auto* row = new QHBoxLayout(note);
        row->setContentsMargins(12, 10, 12, 10);
        if (!o.noteIcon.isEmpty()) row->addWidget(MaterialIcons::label(o.noteIcon, o.noteColor, 20, note), 0, Qt::AlignTop);
        auto* noteText = new QLabel(o.noteText, note);
        noteText->setWordWrap(true);
        noteText->setMaximumWidth(o.maxWidth - 40);
        setTextStyle(noteText, 0.92);
        row->addWidget(noteText, 1);
        column->addWidget(note);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("confirmation_cancel_button"));
    cancel->setProperty("variant", QStringLiteral("text"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* confirm = new QPushButton(o.confirmLabel, this);
    confirm->setObjectName(o.confirmObjectName);
    confirm->setProperty("variant", QStringLiteral("filled"));
    if (!o.confirmIcon.isEmpty()) confirm->setIcon(MaterialIcons::icon(o.confirmIcon, Qt::white, 18));
    if (!o.confirmTone.isEmpty()) confirm->setProperty("tone", o.confirmTone);
    confirm->setDefault(true);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    confirm->setFocus();
}

QCoro::Task<bool> ConfirmationDialog::ask(QWidget* context, Options options) {
    auto* dialog = new ConfirmationDialog(options, context);
    co_return co_await openAndWait(dialog) == QDialog::Accepted;
}

}  // namespace kovalta
