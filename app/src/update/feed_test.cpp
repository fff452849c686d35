// Reading the feed: the signature, every fault of the document and the manifest with its exact
// text, the release notes, the offer, and which key is trusted.
#include <gtest/gtest.h>

#include "ed25519/test_signer.h"
#include "feed/canonical_json.h"
#include "feed/feed_hex.h"
#include "test_support/temp_folder.h"
#include "update/feed.h"

namespace {

const std::string SIGNATURE_REFUSED = "la firma de la actualización no es válida; no se instalará nada";

// Two Signers hold different random keys, so a test can sign with one and read with the other. A
// feed read with its own signer's context() passes the signature check.
struct Signer {
  TestKeyPair keys = random_test_key_pair();
  // The signature covers the canonical_json text, not the dump_json text that feed() sends, so the
  // reader must rebuild the same canonical bytes from the parsed manifest.
  std::string sig(const Json& manifest) const { return to_hex(test_sign(keys, canonical_json(manifest))); }
  // The values follow the member order of FeedContext. The current version is 0.4.3, one step
  // below the 0.4.4 of manifest(), so that manifest is an update unless a test changes it.
  FeedContext context() const { return {keys.public_key, "0.4.3", "vantrisupport", "https://vantrisupport.com/support/"}; }
  // A feed of this manifest signed with this key, as its text.
  std::string feed(const Json& manifest) const {
    return dump_json(Json{{"manifest", manifest}, {"sig", sig(manifest)}});
  }
};

// The extra members are pasted in just before the closing brace, so they must start with a comma,
// as in ,"page":"x".
Json manifest(const char* extra_members = "") {
  return *parse_json(std::string(R"({"version":"0.4.4","date":"2025-02-01","url":"https://x/p.zip","size":10,)"
                                 R"("sha256":"ab","app":"vantrisupport")") + extra_members + "}");
}

TEST(Feed, FaultsOfTheAnswerAndTheDocument) {
  const Signer s;
  // This signature belongs to the ordinary manifest, not to the "x" and [1] it is paired with
  // below. Those cases still expect the type fault, so the manifest's type must be looked at
  // before the signature.
  const std::string valid_sig = s.sig(manifest());
  struct Case {
    std::uint16_t status;
    std::string body;
    std::string error;
    bool counts;
  };
  // The rows also pin the order of the checks. A 500 fails even with a well signed body, and a
  // missing version is reported before a bad signature. Text that is not hexadecimal ("zz", or
  // "abc" with its odd digit, reported at its end, position 3) does not count as a check, while
  // readable hexadecimal that fails to verify ("00") does.
  const std::vector<Case> cases = {
      {404, "", "HTTP Error 404", false},
      {500, s.feed(manifest()), "HTTP Error 500", false},
      {200, "[]", "'list' object has no attribute 'get'", false},
      {200, "null", "'NoneType' object has no attribute 'get'", false},
      {200, "5", "'int' object has no attribute 'get'", false},
      {200, "\"x\"", "'str' object has no attribute 'get'", false},
      {200, "ab\xff", "'utf-8' codec can't decode bytes: invalid utf-8 sequence of 1 bytes from index 2", false},
      {200, R"({"manifest":{"version":"9.9"}})", SIGNATURE_REFUSED, true},
      {200, R"({"manifest":{},"sig":""})", "respuesta sin versión", true},
      {200, R"({"manifest":{"version":""},"sig":"00"})", "respuesta sin versión", true},
      {200, R"({"manifest":{"version":0},"sig":"00"})", "respuesta sin versión", true},
      {200, R"({"manifest":"x","sig":")" + valid_sig + "\"}", "'str' object has no attribute 'get'", true},
      {200, R"({"manifest":[1],"sig":")" + valid_sig + "\"}", "'list' object has no attribute 'get'", true},
      {200, R"({"manifest":{"version":"9.9"},"sig":5})", "fromhex() argument must be str, not int", false},
      {200, R"({"manifest":{"version":"9.9"},"sig":1.5})", "fromhex() argument must be str, not float", false},
      {200, R"({"manifest":{"version":"9.9"},"sig":[1]})", "fromhex() argument must be str, not list", false},
      {200, R"({"manifest":{"version":"9.9"},"sig":true})", "fromhex() argument must be str, not bool", false},
      {200, R"({"manifest":{"version":"9.9"},"sig":"abc"})", "non-hexadecimal number found in fromhex() arg at position 3", false},
      {200, R"({"manifest":{"version":"9.9"},"sig":"zz"})", "non-hexadecimal number found in fromhex() arg at position 0", false},
      {200, R"({"manifest":{"version":"9.9"},"sig":"00"})", SIGNATURE_REFUSED, true},
  };
  for (const Case& c : cases) {
    const FeedReading r = read_feed_answer(c.status, c.body, s.context());
    EXPECT_EQ(r.error, c.error) << c.body;
    EXPECT_EQ(r.counts_as_check, c.counts) << c.body;
    // A failed reading must leave latest null, so that no offer can be picked up from it.
    EXPECT_TRUE(r.latest.is_null()) << c.body;
  }
  // The text stops after 13 characters, so the fault is one past the end, at column 14. Only the
  // ending is compared because the words before it come from the JSON library.
  const FeedReading syntax = read_feed_answer(200, "{\"manifest\": ", s.context());
  EXPECT_TRUE(syntax.error.ends_with(" at line 1 column 14")) << syntax.error;
  EXPECT_FALSE(syntax.counts_as_check);
}

