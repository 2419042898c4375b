// The article store commands: build from the UTF-8 sources, extract them back, find a store's
// constant.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "tools/kmtool/articlestore.h"
#include "tools/kmtool/commands.h"
#include "viewers/store.h"

namespace {

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// No article holds more than the reader's pages: 260 of 1536 bytes, each byte at most five of
// the source ({147}); a larger source is not an article.
constexpr size_t kMaxSourceBytes = size_t{kMaxPages} * kPageBytes * 8;

}  // namespace

// Gathers one source per article in the order of `StoreArticles()`, has `BuildStore` turn them
// into a store in memory, and writes that only when no error was reported, so a failed build
// leaves an existing output file alone.
int RunStoreBuild(const std::vector<std::string>& args) {
  const char* usage = "kmtool store-build [--allow-missing] ARTICLES_DIR OUT.tad";
  std::vector<std::string> rest = args;
  // The option counts only as the first argument. Placed last, after both paths, it makes three
  // arguments and gives the usage error.
  bool allowMissing = !rest.empty() && rest[0] == "--allow-missing";
  if (allowMissing) rest.erase(rest.begin());
  if (rest.size() != 2) return UsageError(usage);

  // Given an error code, the filesystem calls report trouble in `ec` instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_directory(rest[0], ec)) {
    return Fail(rest[0] + (std::filesystem::exists(rest[0], ec) ? ": not a directory"
                                                                : ": no such directory"));
  }
  std::vector<std::optional<std::string>> sources;
  std::vector<std::string> errors, missing;
  for (const StoreArticle& a : StoreArticles()) {
    std::string path = rest[0] + "/" + a.name + ".txt";
    // Only a name that is not there is missing; a link loop or a locked folder is read and
    // reported as what it is.
    if (!std::filesystem::exists(path, ec) && !ec) {
      missing.push_back(a.name + ".txt");
      // An empty optional holds the missing article's place, so that later sources still line up
      // with their articles; a file that exists but is empty gives an empty string instead.
      sources.emplace_back();
      continue;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFile(path, &bytes, &error, kMaxSourceBytes)) return Fail(error);
    sources.emplace_back(Text(bytes));
  }
  std::vector<uint8_t> store;
  BuildStore(sources, allowMissing, &store, &errors);
  if (!errors.empty()) {
    // `Fail` serves only to print here: all the errors are shown before the command gives up, and
    // the hint about the option comes last.
    for (const std::string& e : errors) Fail(e);
    if (!allowMissing && !missing.empty()) {
      Fail("--allow-missing stores missing articles as empty lines");
    }
    return 1;
  }
  if (allowMissing && !missing.empty()) {
    std::string list;
    for (const std::string& m : missing) list += " " + m;
    std::fprintf(stderr, "kmtool: %zu of %zu articles missing, stored as empty lines:%s\n",
                 missing.size(), StoreArticles().size(), list.c_str());
  }
  std::string error;
  if (!WriteFile(rest[1], store, &error)) return Fail(error);
  return 0;
}

// Writes one text file per known article, each extracted from the same store bytes. Warnings are
// printed without stopping the run; a failed write ends it, and the files already written stay.
int RunStoreExtract(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError("kmtool store-extract STORE.tad OUTDIR");
  std::vector<uint8_t> store;
  std::string error;
  if (!ReadFile(args[0], &store, &error)) return Fail(error);
  std::error_code ec;
  std::filesystem::create_directories(args[1], ec);
  if (ec) return Fail("cannot create " + args[1]);
  for (const StoreArticle& a : StoreArticles()) {
    std::vector<std::string> warnings;
    std::string source = ExtractArticle(a, store, &warnings);
    for (const std::string& w : warnings) Fail("warning: " + w);
    if (!WriteFile(args[1] + "/" + a.name + ".txt",
                   std::vector<uint8_t>(source.begin(), source.end()), &error)) {
      return Fail(error);
    }
  }
  return 0;
}

// Works out the constant a store was made with, reports it, and writes the store out again under
// `kStoreKey`, the constant that the reader's `TextByte` subtracts.
int RunStoreKey(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError("kmtool store-key STORE.tad OUT.tad");
  std::vector<uint8_t> store;
  std::string error;
  if (!ReadFile(args[0], &store, &error)) return Fail(error);
  int key = FindStoreKey(store);
  // Zero is a constant like any other byte value, so only a negative result means that none was
  // found.
  if (key < 0) {
    return Fail(args[0] +
                ": no constant fits its line ends (CR LF pairs with short lines between "
                "them): not an article store");
  }
  std::printf("%s: store constant 0x%02X (%d)\n", args[0].c_str(), key, key);
  RekeyStore(&store, static_cast<uint8_t>(key), kStoreKey);
  if (!WriteFile(args[1], store, &error)) return Fail(error);
  return 0;
}
