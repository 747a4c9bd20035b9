#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace kovalta {

// One default account as column/value pairs, in the table's column order.
using AccountRecord = QList<QPair<QString, QVariant>>;

// The environment setting that holds an account's initial PIN
// (KOVALTA_PIN_ADMINISTRADOR, KOVALTA_PIN_CONTADOR, KOVALTA_PIN_COLABORADOR).
QString pinSettingFor(const QString& role);

// The three default accounts (administrator, accountant, collaborator), each
// stamped with `timestamp` and holding a salted Argon2id hash of the PIN set
// for it, or no PIN when the setting is absent or empty.
QList<AccountRecord> defaultAccountRecords(const QString& timestamp);

// A salted Argon2id hash of the PIN, in libsodium's self-describing text form.
QString hashPin(const QString& pin);
bool pinMatches(const QString& storedHash, const QString& pin);

}  // namespace kovalta
