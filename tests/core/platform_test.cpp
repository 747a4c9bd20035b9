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
        store->remove("kovalta_gone");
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
    EXPECT_THROW(runTask(provider.obtain()), AppError);

    FakePlatform fake;
    fake.preferences->fail = true;
    EXPECT_EQ(runTask(obtainPreferences()), nullptr);
    fake.preferences->fail = false;
    EXPECT_NE(runTask(obtainPreferences()), nullptr);
    EXPECT_EQ(fake.preferences->obtainCalls, 2);
}

TEST(ObtainPreferences, GivesUpAfterTheLimit) {
    FakePlatform fake;
    fake.preferences->delay = std::chrono::milliseconds(400);
    EXPECT_EQ(runTask(obtainPreferences(std::chrono::milliseconds(150))), nullptr);
    fake.preferences->delay = std::chrono::milliseconds(0);
    EXPECT_NE(runTask(obtainPreferences(std::chrono::milliseconds(150))), nullptr);
}

TEST(TokenProtection, SealsAndRefusesTampering) {
    QTemporaryDir dir;
    SodiumTokenProtector protector(dir.filePath("token.key"), false);
    const QString token = "tok_3f9a1c2b-secret";
    const QString sealed = protector.seal(token);
    EXPECT_FALSE(sealed.contains(token));
    EXPECT_NE(sealed, protector.seal(token)) << "each seal uses a fresh nonce";
    EXPECT_EQ(protector.unseal(sealed), token);

    QString tampered = sealed;
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(protector.unseal(tampered).has_value());
    EXPECT_FALSE(protector.unseal(token).has_value());
    EXPECT_FALSE(protector.unseal("k1:").has_value());
    EXPECT_FALSE(protector.unseal("k1:@@@not base64@@@").has_value());

    // Another user's key cannot open it; the same key file can, after a restart.
    QTemporaryDir other;
    EXPECT_FALSE(SodiumTokenProtector(other.filePath("token.key"), false).unseal(sealed).has_value());
    EXPECT_EQ(SodiumTokenProtector(dir.filePath("token.key"), false).unseal(sealed), token);
    EXPECT_EQ(QFile(dir.filePath("token.key")).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST(PreferencesHandle, KeepsTheStoreOnceObtained) {
    QTemporaryDir dir;
    SqlitePreferencesProvider provider(dir.filePath("p.sqlite"));
    auto first = runTask(provider.obtain());
    EXPECT_EQ(runTask(provider.obtain()), first) << "the provider keeps its one store";

    FakePlatform fake;
    PreferencesHandle handle;
    auto store = runTask(handle.get());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(runTask(handle.get()), store);
    EXPECT_EQ(fake.preferences->obtainCalls, 1);
    EXPECT_EQ(store.get(), fake.preferences->store.get()) << "the fake still holds its store";
}
