// brimstow-gen: writes a deterministic simulator installation for the benchmark.
//
//   brimstow-gen <out-folder> <small|typical|large|AIRCRAFT:GAUGES> [seed]
//
// <out-folder>/FS2002 is the simulator folder (Aircraft, Gauges, fs2002.exe),
// <out-folder>/Brimstow holds the exclusion file sysgau.txt, and
// <out-folder>/manifest.txt tells what was written and what Scan and Find must
// find in it: the generator applies the gauge-line rules to every line it
// writes, so the benchmark can check the program's answers as well as time
// them. Same seed and size, same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// splitmix64: the standard distributions differ between libraries, this does not.
struct Rng {
    uint64_t s;
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int range(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); } // inclusive
    double real() { return double(next() >> 11) / double(1ull << 53); }
    bool chance(double p) { return real() < p; }
    template <class T> const T& pick(const std::vector<T>& v) { return v[next() % v.size()]; }
};

// ASCII and the Windows-1252 letters \xE0 to \xFE (less \xF7), which some
// gauge names hold as bytes that are not UTF-8.
std::string upper(std::string s) {
    for (char& ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
            ch = char(b - 0x20);
    }
    return s;
}
std::string lower(std::string s) {
    for (char& ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
            ch = char(b + 0x20);
    }
    return s;
}

// The names one line yields, as the scanner reads it (ASCII is enough here:
// the generator writes non-ASCII bytes only in comments).
void lineNames(const std::string& line, bool findMode, std::vector<std::string>& out,
               bool& isGaugeLine) {
    out.clear();
    size_t p = 0;
    while (p < line.size() && line[p] == ' ')
        ++p;
    const std::string L = upper(line.substr(p));
    isGaugeLine = L.compare(0, 5, "GAUGE") == 0 ||
                  (!L.empty() && L[0] == '\'' && L.find("GAUGE", 1) != std::string::npos);
    if (!isGaugeLine)
        return;
    const size_t e = L.find('='), c = L.find(',');
    const size_t e1 = e == std::string::npos ? 0 : e + 1; // 1-based, 0 = none
    if (c == std::string::npos || c + 1 <= e1)
        return;
    std::string T = L.substr(e1, c - e1);
    const size_t b = T.find_first_not_of(' ');
    T = b == std::string::npos ? std::string() : T.substr(b, T.find_last_not_of(' ') - b + 1);
    if (findMode && T.find('!') != std::string::npos)
        T = T.substr(0, T.find('!'));
    if (!T.empty() && (T[0] == '\'' || T[0] == ';'))
        return;
    std::string S = T + "!", name;
    for (char ch : S) {
        if (ch == '!') {
            out.push_back(name);
            name += '.';
        } else {
            name += ch;
        }
    }
}

const std::vector<std::string> kMakers = {
    "Cessna",   "Beech",    "Piper",    "Mooney",   "B737",      "Lear45",   "DC3",     "Dash8",
    "King",     "Bendix",   "Garmin",   "Collins",  "Shorts360", "DLA",      "FS2Crew", "Tactic",
    "Ifly",     "Wilco",    "PSS",      "Dreamflt", "Eaglesoft", "Carenado", "Flt1",    "RealAir",
    "Aerosoft", "FSD",      "Majestic", "Spitfire", "Hampden",   "Swift",    "LVLD",    "B767",
    "Concorde", "Fokker",   "Saab340",  "ATR72",    "MD80",      "Tu154",    "Yak40",   "Il62",
    "A320",     "CRJ",      "Citation", "Baron",    "Bonanza",   "Extra300", "Sopwith", "Vickers",
    "Avro",     "Lockheed", "Boeing",   "Douglas",  "Grumman",   "Sikorsky", "Bell206", "Robinson"};
const std::vector<std::string> kParts = {
    "ASI",   "Radios", "Nav",   "Gps",     "ADF",      "Fuel",   "Engine",   "Autopilot",
    "Annun", "Switch", "Clock", "Compass", "Elec",     "Hyd",    "Overhead", "Pedestal",
    "Glare", "Yoke",   "Trim",  "Flaps",   "Gear",     "Lights", "Warn",     "Oxygen",
    "Press", "Deice",  "Radar", "Tcas",    "Efis",     "Fms",    "Mcp",      "Eicas",
    "Hsi",   "Rmi",    "Dme",   "Xpndr",   "Comm",     "Audio",  "Cabin",    "Door",
    "Apu",   "Bleed",  "Vsi",   "Alt",     "Attitude", "Tach",   "Manifold", "Egt"};
