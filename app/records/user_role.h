#pragma once

#include <QString>

#include <optional>

namespace kovalta {

// What a user may do. The value's name is its wire text.
class UserRole {
public:
    enum Value { colaborador, contador, administrador, superadmin };

    constexpr UserRole(Value value = colaborador) : _value(value) {}
    constexpr operator Value() const { return _value; }

    // Every role, in order.
    static constexpr Value values[] = {colaborador, contador, administrador, superadmin};

    // Lenient: none and unknown words read as colaborador.
    static UserRole fromString(const std::optional<QString>& text);

    QString name() const;
    // How screens show the role ("Super Administrador").
    QString displayName() const;

    bool canManageUsers() const { return _value == administrador || _value == superadmin; }
    bool canAudit() const { return _value != colaborador; }

private:
    Value _value;
};

}  // namespace kovalta