TEST(Feed, SignatureMustCoverTheManifestWithThisKey) {
  const Signer s, other;
  Json changed = manifest();
  // Signed before the url changes on the next line; the other way round the signature would match
  // the changed manifest and the case would prove nothing.
  const std::string sig = s.sig(changed);
  changed["url"] = "https://elsewhere/evil.zip";
  struct Case {
    const char* name;
    std::string body;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"signed by the key", s.feed(manifest()), true},
      {"signed by another key", other.feed(manifest()), false},
      {"manifest changed after signing", dump_json(Json{{"manifest", changed}, {"sig", sig}}), false},
      {"signature in upper case with spaces", dump_json(Json{{"manifest", manifest()}, {"sig", " " + [&] {
         // A signature is 64 bytes, or 128 digits, so the line break after digit 64 falls between
         // two bytes. The cut-short case keeps 126 digits, which is 63 whole bytes: still readable
         // hexadecimal, so it has to be refused as a signature and not as bad text.
         std::string up = s.sig(manifest());
         // The cast to unsigned char is needed because std::toupper is undefined for negative
         // values other than EOF.
         for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return up.substr(0, 64) + "\n" + up.substr(64);
       }() + "\t"}}), true},
      {"signature cut short", dump_json(Json{{"manifest", manifest()}, {"sig", s.sig(manifest()).substr(0, 126)}}), false},
  };
  for (const Case& c : cases) {
    const FeedReading r = read_feed_answer(200, c.body, s.context());
    EXPECT_EQ(r.error.empty(), c.ok) << c.name << ": " << r.error;
    if (!c.ok) {
      EXPECT_EQ(r.error, SIGNATURE_REFUSED) << c.name;
    }
  }
}

