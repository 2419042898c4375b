// Note names, melodies and chords.
#include "issue/music/score.h"

namespace music {

int NoteNumber(const std::string& name) {
  static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  int n = kSteps[name[0] - 'a'];
  size_t i = 1;
  if (i < name.size() && name[i] == '#') n += 1, ++i;
  if (i < name.size() && name[i] == 'b' && i + 1 < name.size()) n -= 1, ++i;
  int octave = std::stoi(name.substr(i));
  return 12 * (octave + 1) + n;
}

std::vector<Step> Melody(const std::string& text) {
  std::vector<Step> steps;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    std::string tok = text.substr(i, j - i);
    i = j;
    int length = 2;
    size_t dot = tok.find('.');
    if (dot != std::string::npos) {
      length = std::stoi(tok.substr(dot + 1));
      tok = tok.substr(0, dot);
    }
    steps.push_back({tok == "-" ? -1 : NoteNumber(tok), length});
  }
  return steps;
}

Chord MakeChord(const std::string& name) {
  size_t i = 1;
  std::string root(1, static_cast<char>(name[0] - 'A' + 'a'));
  if (i < name.size() && (name[i] == '#' || name[i] == 'b')) root += name[i++];
  std::string kind = name.substr(i);
  Chord c{NoteNumber(root + "3"), {}};
  if (kind == "") c.tones = {0, 4, 7};
  if (kind == "m") c.tones = {0, 3, 7};
  if (kind == "7") c.tones = {0, 4, 7, 10};
  if (kind == "m7") c.tones = {0, 3, 7, 10};
  if (kind == "maj7") c.tones = {0, 4, 7, 11};
  if (kind == "sus2") c.tones = {0, 2, 7};
  if (kind == "sus4") c.tones = {0, 5, 7};
  if (kind == "add9") c.tones = {0, 4, 7, 14};
  return c;
}

std::vector<Chord> Progression(const std::string& text) {
  std::vector<Chord> chords;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    if (j > i) chords.push_back(MakeChord(text.substr(i, j - i)));
    i = j;
  }
  return chords;
}

}  // namespace music
