/*
 * Lays out a section title row: a tinted icon, the title label, a count badge and a trailing
 * stretch. setCount updates the badge text and its accessible name together, and title() reads
 * back from the label.
 */
#include "core/widgets/section_header.h"

#include "core/widgets/material_icons.h"
#include "core/theme/status_colors.h"
#include "core/widgets/badge.h"
#include "core/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace kovalta {

namespace {
// The icon on a light tint of its colour.
class TintedIcon : public QWidget {
public:
    TintedIcon(QString icon, QColor color, QWidget* parent) : QWidget(parent), _icon(std::move(icon)), _color(color) {
        // A 30-pixel square around an 18-pixel glyph.
        setFixedSize(30, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = _color;
        // The background is the icon colour at 14% opacity.
        tint.setAlphaF(0.14f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(rect(), 8, 8);
        p.setPen(_color);
        p.setFont(MaterialIcons::font(18));
        p.drawText(rect(), Qt::AlignCenter, _icon);
    }

private:
    QString _icon;
    QColor _color;
};
}  // namespace

SectionHeader::SectionHeader(const QString& title, const QString& iconName, const QColor& color, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new TintedIcon(iconName, color, this));
    _title = plainLabel(title, this);
    _title->setProperty("role", QStringLiteral("sectionHeader"));
    row->addWidget(_title);
    // The badge reads 0 until setCount is called.
    _countBadge = Badge::tinted(QStringLiteral("0"), {}, color, this);
    row->addWidget(_countBadge);
    // The stretch keeps the icon, title and badge at the left.
    row->addStretch(1);
}

void SectionHeader::setCount(int count) {
    _count = count;
    _countBadge->setText(QString::number(count));
    // The accessible name is kept in step so screen readers announce the current count.
    _countBadge->setAccessibleName(QString::number(count));
}

QString SectionHeader::title() const { return _title->text(); }

}  // namespace kovalta
