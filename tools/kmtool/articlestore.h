// The article store "km06.tad" made from UTF-8 article sources with colour markup, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An article of the store, in store order.
struct StoreArticle {
  std::string name;  // the source's name without ".txt", as the article's name without ".tad"
  int16_t lines;
  uint32_t offset;
  uint32_t span;  // bytes up to the next article; 0 for the last one (no limit)
};
// The articles of the dispatch table, in store order.
const std::vector<StoreArticle>& StoreArticles();

// One article's source to its text bytes (not yet offset by the store's constant). Every fault
// is one message in `errors`, naming the source and the line.
bool EncodeArticle(const StoreArticle& article, std::string_view source, std::vector<uint8_t>* text,
                   std::vector<std::string>* errors);

// The whole store from one source per article, in store order. A missing one (nullopt) is an
// error, or with `allowMissing` stored as its count of empty lines. The gap after an article's
// text holds CR LF pairs, and a space when the gap is odd.
bool BuildStore(const std::vector<std::optional<std::string>>& sources, bool allowMissing,
                std::vector<uint8_t>* store, std::vector<std::string>* errors);

// One article of a store back to its source. What the source cannot say exactly (bytes the
// build would store differently, a missing line end) is reported in `warnings`.
std::string ExtractArticle(const StoreArticle& article, const std::vector<uint8_t>& store,
                           std::vector<std::string>* warnings);

// The constant of a store from its line ends: the most frequent adjacent pair of bytes three
// apart, (13 + k, 10 + k). -1 when there is none.
int FindStoreKey(const std::vector<uint8_t>& store);
// Re-encodes a store made with constant `from` to constant `to`.
void RekeyStore(std::vector<uint8_t>* store, uint8_t from, uint8_t to);