TEST(Feed, AppWordAndNotes) {
  const Signer s;
  const std::string other_app = "el archivo de versión es de otra app de la suite; no se instalará nada";
  struct Case {
    const char* extra;  // members added to the manifest
    std::string error;
    std::size_t notes;
  };
  // A null app is accepted, but an empty one or one in other letter case is refused. Falsy changes
  // (false, 0, "", [], {}) mean no notes, other non-lists are faults, and one bad entry fails the
  // whole reading even after a good one. In the last row only 0.4.4 is kept: 0.4.3 equals the
  // current version, 0.4.2 is older and one entry has no version.
  const std::vector<Case> cases = {
      {R"(,"app":null)", "", 0},
      {R"(,"app":"")", other_app, 0},
      {R"(,"app":"otra")", other_app, 0},
      {R"(,"app":"VantriSupport")", other_app, 0},
      {R"(,"changes":"abc")", "'str' object has no attribute 'get'", 0},
      {R"(,"changes":{"a":1})", "'str' object has no attribute 'get'", 0},
      {R"(,"changes":5)", "'int' object is not iterable", 0},
      {R"(,"changes":1.5)", "'float' object is not iterable", 0},
      {R"(,"changes":true)", "'bool' object is not iterable", 0},
      {R"(,"changes":[1,{"version":"0.4.4"}])", "'int' object has no attribute 'get'", 0},
      {R"(,"changes":[{"version":"0.4.4"},null])", "'NoneType' object has no attribute 'get'", 0},
      {R"(,"changes":false)", "", 0},
      {R"(,"changes":0)", "", 0},
      {R"(,"changes":"")", "", 0},
      {R"(,"changes":[])", "", 0},
      {R"(,"changes":{})", "", 0},
      {R"(,"changes":[{"version":"0.4.3"},{"version":"0.4.4","md":"x","extra":1},{"md":"none"},{"version":"0.4.2"}])", "", 1},
  };
  for (const Case& c : cases) {
    Json m = manifest();
    // Adding 1 skips the leading comma, so ,"app":null is parsed as {"app":null}. Assigning the
    // members one by one then replaces the app already in the manifest instead of writing the key
    // twice.
    const Json members = *parse_json(std::string("{") + (c.extra + 1) + "}");
    for (const auto& [key, value] : members.items()) m[key] = value;
    const FeedReading r = read_feed_answer(200, s.feed(m), s.context());
    EXPECT_EQ(r.error, c.error) << c.extra;
    // Faults count here too, because each of these manifests is correctly signed and the fault
    // lies in the manifest itself.
    EXPECT_TRUE(r.counts_as_check) << c.extra;
    if (c.error.empty()) {
      EXPECT_EQ(r.latest["changes"].size(), c.notes) << c.extra;
    }
  }
  Json m = manifest();
  // Erased before feed() signs, so the signature still matches and only the absent app is tested.
  m.erase("app");
  EXPECT_EQ(read_feed_answer(200, s.feed(m), s.context()).error, "") << "no app word";
}

TEST(Feed, KeepsTheFirstTwelveNewerNotesInOrder) {
  const Signer s;
  Json m = manifest();
  m["changes"] = Json::array();
  // All fifteen versions are newer than 0.4.3, so it is the limit of 12 that drops 0.5.13 to
  // 0.5.15. The entry added after the loop equals the current version.
  for (int i = 1; i <= 15; ++i) m["changes"].push_back({{"version", "0.5." + std::to_string(i)}, {"md", "n"}});
  m["changes"].push_back({{"version", "0.4.3"}});
  const FeedReading r = read_feed_answer(200, s.feed(m), s.context());
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.latest["changes"].size(), 12u);
  // The notes stay in the order of the feed; they are not sorted with the newest first.
  EXPECT_EQ(r.latest["changes"][0]["version"], "0.5.1");
  EXPECT_EQ(r.latest["changes"][11]["version"], "0.5.12");
}

