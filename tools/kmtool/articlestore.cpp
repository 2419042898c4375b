#include "tools/kmtool/articlestore.h"

#include <cstdio>

#include "base/cp852.h"
#include "shell/dispatch.h"
#include "viewers/store.h"

namespace {

constexpr uint8_t kCr = 13, kLf = 10;
constexpr int kMaxVisible = kLineColumns - 1;  // the carriage return takes the 80th column

// The markup of the colour codes, in the reader's order.
constexpr const char* kCodeMarkup[5] = {"»", "«", "{95}", "{126}", "{147}"};

int CodeRank(uint8_t byte) {
  for (int i = 0; i < 5; ++i) {
    if (kColourCodes[i].code == byte) return i;
  }
  return -1;
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

void AppendUtf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one code point at `*i`; false on a malformed sequence.
bool NextCodePoint(std::string_view s, size_t* i, char32_t* cp) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(*i);
  int extra;
  char32_t value, least;
  if (c < 0x80) {
    *cp = c;
    ++*i;
    return true;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1, value = c & 0x1F, least = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, value = c & 0x0F, least = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, value = c & 0x07, least = 0x10000;
  } else {
    return false;
  }
  if (*i + extra >= s.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    unsigned char d = byte(*i + k);
    if ((d & 0xC0) != 0x80) return false;
    value = (value << 6) | (d & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *cp = value;
  *i += 1 + extra;
  return true;
}

// "'…' (U+2026)", or with the code page 852 code: "'♥' (U+2665, code 03h)".
std::string Quoted(char32_t cp, int code = -1) {
  std::string s = "'";
  AppendUtf8(&s, cp);
  s += "' (U+" + Hex(static_cast<unsigned>(cp), 4);
  if (code >= 0) s += ", code " + Hex(static_cast<unsigned>(code), 2) + "h";
  return s + ")";
}

// One source line (without its line feed) to stored text bytes, CR LF not included. Returns
// the number of columns it takes, or -1 with the first fault in `error`.
int EncodeLine(std::string_view line, std::vector<uint8_t>* bytes, std::string* error) {
  int visible = 0;
  int lastRank = -1;  // rank of the colour code just before, -1 after anything else
  size_t i = 0;
  while (i < line.size()) {
    char32_t cp;
    if (!NextCodePoint(line, &i, &cp)) {
      *error = "not valid UTF-8";
      return -1;
    }
    int rank = -1;
    uint8_t byte = 0;
    if (cp == '{') {
      if (i < line.size() && line[i] == '{') {
        ++i;
        byte = '{';
      } else {
        size_t close = line.find('}', i);
        std::string_view inside =
            line.substr(i, close == std::string_view::npos ? std::string_view::npos : close - i);
        for (int r = 2; r < 5; ++r) {
          if (close != std::string_view::npos &&
              "{" + std::string(inside) + "}" == kCodeMarkup[r]) {
            rank = r;
          }
        }
        if (rank < 0) {
          std::string shown(
              line.substr(i - 1, close == std::string_view::npos ? 12 : close - i + 2));
          *error = "unknown markup '" + shown +
                   "' (colour codes are » « {95} {126} {147}; a literal { is {{)";
          return -1;
        }
        i = close + 1;
      }
    } else if (cp == 0x00BB) {
      rank = 0;
    } else if (cp == 0x00AB) {
      rank = 1;
    } else if (cp == '\r') {
      *error = "carriage return in the source (the source has LF line ends)";
      return -1;
    } else if (cp == 0xFEFF) {
      *error = "byte-order mark (save the source as UTF-8 without one)";
      return -1;
    } else {
      int code = UnicodeToCp852(cp);
      if (code < 0) {
        *error = Quoted(cp) + " has no code page 852 code";
        return -1;
      }
      if (CodeRank(static_cast<uint8_t>(code)) >= 0) {
        *error = Quoted(cp) + " is stored as the colour code " +
                 kCodeMarkup[CodeRank(static_cast<uint8_t>(code))] + " and cannot be shown";
        return -1;
      }
      if (code < 14) {
        *error = (cp == '\t' ? std::string("a tab (code 09h)") : Quoted(cp, code)) +
                 " is not drawn by the reader";
        return -1;
      }
      byte = static_cast<uint8_t>(code);
    }
    if (rank >= 0) {
      if (rank <= lastRank) {
        *error = std::string("colour code ") + kCodeMarkup[rank] + " right after " +
                 kCodeMarkup[lastRank] +
                 " is drawn as a character (codes in a row take effect only in the order "
                 "» « {95} {126} {147})";
        return -1;
      }
      bytes->push_back(kColourCodes[rank].code);
      lastRank = rank;
    } else {
      bytes->push_back(byte);
      ++visible;
      lastRank = -1;
    }
  }
  if (visible > kMaxVisible) {
    *error = std::to_string(visible) + " characters, a line holds at most " +
             std::to_string(kMaxVisible);
    return -1;
  }
  return visible;
}

// Stored text bytes of one line (CR LF not included) to source markup.
std::string DecodeLine(const uint8_t* bytes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    int rank = CodeRank(bytes[i]);
    if (rank >= 0) {
      out += kCodeMarkup[rank];
    } else if (bytes[i] == '{') {
      out += "{{";
    } else {
      AppendUtf8(&out, Cp852ToUnicode(bytes[i]));
    }
  }
  return out;
}

// CR LF pairs, and a space when the count is odd.
void Pad(std::vector<uint8_t>* text, size_t count) {
  for (size_t k = 0; k + 1 < count; k += 2) {
    text->push_back(kCr);
    text->push_back(kLf);
  }
  if (count % 2) text->push_back(' ');
}

}  // namespace

const std::vector<StoreArticle>& StoreArticles() {
  static const std::vector<StoreArticle> articles = [] {
    std::vector<StoreArticle> list;
    for (const DispatchEntry& e : kDispatchTable) {
      if (e.action != MenuAction::Article) continue;
      std::string name = e.file;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".tad") name.resize(name.size() - 4);
      list.push_back({name, e.lines, e.offset, 0});
    }
    // In this issue the articles follow one another in menu order.
    for (size_t i = 0; i + 1 < list.size(); ++i) list[i].span = list[i + 1].offset - list[i].offset;
    return list;
  }();
  return articles;
}

