#include "template/url_helpers.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(UrlHelpers, DirectoryAndResolve) {
  struct {
    const char* address;
    const char* directory;
  } dirs[] = {
      {"scheme://host/dir/page.html?x=/y", "scheme://host/dir/"},
      {"scheme://host", "scheme://host/"},
      {"  scheme://host/a/  ", "scheme://host/a/"},
      {"page.html", "page.html/"},
      {"dir/page.html", "dir/"},
      {"", "/"},
  };
  for (const auto& d : dirs) EXPECT_EQ(UrlDirectory(d.address), d.directory) << d.address;

  struct {
    const char* base;
    const char* relative;
    const char* resolved;
  } cases[] = {
      {"scheme://host/dir/", "../img/a.gif", "scheme://host/img/a.gif"},
      {"scheme://host/dir/", "/cgi/go", "scheme://host/cgi/go"},
      {"scheme://host/dir/", "./b.html", "scheme://host/dir/b.html"},
      {"scheme://host/dir/", " b.html ", "scheme://host/dir/b.html"},
      {"scheme://host/dir", "b.html", "scheme://host/dir/b.html"},
      {"scheme://host/a/b/", "../../../x", "scheme://host/x"},  // never above the root
      {"scheme://host/a/./b/", "././c", "scheme://host/a/b/c"},
      {"scheme://host", "/cgi", "scheme://host/cgi"},  // the host stays
      {"scheme://host", "x", "scheme://host/x"},
      {"dir", "/x", "dir/x"},
      {"dir/sub/", "../x", "dir/x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolveUrl(c.base, c.relative), c.resolved) << c.base << " + " << c.relative;
}

TEST(UrlHelpers, AbsoluteAndLastOccurrence) {
  EXPECT_FALSE(IsAbsoluteUrl("page.html"));
  EXPECT_TRUE(IsAbsoluteUrl("MAILTO:someone@example.com"));
  EXPECT_TRUE(IsAbsoluteUrl("see mailto:x"));
  EXPECT_TRUE(IsAbsoluteUrl("ftp://host"));
  EXPECT_EQ(LastOccurrence("@", "a@b@c"), 4u);
  EXPECT_EQ(LastOccurrence("@", "abc"), 0u);
  EXPECT_EQ(LastOccurrence("", "abc"), 0u);
}

TEST(UrlHelpers, SplitUrl) {
  struct {
    const char* address;
    TUrlParts parts;  // scheme, user, password, host, port, path
  } cases[] = {
      {"ftp://user:secret@files.example.com:21/pub/file",
       {"ftp", "user", "secret", "files.example.com", "21", "/pub/file"}},
      {"ftp://user@files.example.com/pub/", {"ftp", "user", "", "files.example.com", "", "/pub/"}},
      {"http://host:8080", {"http", "", "", "host", "8080", ""}},
      {"http://host/a?b=c", {"http", "", "", "host", "", "/a?b=c"}},
      {"mailto:someone@example.com", {"mailto", "someone", "", "example.com", "", ""}},
      {"mailto:postmaster", {"mailto", "", "", "postmaster", "", ""}},
      {"/relative/path", {"http", "", "", "", "", "/relative/path"}},
      {"//host/path", {"http", "", "", "host", "", "/path"}},
      {"HTTP:/x", {"http", "", "", "", "", "/x"}},
      {"host.example.com/dir", {"", "", "", "host.example.com", "", "/dir"}},
      {"", {}},
      {"@:", {"", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    TUrlParts p = SplitUrl(c.address);
    EXPECT_EQ(p.scheme, c.parts.scheme);
    EXPECT_EQ(p.user, c.parts.user);
    EXPECT_EQ(p.password, c.parts.password);
    EXPECT_EQ(p.host, c.parts.host);
    EXPECT_EQ(p.port, c.parts.port);
    EXPECT_EQ(p.path, c.parts.path);
  }
}

}  // namespace
}  // namespace quillora
