/*
 * Exercises both directions of the article store: UTF-8 sources are built into the coded byte
 * image and extracted again, and the two must match. Build and Extract turn each reported error or
 * warning into a test failure, so tests that expect messages call BuildStore, EncodeArticle or
 * ExtractArticle directly. A set of sources is indexed like StoreArticles(), with an empty
 * optional for a missing text. The last test recodes finished stores with other key bytes and
 * checks which key is found.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tools/kmtool/articlestore.h"
#include "viewers/store.h"

namespace {

using Sources = std::vector<std::optional<std::string>>;

// An unknown name fails the test but still returns 0, so the caller's lookup stays in range and
// the remaining cases run.
size_t IndexOf(const std::string& name) {
  const auto& articles = StoreArticles();
  for (size_t i = 0; i < articles.size(); ++i) {
    if (articles[i].name == name) return i;
  }
  ADD_FAILURE() << "no article " << name;
  return 0;
}

// A source of `lines` lines with every kind of markup, short enough for any article's span.
std::string SyntheticSource(int lines) {
  std::string s;
  for (int i = 1; i <= lines; ++i) {
    // Lines cycle through four forms, the fourth being empty. Letters stand between the codes of a
    // line because codes in a row take effect only in one order.
    switch (i % 4) {
      case 0:
        s += "»C" + std::to_string(i) + "«";
        break;
      case 1:
        s += "őű{{x} ▒│";
        break;
      case 2:
        s += "{95}r{126}g{147}b«";
        break;
      case 3:
        break;
    }
    if (i == 1) {
      s.clear();
      s += "»";
      for (int c = 0; c < 79; ++c) s += "é";  // the widest line, codes aside
      s += "«";
    }
    s += "\n";
  }
  return s;
}

Sources SyntheticSet() {
  Sources sources;
  for (const StoreArticle& a : StoreArticles()) sources.push_back(SyntheticSource(a.lines));
  return sources;
}

std::vector<uint8_t> Build(const Sources& sources, bool allowMissing = false) {
  std::vector<uint8_t> store;
  std::vector<std::string> errors;
  BuildStore(sources, allowMissing, &store, &errors);
  for (const std::string& e : errors) ADD_FAILURE() << e;
  return store;
}

Sources Extract(const std::vector<uint8_t>& store) {
  Sources sources;
  for (const StoreArticle& a : StoreArticles()) {
    std::vector<std::string> warnings;
    sources.push_back(ExtractArticle(a, store, &warnings));
    for (const std::string& w : warnings) ADD_FAILURE() << w;
  }
  return sources;
}

TEST(StoreBuild, PlacesEveryArticleAtItsOffsetAndExtractsBack) {
  Sources sources = SyntheticSet();
  std::vector<uint8_t> store = Build(sources);
  const auto& articles = StoreArticles();
  ASSERT_EQ(articles.size(), 27u);
  for (size_t i = 0; i < articles.size(); ++i) {
    const StoreArticle& a = articles[i];
    SCOPED_TRACE(a.name);
    // Each article begins with its first line: », then 79 times é (82h).
    ASSERT_LT(a.offset + 81, store.size());
    EXPECT_EQ(store[a.offset], StoreByte(0xAF));
    EXPECT_EQ(store[a.offset + 1], StoreByte(0x82));
    EXPECT_EQ(store[a.offset + 80], StoreByte(0xAE));
    if (i + 1 < articles.size()) {
      // The gap before the next article: CR LF pairs, a space when odd.
      std::vector<uint8_t> text;
      std::vector<std::string> errors;
      ASSERT_TRUE(EncodeArticle(a, *sources[i], &text, &errors));
      // EncodeArticle fails on a text longer than its span, so this unsigned difference cannot
      // wrap.
      uint32_t gap = a.span - static_cast<uint32_t>(text.size());
      for (uint32_t k = 0; k < gap; ++k) {
        // A gap of 5 must hold 13, 10, 13, 10, space; a gap of 4 just the two pairs. The space
        // replaces a CR that would have no LF.
        uint8_t want = (k + 1 == gap && gap % 2) ? ' ' : (k % 2 ? 10 : 13);
        ASSERT_EQ(TextByte(store[a.offset + text.size() + k]), want) << k;
      }
    } else {
      std::vector<uint8_t> text;
      std::vector<std::string> errors;
      ASSERT_TRUE(EncodeArticle(a, *sources[i], &text, &errors));
      EXPECT_EQ(store.size(), a.offset + text.size());  // nothing after the last article
    }
  }
  // Extraction must stop at the article's line count: the gap's CR LF pairs are line ends too and
  // would come back as extra empty lines.
  EXPECT_EQ(Extract(store), sources);
}

TEST(StoreBuild, IssueArticlesRoundTrip) {
  // The texts that exist so far; the others stand as empty lines.
  Sources sources;
  for (const StoreArticle& a : StoreArticles()) {
    std::ifstream in(std::string(KOLIBRI_ARTICLES_DIR) + "/" + a.name + ".txt", std::ios::binary);
    if (!in) {
      sources.emplace_back();
      continue;
    }
    sources.emplace_back(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  std::vector<uint8_t> store = Build(sources, true);
  Sources extracted = Extract(store);
  for (size_t i = 0; i < sources.size(); ++i) {
    // A missing text is left out because it comes back as a string of line feeds, not as an empty
    // optional.
    if (sources[i]) {
      EXPECT_EQ(extracted[i], sources[i]) << StoreArticles()[i].name;
    }
  }
  // This build does not allow missing texts, so the extracted set has to be complete and give the
  // same bytes, gaps included.
  EXPECT_EQ(Build(extracted), store);
}

TEST(StoreBuild, MissingArticlesAreEmptyLinesOnlyWhenAllowed) {
  Sources sources(StoreArticles().size());
  std::vector<uint8_t> store;
  std::vector<std::string> errors;
  EXPECT_FALSE(BuildStore(sources, false, &store, &errors));
  ASSERT_EQ(errors.size(), 27u);
  EXPECT_EQ(errors[0], "be.txt: missing");
  store = Build(sources, true);
  Sources extracted = Extract(store);
  EXPECT_EQ(extracted[0], std::string(34, '\n'));
  EXPECT_EQ(Build(extracted), store);
}

TEST(StoreBuild, FaultsNameTheArticleAndLine) {
  auto lines = [](int n, const std::string& line) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line + "\n";
    return s;
  };
  std::string be = lines(34, "Szöveg");  // be.txt: 34 lines, 1769 bytes
  // 2 + 1 + 31 lines make the 34 that be.txt needs, so the line count adds no error of its own.
  auto withLine3 = [&](const std::string& line) {
    return lines(2, "a") + line + "\n" + lines(31, "a");
  };
  // 79 characters on screen but 158 bytes, 160 with CR LF: 17 such lines make the 2720 bytes of
  // the index6 case without breaking the 79-character limit. The x keeps the codes from standing
  // in a row.
  std::string codedLine;
  for (int c = 0; c < 79; ++c) codedLine += c % 2 ? "«x" : "»x";
  const struct {
    const char* article;
    std::string source;
    std::string error;
  } kCases[] = {
      {"be", lines(33, "a"), "be.txt: 33 lines, the article has 34"},
      {"be", lines(33, "a") + "a", "be.txt line 34: the last line has no line feed"},
      {"be", lines(34, std::string(79, 'x')),
       "be.txt: 2754 bytes, its span in the store is 1769 (offsets 0-1768)"},
      {"be", withLine3(std::string(80, 'x')),
       "be.txt line 3: 80 characters, a line holds at most 79"},
      {"index6", lines(17, "a") + lines(17, codedLine) + lines(197, "a"),
       "index6.txt page 2 (lines 18-34): 2720 bytes, a page holds at most 1536"},
      {"be", withLine3("három… pont"), "be.txt line 3: '…' (U+2026) has no code page 852 code"},
      {"be", withLine3("„idéző”"), "be.txt line 3: '„' (U+201E) has no code page 852 code"},
      {"be", withLine3("{96}x"),
       "be.txt line 3: unknown markup '{96}' (colour codes are » « {95} {126} {147}; a literal { "
       "is {{)"},
      {"be", withLine3("x{95"),
       "be.txt line 3: unknown markup '{95' (colour codes are » « {95} {126} {147}; a literal { "
       "is {{)"},
      {"be", withLine3("a«»b"),
       "be.txt line 3: colour code » right after « is drawn as a character (codes in a row take "
       "effect only in the order » « {95} {126} {147})"},
      {"be", withLine3("{147}{95}b"),
       "be.txt line 3: colour code {95} right after {147} is drawn as a character (codes in a row "
       "take effect only in the order » « {95} {126} {147})"},
      {"be", withLine3("kész ş"),
       "be.txt line 3: 'ş' (U+015F) is stored as the colour code {95} and cannot be shown"},
      {"be", withLine3("a\tb"), "be.txt line 3: a tab (code 09h) is not drawn by the reader"},
      {"be", withLine3("♥"), "be.txt line 3: '♥' (U+2665, code 03h) is not drawn by the reader"},
      {"be", withLine3("a\r"),
       "be.txt line 3: carriage return in the source (the source has LF line ends)"},
      {"be", withLine3("a\xC3("), "be.txt line 3: not valid UTF-8"},
      {"be", "\xEF\xBB\xBF" + be,
       "be.txt line 1: byte-order mark (save the source as UTF-8 without one)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    std::vector<uint8_t> text;
    std::vector<std::string> errors;
    EXPECT_FALSE(EncodeArticle(StoreArticles()[IndexOf(c.article)], c.source, &text, &errors));
    // The whole list is compared, so a fault must not bring follow-on errors. The line „idéző” has
    // an unencodable quote at both ends and still expects only the first to be named.
    EXPECT_EQ(errors, std::vector<std::string>{c.error});
  }
  std::vector<uint8_t> text;
  std::vector<std::string> errors;
  EXPECT_TRUE(EncodeArticle(StoreArticles()[0], be, &text, &errors));
}

TEST(StoreExtract, WarnsWhereTheSourceCannotSayTheBytes) {
  // The literal is split after \x03 because a hex escape takes in the hex digits that follow, and
  // b is one. In the last case 15h shows as §, which code page 852 also has at F5h, so the build
  // would not give 15h back.
  const struct {
    std::string text;  // be's bytes
    std::string source;
    std::string warning;
  } kCases[] = {
      {"a\nb\r\n", "a\nb\n", "be.txt line 1: a line feed without a carriage return"},
      {"a\x03"
       "b\r\n",
       "a♥b\n",
       "be.txt line 1: '♥' (U+2665, code 03h) is not drawn by the reader; the build will not take "
       "it back"},
      {"a\x15\r\n", "a§\n", "be.txt line 1: the build would store it in other bytes"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.warning);
    std::vector<uint8_t> store;
    for (char ch : c.text) store.push_back(StoreByte(static_cast<uint8_t>(ch)));
    std::vector<std::string> warnings;
    // A copy of the table entry is cut to two lines to suit these short texts. The last two cases
    // hold just one line, so more warnings may follow and only the first is compared.
    StoreArticle two = StoreArticles()[0];
    two.lines = 2;
    EXPECT_EQ(ExtractArticle(two, store, &warnings), c.source);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings[0], c.warning);
  }
  std::vector<std::string> warnings;
  std::vector<uint8_t> cut = {StoreByte('a'), StoreByte('\r'), StoreByte('\n'), StoreByte('b')};
  EXPECT_EQ(ExtractArticle(StoreArticles()[0], cut, &warnings), "a\nb\n");
  EXPECT_EQ(warnings,
            (std::vector<std::string>{"be.txt line 2: the store ends before its line feed",
                                      "be.txt: the store holds 2 of its 34 lines"}));
}

TEST(StoreKey, FoundFromTheLineEndsAndReencoded) {
  std::vector<uint8_t> ours = Build(SyntheticSet());
  EXPECT_EQ(FindStoreKey(ours), kStoreKey);
  for (int key : {0x00, 0x2A, 0xFF}) {
    SCOPED_TRACE(key);
    std::vector<uint8_t> other = ours;
    RekeyStore(&other, kStoreKey, static_cast<uint8_t>(key));
    ASSERT_EQ(FindStoreKey(other), key);
    RekeyStore(&other, static_cast<uint8_t>(key), kStoreKey);
    EXPECT_EQ(other, ours);
  }
  // With only empty lines the bytes are nearly all CR LF, and the reversed pair LF CR occurs
  // almost as often; the finder must still settle on the right order.
  std::vector<uint8_t> empty = Build(Sources(StoreArticles().size()), true);
  RekeyStore(&empty, kStoreKey, 0x40);
  EXPECT_EQ(FindStoreKey(empty), 0x40);
  // Equal bytes stay equal under one constant, so a run of 7s can never decode to CR LF.
  EXPECT_EQ(FindStoreKey(std::vector<uint8_t>(100, 7)), -1);
  // Random bytes: some pair is always the most frequent, but no constant fits.
  std::vector<uint8_t> noise(200000);
  // The fixed seed gives the same noise on every run. The product wraps at 32 bits, and the shift
  // skips the low bits, which repeat quickly in such a generator.
  uint32_t state = 12345;
  for (uint8_t& b : noise) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 16);
  EXPECT_EQ(FindStoreKey(noise), -1);
}

}  // namespace