const std::vector<std::string> kSubs = {"Attitude",
                                        "Airspeed",
                                        "Altimeter",
                                        "Avionics Switch",
                                        "Kneeboard Icon",
                                        "COMM1",
                                        "COMM2",
                                        "NAV1",
                                        "NAV2",
                                        "bendix_KY97A",
                                        "Radio_KDI572_DME.xml",
                                        "Voltmeter",
                                        "FlightMap",
                                        "Fuel_Quantity",
                                        "Oil_Pressure",
                                        "Oil_Temp",
                                        "EGT",
                                        "Tachometer",
                                        "Clock",
                                        "Compass",
                                        "Turn_Coordinator",
                                        "Vertical_Speed",
                                        "Heading",
                                        "Flaps",
                                        "Gear_Lever",
                                        "Master_Switch",
                                        "Magnetos",
                                        "Landing_Lights",
                                        "Pitot_Heat",
                                        "Parking_Brake",
                                        "Annunciator",
                                        "Autopilot",
                                        "Transponder",
                                        "ADF",
                                        "DME",
                                        "GPS_500",
                                        "Yoke",
                                        "Trim_Wheel",
                                        "Suction",
                                        "Ammeter",
                                        "Fuel_Selector",
                                        "Mixture",
                                        "Throttle",
                                        "Prop",
                                        "Carb_Heat",
                                        "OH_CPT",
                                        "FCS_Main",
                                        "Keystrokes",
                                        "xml2ipc",
                                        "Sound",
                                        "Radar",
                                        "P04_radar",
                                        "FS2Crew_Icon",
                                        "Map Icon",
                                        "ATC Icon",
                                        "GPS Icon",
                                        "Main Panel Icon",
                                        "Varwatcher",
                                        "fuel_dump",
                                        "Chrono"};
const std::vector<std::string> kComments = {"Main control",     "radios",
                                            "F-35 HUD",         "this first",
                                            "Main FCS gauge",   "VC gauges",
                                            "2D panel",         "night lighting",
                                            "do not edit",      "by \xA9 1999 the panel maker",
                                            "\xE9lectrique",    "r\xE9glage altim\xE8tre",
                                            "fixed for FS2002", "overhead"};
const std::vector<std::string> kWindowNames = {
    "Main Panel", "Radio Stack", "GPS", "Throttle Quadrant", "Overhead",  "Compass",
    "Mini Panel", "Annunciator", "Map", "Fuel Panel",        "Autopilot", "Kneeboard"};

struct Gauge {
    std::string base;              // the gauge file's base name as its maker spelled it
    std::string disk;              // the file name on disk, in another letter case
    std::string twin;              // "" or a second file of the name in yet another case
    bool twinInGAUGES = false;     // the twin lies in GAUGES beside Gauges
    bool onlyInGAUGES = false;     // the gauge's one file lies in GAUGES
    std::vector<std::string> subs; // gauge names inside it; empty: referred to by file only
    bool installed = true;
    bool cab = false;
    uint64_t size = 0;
};

// A letter case that differs from `s` (when `s` has letters at all).
std::string otherCase(Rng& rng, const std::string& s) {
    std::string t;
    switch (rng.range(0, 3)) {
    case 0:
        t = upper(s);
        break;
    case 1:
        t = lower(s);
        break;
    case 2:
        t = s;
        for (char& ch : t)
            if (rng.chance(0.3))
                ch = ch >= 'a' && ch <= 'z' ? char(ch - 32)
                                            : (ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch);
        break;
    default:
        t = upper(s.substr(0, 1)) + lower(s.substr(1));
    }
    if (t == s)
        t = t == upper(s) ? lower(s) : upper(s);
    return t;
}

struct Totals {
    long aircraft = 0, gaugeFiles = 0, panelFiles = 0, panelBytes = 0, gaugeLines = 0;
    long foldersListed = 0, allFiles = 0, allBytes = 0;
    std::unordered_set<std::string> scanNames, findNames;
};

class Writer {
public:
    Writer(uint64_t seed, int aircraftCount, int gaugeCount)
        : rng{seed * 0x2545F4914F6CDD1Dull + 17}, nAircraft(aircraftCount), nGauges(gaugeCount) {}
    int run(const fs::path& out);

private:
    Rng rng;
    int nAircraft, nGauges;
    std::vector<Gauge> gauges;
    std::vector<int> popular, used, missing, cabs, special;
    std::vector<std::vector<int>> owned; // per aircraft
    Totals tot;

