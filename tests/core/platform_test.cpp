/*
 * Tests the platform layer: the SQLite preferences store and its provider, obtainPreferences with
 * its failure handling and time limit, the sodium token protector with a key file or with the
 * desktop keyring, and PreferencesHandle. Coroutine calls run to completion through runTask.
 * FakePlatform replaces the preferences provider so a test can set failures, delays and read call
 * counts. The keyring cases put a shell script named secret-tool first on PATH. It logs each
 * subcommand, saves stored keys to a file and runs each case's own lookup behaviour.
 */
#include "core/common/errors.h"
#include "core/platform/qt_facilities.h"
#include "support/fake_platform.h"
#include "support/widget_driver.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::platform;
using namespace kovalta::testing;

TEST(SqlitePreferences, ValuesSurviveReopen) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs/preferences.sqlite");
    {
        SqlitePreferencesProvider provider(path);
        auto store = runTask(provider.obtain());
        store->setString("kovalta_server_url", "http://srv:8080");
        store->setString("kovalta_gone", "x");
        // A removed key must still be absent after the store is reopened.
        store->remove("kovalta_gone");
        // Quotes of both kinds and non-ASCII letters must survive the round trip.
        store->setString("kovalta_text", "comillas ' y \" y ñ");
    }
    SqlitePreferencesProvider reopened(path);
    auto store = runTask(reopened.obtain());
    EXPECT_EQ(store->getString("kovalta_server_url"), "http://srv:8080");
    EXPECT_EQ(store->getString("kovalta_text"), "comillas ' y \" y ñ");
    EXPECT_FALSE(store->getString("kovalta_gone").has_value());
}

TEST(SqlitePreferences, UnopenableStoreFailsAndNextCallRetries) {
    QTemporaryDir dir;
    const QString blocker = dir.filePath("blocker");
    QFile(blocker).open(QIODevice::WriteOnly);  // a file where a folder is needed
    SqlitePreferencesProvider provider(blocker + "/preferences.sqlite");
    // obtain throws AppError when the database file cannot be created.
    EXPECT_THROW(runTask(provider.obtain()), AppError);

    FakePlatform fake;
    fake.preferences->fail = true;
    // obtainPreferences turns the failure into nullptr instead of throwing, and it does not
    // remember the failure. The next call asks the provider again, so obtainCalls reaches 2.
    EXPECT_EQ(runTask(obtainPreferences()), nullptr);
    fake.preferences->fail = false;
    EXPECT_NE(runTask(obtainPreferences()), nullptr);
    EXPECT_EQ(fake.preferences->obtainCalls, 2);
}

TEST(ObtainPreferences, GivesUpAfterTheLimit) {
    FakePlatform fake;
    fake.preferences->delay = std::chrono::milliseconds(400);
    // A 400 ms delay exceeds the 150 ms limit and yields nullptr. With no delay, the same limit
    // succeeds.
    EXPECT_EQ(runTask(obtainPreferences(std::chrono::milliseconds(150))), nullptr);
    fake.preferences->delay = std::chrono::milliseconds(0);
    EXPECT_NE(runTask(obtainPreferences(std::chrono::milliseconds(150))), nullptr);
}

