// Computes the tables of the article "Műholdas adásfrekvenciák": the transponder plans of
// Astra 1A-1D and Hot Bird 1 with the channels of spring 1997, dish pointing (azimuth,
// elevation, polarisation skew) for the Hungarian county seats and the geostationary positions
// of 1997, the LNB arithmetic and the dish figures. Prints the tables as the article has them.
//
//   dish [plan|channels|pointing|budapest|lnb|dish]   (no argument: everything)
//
// Geometry: the station on the WGS 84 ellipsoid at sea level, the satellite on the
// geostationary orbit (radius 42 164 km) above the equator, both in Earth-centred coordinates;
// the look vector turned into the station's east-north-up frame. The skew is the angle between
// the satellite's horizontal polarisation (parallel to the equator) as it arrives and the
// station's own horizontal, positive clockwise as seen from behind the dish.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthA = 6378.137;  // km, equatorial radius
constexpr double kEarthF = 1 / 298.257223563;
constexpr double kGeoRadius = 42164.0;  // km
constexpr double kLight = 299792.458;   // km/s

double Rad(double d) {
  return d * kPi / 180;
}
double Deg(double r) {
  return r * 180 / kPi;
}

struct Vec {
  double x, y, z;
};
Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec Scale(Vec a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
Vec Unit(Vec a) {
  return Scale(a, 1 / std::sqrt(Dot(a, a)));
}

struct City {
  const char* name;
  double lat, lon;  // degrees, north and east
};

// Budapest and the county seats.
const City kCities[] = {
    {"Budapest", 47.498, 19.040},       {"Békéscsaba", 46.679, 21.091},
    {"Debrecen", 47.530, 21.639},       {"Eger", 47.903, 20.377},
    {"Győr", 47.687, 17.650},           {"Kaposvár", 46.359, 17.796},
    {"Kecskemét", 46.907, 19.692},      {"Miskolc", 48.104, 20.791},
    {"Nyíregyháza", 47.956, 21.717},    {"Pécs", 46.073, 18.233},
    {"Salgótarján", 48.099, 19.804},    {"Szeged", 46.253, 20.141},
    {"Székesfehérvár", 47.186, 18.422}, {"Szekszárd", 46.350, 18.704},
    {"Szolnok", 47.175, 20.197},        {"Szombathely", 47.231, 16.622},
    {"Tatabánya", 47.585, 18.395},      {"Veszprém", 47.093, 17.911},
    {"Zalaegerszeg", 46.842, 16.845},
};

struct Position {
  double lon;  // degrees east
  const char* satellites;
};

const Position kPositions[] = {
    {42.0, "Türksat"},  {23.5, "Kopernikus"},  {19.2, "Astra"},      {16.0, "Eutelsat II"},
    {13.0, "Hot Bird"}, {10.0, "Eutelsat II"}, {7.0, "Eutelsat II"}, {5.0, "Sirius"},
    {-1.0, "Intelsat"}, {-4.0, "Amos"},        {-30.0, "Hispasat"},
};

struct Look {
  double azimuth, elevation, skew, range;
};

Look Point(const City& c, double satLon) {
  double lat = Rad(c.lat), lon = Rad(c.lon);
  double e2 = kEarthF * (2 - kEarthF);
  double n = kEarthA / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
  Vec station{n * std::cos(lat) * std::cos(lon), n * std::cos(lat) * std::sin(lon),
              n * (1 - e2) * std::sin(lat)};
  Vec sat{kGeoRadius * std::cos(Rad(satLon)), kGeoRadius * std::sin(Rad(satLon)), 0};
  Vec d = sat - station;
  Vec east{-std::sin(lon), std::cos(lon), 0};
  Vec north{-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
  Vec up{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
  double de = Dot(d, east), dn = Dot(d, north), du = Dot(d, up);
  Look look{};
  look.azimuth = Deg(std::atan2(de, dn));
  if (look.azimuth < 0) look.azimuth += 360;
  look.elevation = Deg(std::atan2(du, std::sqrt(de * de + dn * dn)));
  look.range = std::sqrt(Dot(d, d));
  // The satellite's horizontal (its own east), as it arrives across the beam.
  Vec beam = Unit(d);
  Vec h{-std::sin(Rad(satLon)), std::cos(Rad(satLon)), 0};
  Vec arrived = Unit(h - Scale(beam, Dot(h, beam)));
  Vec local = Unit(Cross(beam, up));  // horizontal and across the beam
  double skew = Deg(std::atan2(Dot(Cross(local, arrived), beam), Dot(local, arrived)));
  while (skew > 90) skew -= 180;
  while (skew <= -90) skew += 180;
  look.skew = skew;
  return look;
}

// Hungarian figures: decimal comma, thousands with spaces.
std::string Fixed(double v, int places) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  std::string s = buf;
  for (char& ch : s) {
    if (ch == '.') ch = ',';
  }
  if (s == "-0,0") s = "0,0";
  return s;
}

std::string Signed(double v) {
  std::string s = Fixed(v, 1);
  return (s[0] == '-' || s == "0,0") ? s : "+" + s;
}

std::string Thousands(long v) {
  std::string s = std::to_string(v), out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i && (s.size() - i) % 3 == 0) out += ' ';
    out += s[i];
  }
  return out;
}

