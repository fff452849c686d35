// The password with the real data-protection service (Windows, or Wine).
#include <gtest/gtest.h>

#include <thread>

#include "base/identity.h"
#include "base/password.h"
#include "base/random.h"
#include "sys/hex.h"
#include "sys/json.h"
#include "test_support/log_tail.h"
#include "test_support/test_data_dir.h"

namespace {

// The known password must be forgotten along with the file: get_password answers from memory first
// and would otherwise return the password of the previous test.
void fresh_password() {
  test_data_dir();
  remove_data_files({"identidad.json", "identidad.tmp"});
  forget_known_password();
}

// Gives the hexadecimal text as stored, without unprotecting it; empty when the file is missing or
// does not parse.
std::string stored_blob() {
  const auto doc = parse_json(read_file(identity_path()).value_or(""));
  return doc ? doc->value("clave_cif", "") : "";
}

// What the file holds, read as a fresh start of the program would.
std::string password_after_restart() {
  // With the cache empty, get_password has to go to the file. If the stored password were unusable
  // it would make a new one, so comparing the result with the expected password also catches a
  // failed save.
  forget_known_password();
  return get_password();
}

bool is_generated(const std::string& p) {
  return p.size() == 8 && p.find_first_not_of(PASSWORD_ALPHABET) == std::string::npos;
}

}  // namespace

TEST(Dpapi, RoundTripsAndRefusesChangedBytes) {
  // The literal is split because "a" is a hexadecimal digit and would be read as part of the
  // escape before it.
  const std::string secret = "contrase\xC3\xB1" "a";
  const auto blob = dpapi_transform(secret, Protection::protect);
  ASSERT_TRUE(blob.has_value());
  EXPECT_EQ(blob->find(secret), std::string::npos);
  EXPECT_EQ(dpapi_transform(*blob, Protection::unprotect), secret);
  std::string changed = *blob;
  // XOR with a nonzero value changes the byte whatever it was, so the blob is sure to differ.
  changed.back() ^= 0x55;
  EXPECT_FALSE(dpapi_transform(changed, Protection::unprotect).has_value());
  EXPECT_FALSE(dpapi_transform("not a blob", Protection::unprotect).has_value());
}

TEST(Password, SavedProtectedAndReadBack) {
  fresh_password();
  const Identity identity = load_or_create_identity();
  ASSERT_TRUE(save_password("Zorro-77"));
  const std::string blob = stored_blob();
  EXPECT_FALSE(blob.empty());
  EXPECT_EQ(blob.find_first_not_of("0123456789abcdef"), std::string::npos) << blob;
  // Storing the password merely encoded as hexadecimal would pass the checks above but not this
  // one.
  EXPECT_EQ(blob.find(hex_encode("Zorro-77")), std::string::npos);
  EXPECT_EQ(read_file(identity_path()).value_or("").find("Zorro-77"), std::string::npos);
  EXPECT_EQ(load_or_create_identity().id, identity.id);  // the same ID and key
  EXPECT_EQ(load_or_create_identity().llave, identity.llave);
  EXPECT_EQ(password_after_restart(), "Zorro-77");
  EXPECT_TRUE(check_password(" Zorro-77 "));
  // The small letters and the hyphen keep this password out of the generated form, so case counts.
  // The spaces above are accepted because check_password trims the attempt first.
  EXPECT_FALSE(check_password("zorro-77"));
}