TEST(TokenProtection, SealsAndRefusesTampering) {
    QTemporaryDir dir;
    // The second argument is false here; the keyring cases below pass true.
    SodiumTokenProtector protector(dir.filePath("token.key"), false);
    const QString token = "tok_3f9a1c2b-secret";
    const QString sealed = protector.seal(token);
    EXPECT_FALSE(sealed.contains(token));
    EXPECT_NE(sealed, protector.seal(token)) << "each seal uses a fresh nonce";
    EXPECT_EQ(protector.unseal(sealed), token);

    QString tampered = sealed;
    // The character is set to 'B' if it was 'A' and to 'A' otherwise, so the sealed text always
    // changes.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(protector.unseal(tampered).has_value());
    // Unsealing plain text, an empty body or a body that is not base64 yields an empty optional
    // rather than throwing.
    EXPECT_FALSE(protector.unseal(token).has_value());
    EXPECT_FALSE(protector.unseal("k1:").has_value());
    EXPECT_FALSE(protector.unseal("k1:@@@not base64@@@").has_value());

    // Another user's key cannot open it; the same key file can, after a restart.
    QTemporaryDir other;
    EXPECT_FALSE(SodiumTokenProtector(other.filePath("token.key"), false).unseal(sealed).has_value());
    EXPECT_EQ(SodiumTokenProtector(dir.filePath("token.key"), false).unseal(sealed), token);
    // The key file must not be readable by the group or by others.
    EXPECT_EQ(QFile(dir.filePath("token.key")).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

// The desktop keyring, played by a secret-tool on PATH that logs its calls.
struct KeyringCase {
    const char* name;
    const char* lookup;  // what `secret-tool lookup` does
    bool storesAKey;     // whether a new key may be stored
};

class KeyringFailures : public ::testing::TestWithParam<KeyringCase> {
protected:
    void SetUp() override {
        const QString tool = dir.filePath("secret-tool");
        QFile script(tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script appends its first argument to `calls`. On "store" it saves its input to the
        // keyring file and exits 0; any other subcommand runs the case's lookup text.
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "d='%1'\n"
                                    "echo \"$1\" >> \"$d/calls\"\n"
                                    "if [ \"$1\" = store ]; then cat > \"$d/keyring\"; exit 0; fi\n"
                                    "%2\n")
                         .arg(dir.path(), QString::fromUtf8(GetParam().lookup))
                         .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        // A key the keyring already holds.
        QByteArray held(32, 'k');
        writeFile("keyring", held.toBase64());
        oldPath = qgetenv("PATH");
        oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // Prepending the temporary folder makes the script win over any real secret-tool. The bus
        // address points nowhere, so no real session service can answer.
        qputenv("PATH", dir.path().toUtf8() + ":" + oldPath);
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    }
    // Restores PATH, and unsets the bus address again if it was empty before the test.
    void TearDown() override {
        qputenv("PATH", oldPath);
        if (oldBus.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
    }
    void writeFile(const QString& name, const QByteArray& content) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray readFile(const QString& name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QByteArray oldPath, oldBus;
};

TEST_P(KeyringFailures, AKeyIsStoredOnlyWhenTheKeyringHoldsNone) {
    const QByteArray before = readFile("keyring");
    SodiumTokenProtector protector(dir.filePath("token.key"), true);
    const QString sealed = protector.seal("tok_keyring");
    EXPECT_EQ(protector.unseal(sealed), "tok_keyring");
    const QList<QByteArray> calls = readFile("calls").split('\n');
    // The log shows a "store" call only when the case allows storing a key.
    EXPECT_EQ(calls.contains("store"), GetParam().storesAKey) << readFile("calls").toStdString();
    if (!GetParam().storesAKey) {
        EXPECT_EQ(readFile("keyring"), before) << "the keyring keeps its key";
    }
}

// Only "holds_none", a lookup that fails silently, may store a new key. A locked keyring, a
// service that cannot be activated, a crash or an answer that is not a key must leave the held key
// in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyringFailures,
    ::testing::Values(KeyringCase{"holds_a_key", "cat \"$d/keyring\"; exit 0", false},
                      KeyringCase{"holds_none", "exit 1", true},
                      KeyringCase{"locked", "echo 'secret-tool: Cannot get secret of a locked object' >&2; exit 1",
                                  false},
                      KeyringCase{"no_service", "echo 'secret-tool: The name is not activatable' >&2; exit 1", false},
                      KeyringCase{"crashes", "kill -SEGV $$", false},
                      KeyringCase{"answers_something_else", "echo no-es-una-llave; exit 0", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreferencesHandle, KeepsTheStoreOnceObtained) {
    QTemporaryDir dir;
    SqlitePreferencesProvider provider(dir.filePath("p.sqlite"));
    auto first = runTask(provider.obtain());
    // The provider hands back the same store pointer on every obtain.
    EXPECT_EQ(runTask(provider.obtain()), first) << "the provider keeps its one store";

    FakePlatform fake;
    PreferencesHandle handle;
    auto store = runTask(handle.get());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(runTask(handle.get()), store);
    // Two get calls reach the provider only once, because the handle keeps the store it first
    // obtained.
    EXPECT_EQ(fake.preferences->obtainCalls, 1);
    EXPECT_EQ(store.get(), fake.preferences->store.get()) << "the fake still holds its store";
}