std::string PositionName(double lon) {
  return Fixed(std::fabs(lon), 1) + (lon >= 0 ? "° K" : "° Ny");
}

// Display width: UTF-8 characters, colour codes » « take no room.
int Width(const std::string& s) {
  int w = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char ch = s[i];
    if ((ch & 0xC0) == 0x80) continue;
    if (s.compare(i, 2, "»") == 0 || s.compare(i, 2, "«") == 0) continue;
    ++w;
  }
  return w;
}

struct Table {
  std::vector<int> widths;
  std::string align;  // l, r or c per column

  std::string Rule(const char* left, const char* mid, const char* right) const {
    std::string s = left;
    for (size_t i = 0; i < widths.size(); ++i) {
      if (i) s += mid;
      for (int k = 0; k < widths[i] + 2; ++k) s += "─";
    }
    return s + right;
  }
  std::string Row(const std::vector<std::string>& cells, bool header = false) const {
    std::string s = "│";
    for (size_t i = 0; i < widths.size(); ++i) {
      std::string text = cells[i];
      if (header && !text.empty()) text = "»" + text + "«";
      int pad = widths[i] - Width(text);
      if (pad < 0) pad = 0;
      char a = align[i];
      int left = a == 'r' ? pad : a == 'c' ? pad / 2 : 0;
      s += " " + std::string(left, ' ') + text + std::string(pad - left, ' ') + " │";
    }
    return s;
  }
  void Print(const std::vector<std::string>& header,
             const std::vector<std::vector<std::string>>& rows) const {
    std::printf("%s\n%s\n%s\n", Rule("┌", "┬", "┐").c_str(), Row(header, true).c_str(),
                Rule("├", "┼", "┤").c_str());
    for (const auto& r : rows) std::printf("%s\n", Row(r).c_str());
    std::printf("%s\n", Rule("└", "┴", "┘").c_str());
  }
};

// Astra and Hot Bird side by side for every city, ten cities a page.
void PrintPointing() {
  const std::vector<std::pair<int, int>> pairs = {{2, 4}};
  Table t{{14, 6, 5, 6, 6, 5, 6}, "lrrrrrr"};
  auto page = [&](int a, int b, int first, int last) {
    std::printf("»%s és %s« (azimut, emelkedés, elforgatás fokban)\n",
                PositionName(kPositions[a].lon).c_str(), PositionName(kPositions[b].lon).c_str());
    std::vector<std::vector<std::string>> rows;
    for (int i = first; i < last; ++i) {
      Look la = Point(kCities[i], kPositions[a].lon);
      Look lb = Point(kCities[i], kPositions[b].lon);
      rows.push_back({kCities[i].name, Fixed(la.azimuth, 1), Fixed(la.elevation, 1),
                      Signed(la.skew), Fixed(lb.azimuth, 1), Fixed(lb.elevation, 1),
                      Signed(lb.skew)});
    }
    t.Print({"Város", "Az.", "Em.", "Elf.", "Az.", "Em.", "Elf."}, rows);
  };
  for (auto [a, b] : pairs) {
    page(a, b, 0, 10);
    std::printf("\n");
    page(a, b, 10, 19);
    std::printf("\n");
  }
}

// The Astra plan: 64 transponders, 16 on each satellite, 14,75 MHz apart and alternately
// horizontal and vertical, the first of each satellite horizontal.
struct AstraBlock {
  const char* satellite;
  int first;     // transponder number
  double start;  // MHz of the first
};
const AstraBlock kAstra[] = {
    {"1D", 49, 10714.25}, {"1C", 33, 10964.25}, {"1A", 1, 11214.25}, {"1B", 17, 11464.25}};