TEST(Password, AnUnusableStoredPasswordIsReplacedAndLogged) {
  // A blob protected on another PC does not unprotect here: its encrypted part and signature
  // (the end of the blob) fail the check, as one changed byte there does. Odd length, a
  // non-hexadecimal character and an empty text count as no password.
  const auto good = dpapi_transform("Otra-PC-1", Protection::protect);
  ASSERT_TRUE(good.has_value());
  std::string foreign = *good;
  foreign[foreign.size() - 24] ^= 0x01;
  const std::string blobs[] = {hex_encode(foreign), hex_encode(*good).substr(1),
                               "zz" + hex_encode(*good).substr(2), ""};
  for (const std::string& blob : blobs) {
    fresh_password();
    const Identity identity = load_or_create_identity();
    // The blob goes straight into the file, behind the cache. Nothing has filled the cache since
    // fresh_password, so get_password must read this blob and find it unusable.
    ASSERT_TRUE(write_identity(identity.id, identity.llave, blob));
    const LogTail log;
    const std::string made = get_password();
    EXPECT_TRUE(is_generated(made)) << made;
    EXPECT_NE(log.text().find(" [ID] la app asignó la contraseña de esta PC (acceso desatendido)\n"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(log.text().find(made), std::string::npos);  // never logged
    EXPECT_EQ(get_password(), made);
    // The call above may answer from memory; this one shows that the replacement also reached the
    // file.
    EXPECT_EQ(password_after_restart(), made);
    EXPECT_EQ(load_or_create_identity().id, identity.id);  // the ID stays
  }
}

TEST(Password, TheFirstPasswordIsMadeLazilyAndOnce) {
  fresh_password();
  const LogTail log;
  // No identity exists yet either: get_password stores through save_password, which calls
  // load_or_create_identity, so this one call creates the ID, the key and the password.
  const std::string made = get_password();
  EXPECT_TRUE(is_generated(made));
  EXPECT_TRUE(check_password(made));
  EXPECT_EQ(password_after_restart(), made);
  const std::string text = log.text();
  const std::string line = "[ID] la app asignó la contraseña";
  EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);
}

TEST(Password, PersonsPasswordStoredOnlyWhenValid) {
  fresh_password();
  ASSERT_TRUE(save_password("Anterior-1"));
  const LogTail log;
  // The length is checked first: "abc" has 3 characters and fails there, while "abcd efgh" has 9,
  // passes, and is refused for its inner space.
  EXPECT_EQ(set_password("abc").error, "La contraseña debe tener de 6 a 32 caracteres.");
  EXPECT_EQ(set_password("abcd efgh").error, "La contraseña no puede llevar espacios.");
  EXPECT_EQ(password_after_restart(), "Anterior-1");  // unchanged after a message
  // An empty log also confirms that the restart found the old password, since making a new one
  // would have been logged.
  EXPECT_EQ(log.text(), "");

  const Result<std::string> set = set_password("  mi-Clave.9  ");
  ASSERT_TRUE(set) << set.error;
  EXPECT_EQ(*set.value, "mi-Clave.9");
  EXPECT_NE(log.text().find(" [ID] la persona cambió la contraseña de esta PC\n"), std::string::npos);
  EXPECT_EQ(log.text().find("mi-Clave.9"), std::string::npos);
  EXPECT_EQ(get_password(), "mi-Clave.9");
  EXPECT_EQ(password_after_restart(), "mi-Clave.9");
  EXPECT_TRUE(check_password("mi-Clave.9"));
  EXPECT_FALSE(check_password("MI-CLAVE.9"));
}

TEST(Password, RegeneratedStoredAndLogged) {
  fresh_password();
  const std::string first = get_password();
  const LogTail log;
  const std::string second = regenerate_password();
  EXPECT_TRUE(is_generated(second));
  // Two generated passwords may be equal by chance, so the old one has to be refused only when
  // they differ.
  EXPECT_FALSE(check_password(first) && first != second);
  EXPECT_TRUE(check_password(second));
  EXPECT_EQ(password_after_restart(), second);
  EXPECT_NE(log.text().find(" [ID] se generó otra contraseña para esta PC\n"), std::string::npos);
  EXPECT_EQ(log.text().find(second), std::string::npos);
}

TEST(Password, NewIdKeepsThePassword) {
  fresh_password();
  ASSERT_TRUE(set_password("Guarda-123"));
  const Identity before = load_or_create_identity();
  const Identity after = new_id();
  EXPECT_NE(after.id + after.llave, before.id + before.llave);
  EXPECT_EQ(load_or_create_identity().id, after.id);
  // The cache still holds the password after new_id, so only a fresh read proves that the
  // rewritten file kept it.
  EXPECT_EQ(password_after_restart(), "Guarda-123");
}

// Each operation reads the file and writes every member back. Unless the file's lock covers both
// steps, a password change could write back an old ID and key, or new_id an old password. Both
// threads end with a known last value, so the file must hold the last identity and "Clave-7".
TEST(Password, PasswordAndIdChangedAtOnceBothStay) {
  fresh_password();
  constexpr int ROUNDS = 8;
  Identity last;
  std::thread passwords([] {
    for (int i = 0; i < ROUNDS; ++i) EXPECT_TRUE(set_password("Clave-" + std::to_string(i)));
  });
  std::thread ids([&last] {
    for (int i = 0; i < ROUNDS; ++i) last = new_id();
  });
  // "last" is written by the second thread without a lock of its own, so it may be read only after
  // the join.
  passwords.join();
  ids.join();
  const Identity on_disk = load_or_create_identity();
  EXPECT_EQ(on_disk.id, last.id);
  EXPECT_EQ(on_disk.llave, last.llave);
  EXPECT_EQ(password_after_restart(), "Clave-" + std::to_string(ROUNDS - 1));
}