    void makeGauges();
    void writeGauges(const fs::path& dir, const fs::path& second);
    void writeAircraft(const fs::path& dir, int index);
    std::string gaugeRef(int g, int sub);
    std::string gaugeLine(int number, int g, int sub);
    void writeText(const fs::path& file, const std::vector<std::string>& lines, bool panel);
    void writeBlob(const fs::path& file, int bytes);
    void account(const std::vector<std::string>& lines);
};

void Writer::makeGauges() {
    const int nUsed = std::max(4, int(nGauges * 0.62));
    const int nPopular = std::max(6, nUsed / 100);
    const int nMissing = std::max(3, nGauges / 60);
    const int nCab = std::max(2, nGauges / 150);
    const int total = nGauges + nMissing + nCab;
    for (int i = 0; i < total; ++i) {
        Gauge g;
        const std::string& maker = rng.pick(kMakers);
        const std::string& part = rng.pick(kParts);
        const int style = rng.range(0, 99);
        if (style < 2) // dotted names, as some makers number their releases
            g.base =
                maker + "_Sim.r" + std::to_string(100 + i % 900) + "." + part + std::to_string(i);
        else if (style < 40)
            g.base = maker + "_" + part + std::to_string(i);
        else if (style < 70)
            g.base = maker + part + std::to_string(i);
        else
            g.base = lower(maker) + "_" + lower(part) + "_" + std::to_string(i);
        if (i % 151 == 11) // a name from an old archive, in Windows-1252 bytes
            g.base = "R\xE9gulateur_" + maker + std::to_string(i);
        const bool isPopular = i < nPopular;
        int nsub;
        if (isPopular) {
            nsub = rng.range(3, 8);
        } else {
            const int r = rng.range(0, 99);
            nsub = r < 45 ? 0 : r < 75 ? 1 : r < 90 ? 2 : r < 97 ? 3 : 4;
        }
        std::set<std::string> seen;
        while (int(g.subs.size()) < nsub) {
            std::string s = rng.pick(kSubs);
            if (seen.insert(upper(s)).second)
                g.subs.push_back(s);
        }
        g.disk = otherCase(rng, g.base);
        // Sizes of real gauge files: a few kilobytes to half a megabyte.
        const double r = rng.real();
        g.size = uint64_t(6000 + r * r * r * 600000);
        // Twins: two files whose names differ only in case, each a gauge
        // file of its own, now and then in a second folder GAUGES.
        if (i < nGauges && i % 67 == 3) {
            g.twin = g.disk == upper(g.base) ? lower(g.base) : upper(g.base);
            g.twinInGAUGES = i % 2 == 1;
        } else if (i < nGauges && i % 173 == 5) {
            g.onlyInGAUGES = true;
        }
        if (i < nGauges) {
            if (isPopular)
                popular.push_back(i);
            else if (i < nUsed)
                used.push_back(i);
        } else if (i < nGauges + nMissing) {
            g.installed = false;
            missing.push_back(i);
        } else {
            g.cab = true;
            g.installed = false;
            cabs.push_back(i);
        }
        gauges.push_back(std::move(g));
    }
    // Every used gauge that is not a popular one belongs to one aircraft,
    // which refers to it for sure.
    owned.assign(size_t(nAircraft), {});
    for (size_t k = 0; k < used.size(); ++k)
        owned[k * size_t(nAircraft) / used.size()].push_back(used[k]);
}

void Writer::writeBlob(const fs::path& file, int bytes) {
    std::string data(size_t(bytes), '\0');
    for (char& ch : data)
        ch = char(rng.next() & 0xFF);
    std::ofstream(file, std::ios::binary).write(data.data(), std::streamsize(data.size()));
    ++tot.allFiles;
    tot.allBytes += bytes;
}

void Writer::account(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    bool isGauge = false;
    for (const std::string& line : lines) {
        lineNames(line, false, names, isGauge);
        if (isGauge)
            ++tot.gaugeLines;
        tot.scanNames.insert(names.begin(), names.end());
        lineNames(line, true, names, isGauge);
        tot.findNames.insert(names.begin(), names.end());
    }
}

