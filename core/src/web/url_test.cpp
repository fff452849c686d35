/*
 * Checks which addresses are split and into what parts, and which are refused with the one error
 * text.
 */
#include "web/url.h"

#include <gtest/gtest.h>

TEST(SplitUrl, SchemesPortsAndPaths) {
  struct Case {
    std::string url;
    bool secure;
    std::string host;
    std::uint16_t port;
    std::string path;
  } cases[] = {
      {"https://vantrisupport.com/support/version.json", true, "vantrisupport.com", 443, "/support/version.json"},
      {"http://127.0.0.1:8080", false, "127.0.0.1", 8080, "/"},
      {"http://example.test", false, "example.test", 80, "/"},
      {"https://h:65535/a/b?x=1#f", true, "h", 65535, "/a/b?x=1#f"},  // query and fragment stay
      {"http://h:0/", false, "h", 0, "/"},
      {"http://h:abc/", false, "h:abc", 80, "/"},        // not all digits: part of the host
      {"http://user:pw@h/", false, "user:pw@h", 80, "/"},  // ':' is only a port when digits follow
      {"https://h/p:8080", true, "h", 443, "/p:8080"},      // a ':' in the path is no port
  };
  for (const auto& c : cases) {
    const auto parts = split_url(c.url);
    // The value is dereferenced below, so a failed split has to end the test here.
    ASSERT_TRUE(parts) << c.url << ": " << parts.error;
    EXPECT_EQ(parts.value->secure, c.secure) << c.url;
    EXPECT_EQ(parts.value->host, c.host) << c.url;
    EXPECT_EQ(parts.value->port, c.port) << c.url;
    EXPECT_EQ(parts.value->path, c.path) << c.url;
  }
}

TEST(SplitUrl, RefusesOtherSchemesAndBadPorts) {
  for (const char* url : {"ftp://h/", "HTTPS://h/", "Http://h/", "//h/", "", "https:/h", "http://h:99999/",
                          "http://h:/x", "http://h:65536", "https://h:0000000000000000000070000/"}) {
    const auto parts = split_url(url);
    EXPECT_FALSE(parts) << url;
    EXPECT_EQ(parts.error, "URL no válida") << url;
  }
}
