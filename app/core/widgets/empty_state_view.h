#pragma once

#include <QWidget>

#include <functional>

namespace kovalta {

// What a section shows when it has nothing yet: a large icon in a tinted
// circle, a title, a short message and, when given, one action.
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(const QString& title, const QString& message, const QString& iconName,
                   const QString& actionLabel = {}, std::function<void()> action = {}, QWidget* parent = nullptr);

    static constexpr int kMessageMaxWidth = 420;
};

}  // namespace kovalta