double AstraMhz(int transponder, char* pol) {
  for (const AstraBlock& b : kAstra) {
    const int k = transponder - b.first;
    if (k >= 0 && k < 16) {
      *pol = k % 2 ? 'V' : 'H';
      return b.start + 14.75 * k;
    }
  }
  *pol = '?';
  return 0;
}

std::string Ghz(double mhz) {
  return Fixed(std::round(mhz) / 1000, 3);
}

void PrintPlan() {
  Table t{{2, 6, 1, 2, 6, 1, 2, 6, 1, 2, 6, 1}, "rrcrrcrrcrrc"};
  for (int half = 0; half < 2; ++half) {
    std::vector<std::vector<std::string>> rows;
    for (int k = half * 8; k < half * 8 + 8; ++k) {
      std::vector<std::string> row;
      for (const AstraBlock& b : kAstra) {
        char pol = 0;
        const double mhz = AstraMhz(b.first + k, &pol);
        row.push_back(std::to_string(b.first + k));
        row.push_back(Ghz(mhz));
        row.push_back(std::string(1, pol));
      }
      rows.push_back(row);
    }
    std::string title = " ";
    for (const AstraBlock& b : kAstra) {
      std::string label = std::string("Astra ") + b.satellite;
      title += "»" + label + "«" + std::string(18 - label.size(), ' ');
    }
    title.erase(title.find_last_not_of(' ') + 1);
    std::printf("%s\n", title.c_str());
    t.Print({"Tr", "GHz", "P", "Tr", "GHz", "P", "Tr", "GHz", "P", "Tr", "GHz", "P"}, rows);
    std::printf("\n");
  }
  // Hot Bird 1: sixteen transponders about 20,9 MHz apart, as Eutelsat numbers them.
  const double hotBird[] = {11221, 11242, 11262, 11283, 11304, 11324, 11345, 11366,
                            11387, 11408, 11428, 11449, 11471, 11492, 11513, 11534};
  Table hb{{2, 6, 1, 2, 6, 1, 2, 6, 1, 2, 6, 1}, "rrcrrcrrcrrc"};
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < 4; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < 4; ++c) {
      const int tp = c * 4 + r + 1;
      row.push_back(std::to_string(tp));
      row.push_back(Ghz(hotBird[tp - 1]));
      row.push_back(tp % 2 ? "H" : "V");
    }
    rows.push_back(row);
  }
  hb.Print({"Tr", "GHz", "P", "Tr", "GHz", "P", "Tr", "GHz", "P", "Tr", "GHz", "P"}, rows);
}

// Channels of spring 1997 on Astra and their transponders; the frequency from the plan.
struct Channel {
  const char* name;
  int transponder;
  const char* note;
};
const Channel kChannels[] = {
    {"RTL 2", 1, "német"},
    {"RTL", 2, "német"},
    {"Eurosport", 4, "angol, német"},
    {"VOX", 5, "német"},
    {"SAT.1", 6, "német"},
    {"3sat", 10, "német"},
    {"Sky News", 12, "angol"},
    {"ProSieben", 14, "német"},
    {"MTV Europe", 15, "angol, kódolt"},
    {"Sky Movies", 16, "angol, kódolt"},
    {"UK Gold", 23, "angol, kódolt"},
    {"ZDF", 33, "német"},
    {"UK Living", 34, "angol, kódolt"},
    {"West 3 (WDR)", 39, "német"},
    {"Discovery Channel", 41, "angol, kódolt"},
    {"Bayerisches FS", 45, "német"},
    {"Nickelodeon", 46, "angol, kódolt"},
    {"Sky Sports 2", 47, "angol, kódolt"},
    {"Kinderkanal", 49, "német, januártól"},
};

// Two tables, a page each: Astra 1A and 1B, then 1C and 1D.
void PrintChannels() {
  Table t{{17, 2, 6, 4, 16}, "lrrcl"};
  for (bool upper : {true, false}) {
    std::vector<std::vector<std::string>> rows;
    for (const Channel& c : kChannels) {
      if ((c.transponder <= 32) != upper) continue;
      char pol = 0;
      const double mhz = AstraMhz(c.transponder, &pol);
      rows.push_back(
          {c.name, std::to_string(c.transponder), Ghz(mhz), std::string(1, pol), c.note});
    }
    t.Print({"Adó", "Tr", "GHz", "Pol.", "Nyelv"}, rows);
    std::printf("\n");
  }
}

