// kmtool's article store readers (store-extract, store-key, check) on any bytes: every article
// extracted with its warnings, the constant found or refused, never a crash or an overread.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kmtool/articlestore.h"
#include "viewers/store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> store(data, data + size);
  int key = FindStoreKey(store);
  if (key >= 0 && key != kStoreKey) RekeyStore(&store, static_cast<uint8_t>(key), kStoreKey);
  for (const StoreArticle& article : StoreArticles()) {
    std::vector<std::string> warnings;
    ExtractArticle(article, store, &warnings);
  }
  return 0;
}