// Writes lines with the line ends and encodings real panel files have.
void Writer::writeText(const fs::path& file, const std::vector<std::string>& lines, bool panel) {
    const int endStyle = rng.range(0, 99); // CR LF, LF, or both mixed
    const bool finalEnd = rng.chance(0.8);
    std::string data;
    for (size_t i = 0; i < lines.size(); ++i) {
        data += lines[i];
        if (i + 1 == lines.size() && !finalEnd)
            break;
        const bool crlf = endStyle < 80 || (endStyle >= 95 && rng.chance(0.5));
        data += crlf ? "\r\n" : "\n";
    }
    if (panel && rng.chance(1.0 / 300)) { // UTF-16LE with a byte-order mark
        std::string wide = "\xFF\xFE";
        for (char ch : data) {
            wide += ch;
            wide += '\0';
        }
        data.swap(wide);
    }
    std::ofstream(file, std::ios::binary).write(data.data(), std::streamsize(data.size()));
    ++tot.allFiles;
    tot.allBytes += long(data.size());
    if (panel) {
        ++tot.panelFiles;
        tot.panelBytes += long(data.size());
        account(lines);
    }
}

std::string Writer::gaugeRef(int gi, int sub) {
    const Gauge& g = gauges[size_t(gi)];
    std::string file = g.base;
    if (rng.chance(0.1)) // one gauge file in two letter cases within one panel
        file = otherCase(rng, file);
    if (sub < 0 || g.subs.empty())
        return file;
    std::string ref = file + "!" + g.subs[size_t(sub) % g.subs.size()];
    if (rng.chance(0.002))
        ref += "!Left";
    return ref;
}

std::string Writer::gaugeLine(int number, int gi, int sub) {
    char key[32];
    const int keyStyle = rng.range(0, 99);
    std::snprintf(key, sizeof key,
                  keyStyle < 85   ? "gauge%02d"
                  : keyStyle < 95 ? "Gauge%02d"
                                  : "GAUGE%02d",
                  number);
    const std::string ref = gaugeRef(gi, sub);
    const int x = rng.range(-50, 1000), y = rng.range(-20, 700), w = rng.range(10, 400),
              h = rng.range(10, 300);
    const int form = rng.range(0, 999);
    std::string s;
    auto num = [](int v) { return std::to_string(v); };
    if (form < 450)
        s = std::string(key) + "=" + ref + ", " + num(x) + "," + num(y) + "," + num(w) + "," +
            num(h);
    else if (form < 600)
        s = std::string(key) + "=" + ref + ",  " + num(x) + ", " + num(y) + " ," + num(w) + ",   " +
            num(h);
    else if (form < 680)
        s = std::string(key) + "=" + ref + ",\t\t\t" + num(x) + ",\t\t" + num(y) +
            (rng.chance(0.5) ? "\t" : "");
    else if (form < 730)
        s = std::string(key) + "\t\t\t\t= " + ref + ", \t\t\t" + num(x) + ",   " + num(y) + ", " +
            num(w) + ", " + num(h);
    else if (form < 770)
        s = std::string(key) + "= " + ref + ", \t\t" + num(x) + ", " + num(y) + ", " + num(w);
    else if (form < 820)
        s = std::string(key) + "=" + ref + ",  " + num(x) + "," + num(y) + " // " +
            rng.pick(kComments);
    else if (form < 850)
        s = std::string(key) + "=" + ref + ", " + num(x) + "," + num(y) + "," + num(w) + "; " +
            rng.pick(kComments);
    else if (form < 870)
        s = std::string(key) + "=" + ref + ", // " + rng.pick(kComments);
    else if (form < 890)
        s = std::string(key) + "=" + ref + ",  " + num(x) + "," + num(y) + ",";
    else if (form < 910)
        s = std::string(key) + "=" + ref + ", " + num(x) + "," + num(y) + "," + num(w) + "," +
            num(h) + ", L #1 MAIN";
    else if (form < 930)
        s = "   " + std::string(key) + "=" + ref + ", " + num(x) + "," + num(y);
    else if (form < 950)
        s = std::string(key) + " = " + ref + " , " + num(x) + "," + num(y) + "," + num(w) + "," +
            num(h) + ", 0";
    else if (form < 965) // put out of use with an apostrophe: still counts
        s = "'" + std::string(key) + "=" + ref + ", " + num(x) + "," + num(y);
    else if (form < 980) // put out of use with slashes or a semicolon: does not count
        s = (rng.chance(0.5) ? "//" : "; ") + std::string(key) + "=" + ref + ", " + num(x) + "," +
            num(y);
    else if (form < 990)
        s = "htmlgauge" + std::to_string(number) + "=" + ref + ", " + num(x) + "," + num(y);
    else if (form < 995) // indented with a TAB: no gauge line
        s = "\t" + std::string(key) + "=" + ref + ", " + num(x) + "," + num(y);
    else if (form < 998) // no comma: yields nothing
        s = std::string(key) + "=" + ref;
    else
        s = std::string(key) + "=" + ref + "," + num(x) + "," + num(y) + "," + num(w) + "," +
            num(h) + ",CP";
    return s;
}

