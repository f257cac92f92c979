// Taking web addresses apart and putting them together: page folders, relative addresses,
// and the parts of an address. Plain code-page text; malformed input gives partial results.
#pragma once

#include <string>
#include <string_view>

namespace quillora {

struct TUrlParts {
  std::string scheme, user, password, host, port, path;
};

// The address up to and including its last "/" (query cut off); a bare host gets a "/".
std::string UrlDirectory(std::string_view address);
// The absolute address of relative against the folder address base, dot segments removed.
std::string ResolveUrl(std::string_view base, std::string_view relative);
// Contains "://", or "mailto:" in any case.
bool IsAbsoluteUrl(std::string_view address);
// 1-based position of the last occurrence of sub in text; 0 when there is none.
size_t LastOccurrence(std::string_view sub, std::string_view text);
// scheme://user:password@host:port/path, each part empty when absent.
TUrlParts SplitUrl(std::string_view address);

}  // namespace quillora
