#pragma once

#include <QString>

#include <optional>

namespace kovalta {

// Whether a trip is open or closed. The value's name is its wire text.
class TripStatus {
public:
    enum Value { activo, cerrado };

    constexpr TripStatus(Value value = activo) : _value(value) {}
    constexpr operator Value() const { return _value; }

    // "cerrado" in any case and spacing is closed; anything else, and none, is open.
    static TripStatus fromString(const std::optional<QString>& text);

    QString name() const { return _value == cerrado ? QStringLiteral("cerrado") : QStringLiteral("activo"); }

private:
    Value _value;
};

}  // namespace kovalta