void Writer::writeAircraft(const fs::path& root, int index) {
    const std::string& maker = rng.pick(kMakers);
    std::string name =
        maker + (rng.chance(0.3) ? " " : "_") + rng.pick(kParts) + "_" + std::to_string(index);
    if (rng.chance(0.05))
        name = "FS2002 " + name; // a space in a folder name
    const fs::path dir = root / name;
    fs::create_directories(dir);
    ++tot.aircraft;
    ++tot.foldersListed;

    const int panelStyle = rng.range(0, 99);
    const std::string panelDir = panelStyle < 70   ? "panel"
                                 : panelStyle < 90 ? "Panel"
                                 : panelStyle < 95 ? "PANEL"
                                                   : "panel.1";
    std::vector<std::string> acfg = {"[fltsim.0]",
                                     "title=" + name,
                                     "sim=" + maker,
                                     "model=",
                                     "panel=" + std::string(panelDir == "panel.1" ? "1" : ""),
                                     "sound=",
                                     "texture=",
                                     "kb_checklists=" + maker + "_check",
                                     "atc_id=N" + std::to_string(1000 + index),
                                     "atc_airline=",
                                     "atc_flight_number=",
                                     "ui_manufacturer=" + maker,
                                     "ui_type=" + rng.pick(kParts),
                                     "ui_variation=Default",
                                     "description=Generated aircraft.",
                                     "",
                                     "[General]",
                                     "atc_type=" + upper(maker),
                                     "atc_model=" + upper(maker.substr(0, 4)),
                                     "editable=1",
                                     "performance=Cruise 140 kts",
                                     "",
                                     "[WEIGHT_AND_BALANCE]",
                                     "max_gross_weight = 2558",
                                     "empty_weight = 1454",
                                     "reference_datum_position = 0, 0, 0",
                                     "empty_weight_CG_position = -0.82, 0, 0",
                                     "max_number_of_stations = 4",
                                     "station_load.0 = 170, 0.0, -1.0, 0.0",
                                     "",
                                     "[gear_warning_system]",
                                     "gear_warning_available=0",
                                     "",
                                     "[Views]",
                                     "eyepoint=-0.76, -1.1, 1.77"};
    writeText(dir / (rng.chance(0.8) ? "aircraft.cfg" : "Aircraft.cfg"), acfg, false);

    // Folders Scan passes over.
    fs::create_directories(dir / (rng.chance(0.7) ? "sound" : "SOUND"));
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_directory() && upper(e.path().filename().string()) == "SOUND") {
            writeText(e.path() / "sound.cfg", {"[fltsim]", "alias=Generic\\sound"}, false);
            writeBlob(e.path() / "engine.wav", rng.range(200, 800));
        }
    const fs::path model = dir / (rng.chance(0.7) ? "model" : "MODEL");
    fs::create_directories(model);
    writeBlob(model / (lower(maker) + ".mdl"), rng.range(2000, 8000));
    writeText(model / "model.cfg", {"[models]", "normal=" + lower(maker)}, false);
    const fs::path tex = dir / (rng.chance(0.7) ? "texture" : "TEXTURE");
    fs::create_directories(tex);
    for (int t = 0; t < 3; ++t)
        writeBlob(tex / ("t" + std::to_string(t) + ".bmp"), rng.range(500, 2000));
    if (rng.chance(0.2)) {
        const fs::path tex2 = dir / (rng.chance(0.5) ? "texture.blue" : "Textures");
        fs::create_directories(tex2);
        writeBlob(tex2 / "t0.bmp", rng.range(500, 2000));
    }
    if (rng.chance(0.1)) { // a folder that is entered and holds no panel
        fs::create_directories(dir / "Documentation");
        ++tot.foldersListed;
        writeText(dir / "Documentation" / "readme.txt", {"Read me.", "Fly safely."}, false);
    }

    // The panel.
    const fs::path pdir = dir / panelDir;
    fs::create_directories(pdir);
    ++tot.foldersListed;
    writeBlob(pdir / "panel.bmp", rng.range(1000, 4000));
    const int nLines = rng.range(20, 300);
    std::vector<std::pair<int, int>> refs; // (gauge, sub)
    for (int g : owned[size_t(index)]) {
        const int ns = int(gauges[size_t(g)].subs.size());
        if (ns == 0)
            refs.push_back({g, -1});
        for (int s = 0; s < ns; ++s)
            refs.push_back({g, s});
    }
    while (int(refs.size()) < nLines) {
        const int r = rng.range(0, 999);
        int g;
        if (r < 550 || owned[size_t(index)].empty())
            g = rng.pick(popular);
        else if (r < 900)
            g = rng.pick(owned[size_t(index)]);
        else if (r < 980)
            g = rng.pick(used);
        else if (r < 988)
            g = rng.pick(missing);
        else if (r < 996)
            g = rng.pick(cabs);
        else {
            refs.push_back({-1, rng.range(0, 2)});
            continue;
        }
        refs.push_back({g, rng.range(0, 9)});
    }
    // Shuffle, keeping a panel's own gauges early (they are the main panel).
    for (size_t i = refs.size() - 1; i > 0; --i)
        if (rng.chance(0.7))
            std::swap(refs[i], refs[rng.next() % (i + 1)]);

    const int nWin = rng.range(1, std::min(8, 1 + nLines / 15));
    const bool vc = rng.chance(0.4);
    std::vector<std::string> lines = {"// Panel Configuration file", "// " + name,
                                      "// Copyright (c) 2002 " + maker + " Simulations", "",
                                      "[Window Titles]"};
    for (int w = 0; w < nWin; ++w) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Window%02d=", w);
        lines.push_back(buf + kWindowNames[size_t(w) % kWindowNames.size()]);
    }
    lines.push_back("");
    size_t next = 0;
    const int nSections = nWin + (vc ? 2 : 0);
    for (int w = 0; w < nSections; ++w) {
        char buf[64];
        if (w < nWin) {
            std::snprintf(buf, sizeof buf, "[Window%02d]", w);
            lines.push_back(buf);
            lines.push_back("file=" + std::string(w == 0 ? "panel.bmp" : ""));
            lines.push_back("size_mm=" + std::to_string(rng.range(200, 1024)));
            lines.push_back("window_size_ratio=1.000");
            lines.push_back("position=" + std::to_string(rng.range(0, 8)));
            lines.push_back("visible=" + std::to_string(w == 0 ? 1 : rng.range(0, 1)));
            lines.push_back("ident=" + std::to_string(10000 + w));
        } else {
            std::snprintf(buf, sizeof buf, rng.chance(0.5) ? "[VCockpit%02d]" : "[Vcockpit%02d]",
                          w - nWin + 1);
            lines.push_back(buf);
            lines.push_back("Background_color=0,0,0");
            lines.push_back("size_mm=512,512");
            lines.push_back("visible=0");
            lines.push_back("pixel_size=512,512");
            lines.push_back("texture=$" + lower(maker) + "_vc" + std::to_string(w - nWin));
        }
        lines.push_back("");
        const size_t share = (refs.size() - next) / size_t(nSections - w);
        int number = 0;
        for (size_t k = 0; k < share; ++k, ++next) {
            if (rng.chance(0.03))
                lines.push_back("// " + rng.pick(kComments));
            if (rng.chance(0.02))
                number += rng.range(2, 9); // gaps in the numbering
            const auto [g, s] = refs[next];
            if (g >= 0) {
                lines.push_back(gaugeLine(number++, g, s));
            } else if (s == 0) { // a sub-folder in the file part: never installed
                lines.push_back("gauge" + std::to_string(number++) + "=" + maker +
                                "2010\\Versions\\" + maker + "\\Gauges\\" + maker + "Crew!" +
                                maker + "_Icon,  615,296,136,50");
            } else if (s == 1) {
                lines.push_back("gauge" + std::to_string(number++) + "=rcb-gauges/" + lower(maker) +
                                "!xml2ipc,  0,0 // " + rng.pick(kComments));
            } else { // nothing but spaces between "=" and ","
                lines.push_back("gauge" + std::to_string(number++) + "=  , 0,0");
            }
        }
        lines.push_back("");
    }
    lines.insert(lines.end(), {"[Default View]", "X=0", "Y=0", "SIZE_X=8192", "SIZE_Y=2450", "",
                               "[Color]", "Day=255,255,255", "Night=223,0,0",
                               "Luminous=" + std::to_string(rng.range(100, 255)) + ",0,0"});

    const int fileStyle = rng.range(0, 99);
    const std::string panelFile = fileStyle < 85   ? "panel.cfg"
                                  : fileStyle < 95 ? "PANEL.CFG"
                                                   : "Panel.cfg";
    if (rng.chance(0.15)) { // a second panel file beside the first: both are read
        const size_t half = lines.size() / 2;
        std::vector<std::string> a(lines.begin(), lines.begin() + long(half));
        std::vector<std::string> b = {"// second panel"};
        b.insert(b.end(), lines.begin() + long(half), lines.end());
        writeText(pdir / panelFile, a, true);
        // Now and then the second file is the first one's twin (panel.cfg
        // beside PANEL.CFG): both are read.
        const int second = rng.range(0, 9);
        writeText(pdir / (second < 2   ? (panelFile == "panel.cfg" ? "PANEL.CFG" : "panel.cfg")
                          : second < 6 ? "panel_vc.cfg"
                                       : "Panel_2D.CFG"),
                  b, true);
    } else {
        writeText(pdir / panelFile, lines, true);
    }
    if (panelDir == "panel" && rng.chance(0.03)) { // a panel folder's twin, PANEL beside panel
        const fs::path twin = dir / "PANEL";
        fs::create_directories(twin);
        ++tot.foldersListed;
        std::vector<std::string> t = {"[Window00]", "size_mm=640,480"};
        for (int k = 0; k < 6; ++k) {
            const int g = k == 0 && !owned[size_t(index)].empty() ? owned[size_t(index)].front()
                                                                  : rng.pick(popular);
            t.push_back(gaugeLine(k, g, rng.range(0, 9)));
        }
        writeText(twin / "panel.cfg", t, true);
    }
    if (rng.chance(0.05)) // a checklist file of the same extension: read, yields nothing
        writeText(dir / "checklist.cfg",
                  {"[checklist]", "item.0=Master switch ON", "item.1=Fuel pump ON"}, true);
}