TEST(Feed, TheOffer) {
  const Signer s;
  const FeedReading r = read_feed_answer(200, s.feed(manifest(R"(,"page":"https://x/notas","extra":1)")), s.context());
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.newer);
  // Comparing the whole text fixes the order of the members as well as their values, and shows
  // that "extra" does not reach the offer.
  EXPECT_EQ(dump_json(r.latest), R"({"version":"0.4.4","date":"2025-02-01","url":"https://x/p.zip","size":10,)"
                                 R"("sha256":"ab","page":"https://x/notas","changes":[],"signed":true})");
  // The stored manifest must keep members the offer ignores, since the signature covers them and a
  // later check would fail without them.
  EXPECT_EQ(r.signed_feed["manifest"]["extra"], 1);
  // Ed25519 gives the same signature for the same key and bytes, so signing an equal manifest
  // again yields the text that was sent.
  EXPECT_EQ(r.signed_feed["sig"], s.sig(manifest(R"(,"page":"https://x/notas","extra":1)")));

  // Missing members are null, a falsy page is the support page, a number version is read as text.
  const Json bare = *parse_json(R"({"version":1.5,"page":""})");
  const FeedReading b = read_feed_answer(200, s.feed(bare), s.context());
  ASSERT_EQ(b.error, "");
  EXPECT_TRUE(b.newer);
  EXPECT_EQ(dump_json(b.latest), R"({"version":1.5,"date":null,"url":null,"size":null,"sha256":null,)"
                                 R"("page":"https://vantrisupport.com/support/","changes":[],"signed":true})");
  // An equal version is a successful reading with newer false, not an error.
  const FeedReading same = read_feed_answer(200, s.feed(*parse_json(R"({"version":"0.4.3"})")), s.context());
  EXPECT_EQ(same.error, "");
  EXPECT_FALSE(same.newer);
  // Only a falsy page is replaced by the support page; 7 is truthy and passes through as a number.
  EXPECT_EQ(read_feed_answer(200, s.feed(*parse_json(R"({"version":"0.4.3","page":7})")), s.context()).latest["page"], 7);

  // Without any key nothing is checked, and the offer is not signed.
  FeedContext unkeyed = s.context();
  // The feed below has no "sig" at all. With a key it would be refused; without one it is read,
  // and signed is false in the offer.
  unkeyed.key.reset();
  const FeedReading u = read_feed_answer(200, R"({"manifest":{"version":"0.4.4"}})", unkeyed);
  EXPECT_EQ(u.error, "");
  EXPECT_EQ(u.latest["signed"], false);
}

TEST(Feed, OnlyTheFirst200000BytesAreRead) {
  const Signer s;
  Json m = manifest();
  // The padding alone is longer than the limit, so the cut falls inside this string. The parser
  // sees 200,000 characters on one line and reports the unfinished string one past them, at column
  // 200001.
  m["pad"] = std::string(300000, 'a');
  const FeedReading cut = read_feed_answer(200, s.feed(m), s.context());
  EXPECT_TRUE(cut.error.ends_with(" at line 1 column 200001")) << cut.error;
  EXPECT_FALSE(cut.counts_as_check);

  std::string body = s.feed(m);
  // Offsets 199999 and 200000 are replaced, so the first byte of the character is the last one
  // read and the second is left out. The signature no longer matters, because decoding fails
  // first.
  body.replace(FEED_READ_LIMIT - 1, 2, "ñ");  // a two-byte character across the cut
  EXPECT_EQ(read_feed_answer(200, body, s.context()).error,
            "'utf-8' codec can't decode bytes: incomplete utf-8 byte sequence from index 199999");
}

TEST(Feed, TheBuiltInKeyWinsOverKeyFiles) {
  TempFolder folder;
  // Three different keys, so the key returned tells which source was used.
  const Signer maker, planted, fallback;
  // The line break at the end checks that the built-in text may carry surrounding whitespace, as
  // the key files may.
  const std::string maker_hex = to_hex(std::span<const std::uint8_t>(maker.keys.public_key)) + "\n";
  const std::string planted_hex = to_hex(std::span<const std::uint8_t>(planted.keys.public_key));
  const std::string fallback_hex = to_hex(std::span<const std::uint8_t>(fallback.keys.public_key));
  ASSERT_TRUE(write_file(folder.path() / "clave_actualizaciones.pub", planted_hex).ok());
  // The key file already exists at this point, so the built-in key has to win over it and not
  // merely be the only one found.
  EXPECT_EQ(update_key(maker_hex, folder.path()), maker.keys.public_key);

  // A build without a key of its own reads the files, the program's folder first.
  EXPECT_EQ(update_key("", folder.path()), planted.keys.public_key);
  ASSERT_TRUE(create_folders(folder.path() / "vantri").ok());
  ASSERT_TRUE(write_file(folder.path() / "vantri" / "clave_actualizaciones.pub", "\n " + fallback_hex + " \n").ok());
  // Dropping two digits leaves 31 bytes. A file of the wrong length is passed over and the search
  // goes on to the vantri folder.
  ASSERT_TRUE(write_file(folder.path() / "clave_actualizaciones.pub", planted_hex.substr(2)).ok());
  // A built-in text that is not a key is treated like an empty one.
  EXPECT_EQ(update_key("not a key", folder.path()), fallback.keys.public_key);
  // Now neither file gives 32 bytes, so the result must be no key at all.
  ASSERT_TRUE(write_file(folder.path() / "vantri" / "clave_actualizaciones.pub", "zz").ok());
  EXPECT_EQ(update_key("", folder.path()), std::nullopt);
}

}  // namespace
