#pragma once

#include <QString>

#include <optional>

namespace kovalta {

// Whether a trip stays in Mexico or goes abroad; the tax caps differ. The value's name is its wire text.
class TripAmbito {
public:
    enum Value { nacional, extranjero };

    constexpr TripAmbito(Value value = nacional) : _value(value) {}
    constexpr operator Value() const { return _value; }

    // "extranjero" in any case and spacing is abroad; anything else, and none, is Mexico.
    static TripAmbito fromString(const std::optional<QString>& text);
    // Only the two wire words, for whoever must refuse anything else.
    static std::optional<TripAmbito> parseExact(const QString& text);

    QString name() const { return _value == extranjero ? QStringLiteral("extranjero") : QStringLiteral("nacional"); }
    QString label() const { return _value == extranjero ? QStringLiteral("Extranjero") : QStringLiteral("Nacional"); }

private:
    Value _value;
};

}  // namespace kovalta
