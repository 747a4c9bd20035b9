/*
 * Seals and unseals token strings with libsodium's secretbox. The key is fetched lazily by key()
 * on the first seal or unseal and cached in _key. It comes from the desktop keyring through
 * secret-tool when enabled, otherwise from a key file. A sealed token is "k1:" followed by the
 * base64 of the nonce, then the MAC and ciphertext. Both operations hold _mutex, so key lookup and
 * the cached key are never raced.
 */
#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "core/platform/qt_facilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sodium.h>

namespace kovalta::platform {

namespace {
// Marks the sealed format; unseal rejects any string without it before decoding.
const QString kPrefix = QStringLiteral("k1:");
// Attribute pairs shared by the lookup and the store calls, so a stored key is found again by the
// same query.
const QStringList kKeyringAttributes{QStringLiteral("service"), QStringLiteral("kovalta"), QStringLiteral("purpose"),
                                     QStringLiteral("token-key")};

// The desktop keyring through secret-tool, when it is installed and answers
// quickly; otherwise nothing and the key file is used. A new key is stored
// only when the keyring says it holds none: a keyring that fails (locked, no
// service, slow, an unexpected value) keeps the key it holds, or the tokens
// sealed with it could never be opened again.
QByteArray keyFromKeyring() {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("secret-tool"));
    // Without the tool or a session bus address, the keyring is skipped silently and the key file
    // is used.
    if (tool.isEmpty() || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return {};
    QProcess lookup;
    lookup.start(tool, QStringList{QStringLiteral("lookup")} + kKeyringAttributes);
    // After two seconds a hung lookup is killed, so key() never waits longer than that on it.
    if (!lookup.waitForFinished(2000)) {
        if (lookup.state() != QProcess::NotRunning) lookup.kill();
        debugLog(QStringLiteral("El llavero del sistema no respondió; se usa el archivo de llave."));
        return {};
    }
    const QByteArray answer = lookup.readAllStandardOutput().trimmed();
    const QByteArray complaint = lookup.readAllStandardError().trimmed();
    if (lookup.exitStatus() == QProcess::NormalExit && lookup.exitCode() == 0) {
        const QByteArray key = QByteArray::fromBase64(answer);
        // Only a value decoding to exactly crypto_secretbox_KEYBYTES is accepted; any other value
        // is left in the keyring and the file key is used instead.
        if (key.size() == crypto_secretbox_KEYBYTES) return key;
        debugLog(QStringLiteral("El llavero del sistema guarda una llave que no sirve; se usa el archivo de llave."));
        return {};
    }
    // secret-tool ends with 1 and says nothing when no item matches; anything else is a failure.
    const bool noneStored = lookup.exitStatus() == QProcess::NormalExit && lookup.exitCode() == 1 && answer.isEmpty() &&
                            complaint.isEmpty();
    if (!noneStored) {
        debugLog(QStringLiteral("El llavero del sistema falló (%1); se usa el archivo de llave.")
                     .arg(QString::fromUtf8(complaint.left(200))));
        return {};
    }
    // Reached only when the keyring reported no item, so an existing keyring key is never
    // overwritten.
    QByteArray fresh(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(fresh.data()));
    QProcess store;
    store.start(tool, QStringList{QStringLiteral("store"), QStringLiteral("--label=Kovalta")} + kKeyringAttributes);
    // secret-tool store reads the secret from standard input, so the base64 key is written there
    // and the channel closed to end it.
    store.write(fresh.toBase64());
    store.closeWriteChannel();
    // If storing fails or times out, the fresh key is dropped and key() falls back to the file,
    // keeping seal and unseal on one key.
    if (store.waitForFinished(2000) && store.exitCode() == 0) return fresh;
    if (store.state() != QProcess::NotRunning) store.kill();
    return {};
}

QByteArray keyFromFile(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        // A file of any other size, or one that cannot be read, is treated as having no key and is
        // overwritten below; tokens sealed with the old key then no longer unseal.
        if (key.size() == crypto_secretbox_KEYBYTES) return key;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray fresh(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(fresh.data()));
    QFile out(path);
    // The permissions passed to open apply only when the file is created, hence the explicit
    // setPermissions on the next line for an existing file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnlyFile))
        throw FileSystemError(QStringLiteral("No se pudo crear la llave de protección"), path);
    out.setPermissions(kOwnerOnlyFile);
    // A short write or failed flush throws rather than returning a key that is not on disk.
    if (out.write(fresh) != fresh.size() || !out.flush())
        throw FileSystemError(QStringLiteral("No se pudo escribir la llave de protección"), path);
    return fresh;
}
}  // namespace

SodiumTokenProtector::SodiumTokenProtector(QString keyFilePath, bool useKeyring)
    : _keyFilePath(std::move(keyFilePath)), _useKeyring(useKeyring) {
    // sodium_init returns 1 when libsodium is already initialised, which is accepted; only a
    // negative result throws.
    if (sodium_init() < 0) throw StateError(QStringLiteral("libsodium no pudo inicializarse"));
}

const QByteArray& SodiumTokenProtector::key() {
    // The keyring is asked only while no key is cached. If keyFromFile throws, _key stays empty
    // and the next call tries both sources again.
    if (_key.isEmpty() && _useKeyring) _key = keyFromKeyring();
    if (_key.isEmpty())
        _key = keyFromFile(_keyFilePath.isEmpty() ? userDataFolder() + QStringLiteral("/token.key") : _keyFilePath);
    return _key;
}

QString SodiumTokenProtector::seal(const QString& plain) {
    const std::lock_guard lock(_mutex);
    const QByteArray message = plain.toUtf8();
    // For a 10-byte UTF-8 token: 24 nonce bytes, 16 MAC bytes and 10 ciphertext bytes make 50
    // bytes, 68 base64 characters, and 71 characters with the prefix.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A fresh random nonce per call means the same token seals differently each time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key().constData()));
    // Base64 output is plain ASCII, so Latin-1 conversion keeps it exact.
    return kPrefix + QString::fromLatin1(box.toBase64());
}

std::optional<QString> SodiumTokenProtector::unseal(const QString& sealed) {
    const std::lock_guard lock(_mutex);
    if (!sealed.startsWith(kPrefix)) return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(sealed.mid(kPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const QByteArray& box = *decoded;
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // A box shorter than nonce plus MAC cannot be genuine; one exactly that long opens to an empty
    // string.
    if (box.size() < overhead) return std::nullopt;
    QByteArray message(box.size() - overhead, Qt::Uninitialized);
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    // A wrong key or altered bytes fail authentication and give nullopt, the same answer as
    // malformed input.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char*>(key().constData())) != 0)
        return std::nullopt;
    return QString::fromUtf8(message);
}

}  // namespace kovalta::platform