bool EncodeArticle(const StoreArticle& article, std::string_view source, std::vector<uint8_t>* text,
                   std::vector<std::string>* errors) {
  const std::string file = article.name + ".txt";
  size_t before = errors->size();
  auto fault = [&](const std::string& where, const std::string& what) {
    errors->push_back(file + where + ": " + what);
  };
  text->clear();
  int lines = 0;
  uint32_t pageBytes = 0;
  size_t start = 0;
  while (start < source.size()) {
    size_t end = source.find('\n', start);
    ++lines;
    std::string where = " line " + std::to_string(lines);
    if (end == std::string_view::npos) {
      fault(where, "the last line has no line feed");
      end = source.size();
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (EncodeLine(source.substr(start, end - start), &bytes, &error) < 0) fault(where, error);
    bytes.push_back(kCr);
    bytes.push_back(kLf);
    text->insert(text->end(), bytes.begin(), bytes.end());
    pageBytes += static_cast<uint32_t>(bytes.size());
    if (lines % kPageLines == 0 || end + 1 >= source.size()) {
      if (pageBytes > kPageBytes) {
        int page = (lines - 1) / kPageLines + 1;
        fault(" page " + std::to_string(page) + " (lines " +
                  std::to_string((page - 1) * kPageLines + 1) + "-" + std::to_string(lines) + ")",
              std::to_string(pageBytes) + " bytes, a page holds at most " +
                  std::to_string(kPageBytes));
      }
      pageBytes = 0;
    }
    start = end + 1;
  }
  if (lines != article.lines) {
    fault("", std::to_string(lines) + " lines, the article has " + std::to_string(article.lines));
  }
  if (article.span != 0 && text->size() > article.span) {
    fault("", std::to_string(text->size()) + " bytes, its span in the store is " +
                  std::to_string(article.span) + " (offsets " + std::to_string(article.offset) +
                  "-" + std::to_string(article.offset + article.span - 1) + ")");
  }
  return errors->size() == before;
}

bool BuildStore(const std::vector<std::optional<std::string>>& sources, bool allowMissing,
                std::vector<uint8_t>* store, std::vector<std::string>* errors) {
  const auto& articles = StoreArticles();
  size_t before = errors->size();
  store->clear();
  for (size_t i = 0; i < articles.size(); ++i) {
    const StoreArticle& a = articles[i];
    std::vector<uint8_t> text;
    if (i < sources.size() && sources[i]) {
      EncodeArticle(a, *sources[i], &text, errors);
    } else {
      if (!allowMissing) errors->push_back(a.name + ".txt: missing");
      for (int k = 0; k < a.lines; ++k) text.insert(text.end(), {kCr, kLf});
    }
    if (a.span != 0 && text.size() < a.span) Pad(&text, a.span - text.size());
    store->insert(store->end(), text.begin(), text.end());
  }
  for (uint8_t& b : *store) b = StoreByte(b);
  return errors->size() == before;
}

std::string ExtractArticle(const StoreArticle& article, const std::vector<uint8_t>& store,
                           std::vector<std::string>* warnings) {
  const std::string file = article.name + ".txt";
  size_t begin = article.offset < store.size() ? article.offset : store.size();
  // The last article has no span: it is read as far as the reader's pages could reach.
  size_t span = article.span != 0 ? article.span : size_t{kMaxPages} * kPageBytes;
  size_t end = begin + span < store.size() ? begin + span : store.size();
  std::vector<uint8_t> text;
  for (size_t i = begin; i < end; ++i) text.push_back(TextByte(store[i]));

  std::string source;
  size_t start = 0;
  int line = 0;
  while (line < article.lines && start < text.size()) {
    ++line;
    std::string where = file + " line " + std::to_string(line) + ": ";
    size_t lf = start;
    while (lf < text.size() && text[lf] != kLf) ++lf;
    size_t n = lf - start;
    if (lf == text.size()) {
      warnings->push_back(where + "the store ends before its line feed");
    } else if (n > 0 && text[lf - 1] == kCr) {
      --n;
    } else {
      warnings->push_back(where + "a line feed without a carriage return");
    }
    std::string decoded = DecodeLine(&text[start], n);
    std::vector<uint8_t> again;
    std::string error;
    if (EncodeLine(decoded, &again, &error) < 0) {
      warnings->push_back(where + error + "; the build will not take it back");
    } else if (again != std::vector<uint8_t>(text.begin() + static_cast<long>(start),
                                             text.begin() + static_cast<long>(start + n))) {
      warnings->push_back(where + "the build would store it in other bytes");
    }
    source += decoded;
    source += '\n';
    start = lf + 1;
  }
  if (line < article.lines) {
    warnings->push_back(file + ": the store holds " + std::to_string(line) + " of its " +
                        std::to_string(article.lines) + " lines");
  }
  return source;
}

int FindStoreKey(const std::vector<uint8_t>& store) {
  size_t counts[256] = {};  // by the constant that the pair stands for
  for (size_t i = 0; i + 1 < store.size(); ++i) {
    if (static_cast<uint8_t>(store[i] - store[i + 1]) == kCr - kLf) {
      ++counts[static_cast<uint8_t>(store[i + 1] - kLf)];
    }
  }
  int key = -1;
  size_t best = 0;
  for (int k = 0; k < 256; ++k) {
    if (counts[k] > best) key = k, best = counts[k];
  }
  if (key < 0) return -1;
  // The constant fits only if its pairs end lines of a reader's width and few line feeds stand
  // alone: in random bytes some pair is always the most frequent, with lines thousands long.
  size_t lineFeeds = 0;
  for (uint8_t b : store) lineFeeds += static_cast<uint8_t>(b - key) == kLf;
  if (store.size() / (best + 1) > 2 * kLineColumns || lineFeeds - best > best / 8) return -1;
  return key;
}

void RekeyStore(std::vector<uint8_t>* store, uint8_t from, uint8_t to) {
  for (uint8_t& b : *store) b = static_cast<uint8_t>(b - from + to);
}