void PrintBudapest() {
  Table t{{8, 11, 6, 6, 7, 6, 5}, "rlrrrrr"};
  std::vector<std::vector<std::string>> rows;
  for (const Position& p : kPositions) {
    Look l = Point(kCities[0], p.lon);
    rows.push_back({PositionName(p.lon), p.satellites, Fixed(l.azimuth, 1) + "°",
                    Fixed(l.elevation, 1) + "°", Signed(l.skew) + "°",
                    Thousands(std::lround(l.range)), Fixed(1000 * l.range / kLight, 1)});
  }
  t.Print({"Pozíció", "Műhold", "Azimut", "Emelk.", "Elforg.", "km", "ms"}, rows);
  // The arc that stands above the horizon, and above 10 degrees.
  for (double limit : {0.0, 10.0}) {
    double lo = 0, hi = 0;
    for (double step = 0; step < 90; step += 0.01) {
      if (Point(kCities[0], kCities[0].lon + step).elevation >= limit) hi = step;
      if (Point(kCities[0], kCities[0].lon - step).elevation >= limit) lo = step;
    }
    std::printf("%.0f fok felett: %s és %s között\n", limit,
                PositionName(kCities[0].lon - lo).c_str(),
                PositionName(kCities[0].lon + hi).c_str());
  }
}

void PrintLnb() {
  // Worked examples: a frequency minus the local oscillator is what the receiver tunes.
  const int freqs[] = {10714, 10964, 11244, 11538, 11685, 11720,
                       11895, 12070, 12245, 12380, 12515, 12722};
  const int oscillators[] = {10000, 9750, 10600, 10750};
  Table t{{7, 7, 7, 7, 7, 7}, "rrrrrl"};
  std::vector<std::vector<std::string>> rows;
  for (int f : freqs) {
    std::vector<std::string> row{Thousands(f)};
    for (int lo : oscillators) {
      int ifreq = f - lo;
      bool in = ifreq >= 950 && ifreq <= 2150;
      row.push_back(in ? Thousands(ifreq) + (ifreq > 1750 ? "*" : " ") : "-  ");
    }
    row.push_back(f < 11700 ? "alsó" : "felső");
    rows.push_back(row);
  }
  t.Print({"Adás", "10,0", "9,75", "10,6", "10,75", "Ág"}, rows);

  Table bands{{17, 6, 11, 9}, "lrcc"};
  struct Band {
    const char* name;
    int lo, from, to;
  } kBands[] = {{"régi FSS", 10000, 10950, 11700},
                {"univerzális alsó", 9750, 10700, 11700},
                {"univerzális felső", 10600, 11700, 12750},
                {"DBS", 10750, 11700, 12500},
                {"Telecom", 11475, 12500, 12750}};
  std::vector<std::vector<std::string>> brows;
  for (const Band& b : kBands) {
    brows.push_back({b.name, Fixed(b.lo / 1000.0, 3),
                     Fixed(b.from / 1000.0, 2) + "-" + Fixed(b.to / 1000.0, 2),
                     std::to_string(b.from - b.lo) + "-" + std::to_string(b.to - b.lo)});
  }
  bands.Print({"LNB", "Oszc.", "Bemenet GHz", "KF MHz"}, brows);
}

void PrintDish() {
  // Gain and half-power beam width at 11.7 GHz with 60 % aperture efficiency.
  const double lambda = kLight * 1000 / 11.7e9 * 100;  // cm
  Table t{{6, 8, 9, 7, 7, 7}, "rrrrrr"};
  std::vector<std::vector<std::string>> rows;
  for (int d : {45, 60, 80, 90, 100, 120, 150, 180}) {
    double gain = 10 * std::log10(0.6 * std::pow(kPi * d / lambda, 2));
    double beam = 70 * lambda / d;
    auto loss = [&](double error) { return 12 * std::pow(error / beam, 2); };
    rows.push_back({std::to_string(d), Fixed(gain, 1), Fixed(beam, 2), Fixed(loss(0.5), 1),
                    Fixed(loss(1.0), 1), Fixed(loss(2.0), 1)});
  }
  t.Print({"cm", "dBi", "fok", "0,5°", "1°", "2°"}, rows);
  std::printf("hullámhossz 11,7 GHz-en: %s cm\n", Fixed(lambda, 2).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string what = argc > 1 ? argv[1] : "";
  if (what.empty() || what == "plan") PrintPlan();
  if (what.empty() || what == "channels") PrintChannels();
  if (what.empty() || what == "budapest") PrintBudapest();
  if (what.empty() || what == "pointing") PrintPointing();
  if (what.empty() || what == "lnb") PrintLnb();
  if (what.empty() || what == "dish") PrintDish();
  return 0;
}
