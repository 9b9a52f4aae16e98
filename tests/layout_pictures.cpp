// layout-pictures: draws each fixed layout, sheets of every glyph of every face, and a list of
// the ink box of every text into a folder, for a person to look at when a layout or a font
// changes. `cmake --build build --target layout-pictures` writes them to build/pictures/.
//
//   layout-pictures DATA_FOLDER OUTPUT_FOLDER
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/files/png_writer.h"
#include "platform/kernel/graph.h"
#include "tests/platform/kernel/ink.h"
#include "tests/platform/kernel/layouts.h"

namespace {

namespace fs = std::filesystem;
using namespace layouts;

// A text for the ink list: bytes outside printable ASCII as \xNN.
std::string Printable(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 32 && byte < 127) {
            out += ch;
        } else {
            constexpr char Hex[] = "0123456789ABCDEF";
            out += {'\\', 'x', Hex[byte >> 4], Hex[byte & 15]};
        }
    }
    return out;
}

bool Save(const Screen& screen, const fs::path& path) {
    const FileResult written = WritePng(path.string(), screen);
    if (!written) std::cerr << "layout-pictures: " << written.Error << "\n";
    return static_cast<bool>(written);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: layout-pictures DATA_FOLDER OUTPUT_FOLDER\n";
        return 2;
    }
    static Screen screen;
    Graph g(screen, nullptr);
    if (g.Open(argv[1]) != GraphOk) {
        std::cerr << "layout-pictures: no driver and fonts in '" << argv[1] << "'\n";
        return 1;
    }
    const fs::path folder = argv[2];
    std::error_code error;
    fs::create_directories(folder, error);
    bool ok = true;

    // Each layout, and the ink box of each of its texts drawn alone.
    std::ofstream inks(folder / "layout-ink.txt");
    for (const Layout& layout : AllLayouts()) {
        for (const LayoutText& t : layout.Texts) {
            g.ClearDevice();
            g.SetColor(15);
            g.SetTextStyle(t.Font, 0, t.Size);
            g.OutTextXY(t.X, t.Y, t.Text);
            inks << layout.Name << "  font " << t.Font << " size " << t.Size << " at " << t.X << ","
                 << t.Y << "  \"" << Printable(t.Text) << "\"  ink " << InkOf(screen) << '\n';
        }
        g.ClearDevice();
        layout.Background(g);
        for (const Furniture& f : layout.Lines) f.Draw(g, f.Colour);
        for (const LayoutText& t : layout.Texts) {
            g.SetColor(t.Colour);
            g.SetTextStyle(t.Font, 0, t.Size);
            g.OutTextXY(t.X, t.Y, t.Text);
        }
        ok &= Save(screen, folder / ("layout-" + std::string(layout.Name) + ".png"));
    }

    // Font 0's 256 glyphs at size 2, sixteen to a row.
    g.ClearDevice();
    g.SetColor(15);
    g.SetTextStyle(0, 0, 2);
    for (int code = 0; code < 256; ++code) {
        const char ch = static_cast<char>(code);
        g.OutTextXY(16 + (code % 16) * 36, 16 + (code / 16) * 28, std::string_view(&ch, 1));
    }
    ok &= Save(screen, folder / "font-0.png");

    // Every glyph of each stroked face at sizes 4 and 7.
    for (int font = 1; font <= 4; ++font) {
        g.ClearDevice();
        g.SetColor(15);
        int y = 4;
        for (const int size : {4, 7}) {
            g.SetTextStyle(font, 0, size);
            for (int row = 0; row < 4; ++row) {
                std::string line;
                for (int code = 32 + row * 24; code < 32 + (row + 1) * 24 && code < 128; ++code)
                    line += static_cast<char>(code);
                if (row == 3) line += '\xE1';
                g.OutTextXY(8, y, line);
                y += g.TextHeight(line);
            }
        }
        ok &= Save(screen, folder / ("font-" + std::to_string(font) + ".png"));
    }
    inks.close();
    if (!inks) {
        std::cerr << "layout-pictures: cannot write " << (folder / "layout-ink.txt") << "\n";
        ok = false;
    }
    if (ok) std::cout << "layout-pictures: wrote the pictures to " << folder.string() << "\n";
    return ok ? 0 : 1;
}
