// make_stroke_font: the build-time converter that writes one of the kernel's stroked faces
// (the format in platform/kernel/stroke_font.h) from Hershey fonts in the .jhf format of Debian's
// hershey-fonts-data. The build runs it once for each of fonts 1..4.
//
//   make_stroke_font OUTPUT FACE.jhf SCALE_X SCALE_Y [CODE=SOURCE.jhf:CHAR]...
//
// Glyph k of FACE.jhf draws byte 32 + k. Each CODE=SOURCE.jhf:CHAR puts the glyph that
// SOURCE.jhf has for CHAR (a byte, as a number) at byte CODE instead, to mend or add a glyph.
// The scales are pixels per 1000 Hershey units at size 4.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/safe_file.h"
#include "platform/kernel/stroke_font.h"

namespace {

constexpr int FirstCode = 32;     // glyph 0 of a .jhf file is the space
constexpr char Origin = 'R';      // a coordinate is its character's distance from 'R'
constexpr int HeaderColumns = 8;  // 5 columns of glyph number, 3 of pair count
constexpr int NumberColumns = 5;
constexpr int CountColumns = 3;
// The text's top line lies this many units above the capitals' top. The layouts place their
// texts by top-left corners that only work out with this much room above the capitals.
constexpr int TopLineAboveCaps = 14;
constexpr char CapitalForTop = 'H';

struct UnitPoint {
    int X, Y;
};

struct Glyph {
    int Left = 0, Right = 0;
    std::vector<std::vector<UnitPoint>> Strokes;
};

[[noreturn]] void Fail(const std::string& message) {
    std::cerr << "make_stroke_font: " << message << '\n';
    std::exit(1);
}

// Reads a .jhf file. A record longer than a line continues on the lines after it.
std::vector<Glyph> ReadHershey(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) Fail("cannot read " + path);
    std::vector<Glyph> glyphs;
    std::string record, line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (record.empty() && line.empty()) continue;
        record += line;
        if (record.size() < HeaderColumns)
            Fail(path + ":" + std::to_string(lineNumber) + ": short record");
        const int pairs = std::atoi(record.substr(NumberColumns, CountColumns).c_str());
        if (pairs < 1) Fail(path + ":" + std::to_string(lineNumber) + ": bad pair count");
        const std::size_t length = HeaderColumns + 2 * static_cast<std::size_t>(pairs);
        if (record.size() < length) continue;  // wrapped: the rest is on the next line
        Glyph glyph;
        glyph.Left = record[HeaderColumns] - Origin;
        glyph.Right = record[HeaderColumns + 1] - Origin;
        glyph.Strokes.emplace_back();
        for (std::size_t i = HeaderColumns + 2; i + 1 < length; i += 2) {
            if (record[i] == ' ' && record[i + 1] == Origin) {
                glyph.Strokes.emplace_back();  // pen up
            } else {
                glyph.Strokes.back().push_back({record[i] - Origin, record[i + 1] - Origin});
            }
        }
        std::erase_if(glyph.Strokes, [](const auto& stroke) { return stroke.empty(); });
        glyphs.push_back(std::move(glyph));
        record.clear();
    }
    if (!record.empty()) Fail(path + ": the last record is cut short");
    return glyphs;
}

const Glyph& GlyphFor(const std::vector<Glyph>& face, int code, const std::string& path) {
    const int index = code - FirstCode;
    if (index < 0 || index >= static_cast<int>(face.size())) {
        Fail(path + " has no glyph for byte " + std::to_string(code));
    }
    return face[static_cast<std::size_t>(index)];
}

int ParseNumber(const std::string& text, int lo, int hi, const char* what) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || value < lo || value > hi) {
        Fail(std::string("bad ") + what + ": " + text);
    }
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        Fail("usage: make_stroke_font OUTPUT FACE.jhf SCALE_X SCALE_Y [CODE=SOURCE.jhf:CHAR]...");
    }
    const std::string output = argv[1], facePath = argv[2];
    const int scaleX = ParseNumber(argv[3], 1, 10000, "scale");
    const int scaleY = ParseNumber(argv[4], 1, 10000, "scale");

    const std::vector<Glyph> face = ReadHershey(facePath);
    std::map<int, Glyph> glyphs;
    std::map<int, std::string> origins;
    for (std::size_t k = 0; k < face.size(); ++k) {
        glyphs[FirstCode + static_cast<int>(k)] = face[k];
    }
    for (int i = 5; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t equals = arg.find('='), colon = arg.rfind(':');
        if (equals == std::string::npos || colon == std::string::npos || colon < equals) {
            Fail("bad glyph argument: " + arg);
        }
        const int code = ParseNumber(arg.substr(0, equals), 0, 255, "byte");
        const std::string source = arg.substr(equals + 1, colon - equals - 1);
        const int ch = ParseNumber(arg.substr(colon + 1), 0, 255, "byte");
        glyphs[code] = GlyphFor(ReadHershey(source), ch, source);
        const std::size_t slash = source.rfind('/');
        origins[code] = source.substr(slash == std::string::npos ? 0 : slash + 1) + "'s byte " +
                        std::to_string(ch);
    }

    int capTop = 0;
    for (const auto& stroke : GlyphFor(face, CapitalForTop, facePath).Strokes) {
        for (const UnitPoint& p : stroke) capTop = std::min(capTop, p.Y);
    }
    const int top = capTop - TopLineAboveCaps;
    int bottom = top + 1;
    for (const auto& [code, glyph] : glyphs) {
        for (const auto& stroke : glyph.Strokes) {
            for (const UnitPoint& p : stroke) {
                // The kernel refuses a face whose ink leaves a glyph's box, so say which one.
                if (p.X < glyph.Left || p.X > glyph.Right || p.Y < top) {
                    Fail(facePath + ": the ink of byte " + std::to_string(code) +
                         " leaves its box; mend it with CODE=SOURCE.jhf:CHAR");
                }
                bottom = std::max(bottom, p.Y);
            }
        }
    }

    std::ostringstream out;
    out << StrokeFontMagic << '\n';
    const std::string faceName = facePath.substr(facePath.rfind('/') + 1);
    out << "# A stroked face of keypaint, converted at build time from " << faceName
        << " of Debian's\n# hershey-fonts-data";
    for (const auto& [code, origin] : origins) out << "; byte " << code << " from " << origin;
    out << ".\n# The Hershey fonts were created by Dr. A. V. Hershey at the U.S. National Bureau "
           "of\n"
           "# Standards; the data format was created by James Hurt, Cognition, Inc.\n";
    out << "scale " << scaleX << ' ' << scaleY << '\n';
    out << "top " << top << '\n';
    out << "bottom " << bottom << '\n';
    out << "glyphs " << glyphs.size() << '\n';
    for (const auto& [code, glyph] : glyphs) {
        out << code << ' ' << glyph.Left << ' ' << glyph.Right;
        for (const auto& stroke : glyph.Strokes) {
            out << " |";
            for (const UnitPoint& p : stroke) out << ' ' << p.X << ',' << p.Y;
        }
        out << '\n';
    }

    // Written whole or not at all, so a failed build leaves no half a font behind.
    OutputFile file(output, FileMode::Replace);
    file.Write(out.str());
    if (const FileResult written = file.Commit(); !written) Fail(written.Error);
    return 0;
}