void Writer::writeGauges(const fs::path& dir, const fs::path& second) {
    fs::create_directories(dir);
    fs::create_directories(second);
    const auto write = [&](const fs::path& f, uint64_t size) {
        std::ofstream(f, std::ios::binary).write("MZ", 2);
        fs::resize_file(f, size); // sparse: Scan measures gauge files, it never reads them
    };
    for (const Gauge& g : gauges) {
        if (!g.installed && !g.cab)
            continue;
        const char* ext = g.cab             ? ".CAB"
                          : rng.chance(0.5) ? ".GAU"
                          : rng.chance(0.5) ? ".gau"
                                            : ".Gau";
        write((g.onlyInGAUGES ? second : dir) / (g.disk + ext), g.size);
        if (!g.cab)
            ++tot.gaugeFiles;
        if (!g.twin.empty()) {
            write((g.twinInGAUGES ? second : dir) / (g.twin + ext), g.size / 3 + 100);
            ++tot.gaugeFiles;
        }
    }
    writeText(dir / "readme.txt", {"Gauges of the default aircraft."}, false);
    writeBlob(dir / "old_radio.gaux", 300);
    writeBlob(dir / "Panel.dll", 5000);
    fs::create_directories(dir / "backup");
    writeBlob(dir / "backup" / "Old_ASI.GAU", 1000);
}

