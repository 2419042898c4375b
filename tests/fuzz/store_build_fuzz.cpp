// kmtool store-build on any article sources: the first byte picks one article (0-26) whose
// source the rest is, the others missing, or (27 and above) all of them in store order, split
// at each 0 byte. A store that builds reads back into sources that build the same store again,
// wherever the extraction warns of nothing.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tools/kmtool/articlestore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::vector<StoreArticle>& articles = StoreArticles();
  std::vector<std::optional<std::string>> sources(articles.size());
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  bool all = data[0] >= articles.size();
  if (all) {
    size_t at = 0;
    for (size_t i = 0; i < articles.size() && at <= rest.size(); ++i) {
      size_t end = rest.find('\0', at);
      if (end == std::string::npos) end = rest.size();
      sources[i] = rest.substr(at, end - at);
      at = end + 1;
    }
  } else {
    sources[data[0]] = rest;
  }
  std::vector<uint8_t> store;
  std::vector<std::string> errors;
  if (!BuildStore(sources, true, &store, &errors)) {
    if (errors.empty()) std::abort();  // a refusal says why
    return 0;
  }
  std::vector<std::optional<std::string>> back;
  for (const StoreArticle& a : articles) {
    std::vector<std::string> warnings;
    back.emplace_back(ExtractArticle(a, store, &warnings));
    if (!warnings.empty()) return 0;
  }
  std::vector<uint8_t> again;
  if (!BuildStore(back, false, &again, &errors) || again != store) std::abort();
  return 0;
}