int Writer::run(const fs::path& out) {
    makeGauges();
    const fs::path sim = out / "FS2002";
    fs::create_directories(sim);
    writeBlob(sim / "fs2002.exe", 4096);
    const fs::path aircraft = sim / "Aircraft";
    fs::create_directories(aircraft);
    ++tot.foldersListed;
    // The last aircraft lies in a second folder AIRCRAFT beside Aircraft, as
    // an installer on a case-sensitive file system may leave it.
    const fs::path aircraftTwin = sim / "AIRCRAFT";
    if (nAircraft > 1) {
        fs::create_directories(aircraftTwin);
        ++tot.foldersListed;
    }
    for (int a = 0; a < nAircraft; ++a)
        writeAircraft(a + 1 == nAircraft && nAircraft > 1 ? aircraftTwin : aircraft, a);
    writeGauges(sim / "Gauges", sim / "GAUGES");

    // The exclusion file: a few popular gauges, a few unused ones, and names
    // that match nothing, in mixed case, with comments.
    std::vector<std::string> excl = {"; gauges Brimstow never offers for deletion", "sim_icons",
                                     "Bendix"};
    std::unordered_set<std::string> exclNames = {"SIM_ICONS", "BENDIX"};
    for (int k = 0; k < 4 && k < int(popular.size()); ++k) {
        excl.push_back(gauges[size_t(popular[size_t(k)])].base);
        exclNames.insert(upper(excl.back()));
    }
    for (int k = 0; k < 5; ++k) {
        const size_t gi = size_t(nGauges - 1 - k);
        if (gi < gauges.size() && gauges[gi].installed) {
            excl.push_back(lower(gauges[gi].base));
            exclNames.insert(upper(excl.back()));
        }
    }
    excl.push_back("; end");
    fs::create_directories(out / "Brimstow");
    {
        std::ofstream f(out / "Brimstow" / "sysgau.txt", std::ios::binary);
        for (const auto& l : excl)
            f << l << "\r\n";
    }

    // What Scan and Find must report: Scan lists and checks each gauge file,
    // twins each on their own.
    std::unordered_map<std::string, long> gau; // name -> files
    std::unordered_set<std::string> cab;
    for (const Gauge& g : gauges)
        if (g.installed)
            gau[upper(g.base)] += g.twin.empty() ? 1 : 2;
        else if (g.cab)
            cab.insert(upper(g.base));
    long unused = 0, missingCount = 0, scanNames = 0, findNames = 0;
    for (const auto& [g, files] : gau)
        if (!exclNames.count(g) && !tot.scanNames.count(g))
            unused += files;
    for (const auto& n : tot.scanNames)
        scanNames += !exclNames.count(n);
    for (const auto& n : tot.findNames) {
        if (exclNames.count(n))
            continue;
        ++findNames;
        if (!gau.count(n) && !cab.count(n))
            ++missingCount;
    }
    long installed = 0;
    for (const auto& [g, files] : gau)
        installed += exclNames.count(g) ? 0 : files;

    std::ofstream m(out / "manifest.txt");
    m << "aircraft=" << tot.aircraft << "\n"
      << "gauge_files=" << tot.gaugeFiles << "\n"
      << "panel_files=" << tot.panelFiles << "\n"
      << "panel_bytes=" << tot.panelBytes << "\n"
      << "gauge_lines=" << tot.gaugeLines << "\n"
      << "folders_listed=" << tot.foldersListed << "\n"
      << "all_files=" << tot.allFiles + tot.gaugeFiles << "\n"
      << "scan_names=" << scanNames << "\n"
      << "find_names=" << findNames << "\n"
      << "expect_installed=" << installed << "\n"
      << "expect_unused=" << unused << "\n"
      << "expect_missing=" << missingCount << "\n";
    if (scanNames > 32000)
        std::fprintf(stderr, "brimstow-gen: %ld distinct names, near the 32767 the tables hold\n",
                     scanNames);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: brimstow-gen <out-folder> <small|typical|large|AIRCRAFT:GAUGES> [seed]\n");
        return 2;
    }
    const std::string size = argv[2];
    int aircraft = 0, gaugeCount = 0;
    if (size == "small")
        aircraft = 50, gaugeCount = 300;
    else if (size == "typical")
        aircraft = 1000, gaugeCount = 3000;
    else if (size == "large")
        aircraft = 8000, gaugeCount = 20000;
    else if (std::sscanf(size.c_str(), "%d:%d", &aircraft, &gaugeCount) != 2 || aircraft < 1 ||
             gaugeCount < 10) {
        std::fprintf(stderr, "brimstow-gen: unknown size %s\n", size.c_str());
        return 2;
    }
    const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    const fs::path out = argv[1];
    if (fs::exists(out) && !fs::is_empty(out)) {
        std::fprintf(stderr, "brimstow-gen: %s is not empty\n", out.c_str());
        return 2;
    }
    try {
        return Writer(seed, aircraft, gaugeCount).run(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brimstow-gen: %s\n", e.what());
        return 1;
    }
}
