// The title's words, joined by middle dots. The colours are named as the help panel names them
// (p is purple); erase mode draws in index 0, so it is named by its mode rather than a colour.
#include "core/status_title.h"

#include <array>

#include "core/paint_state.h"
#include "platform/device/screen.h"

namespace {

constexpr std::array<std::string_view, ColourCount> ColourNames = {
    "black",     "blue",         "green",     "cyan",       "red",         "purple",
    "brown",     "light grey",   "dark grey", "light blue", "light green", "light cyan",
    "light red", "light purple", "yellow",    "white",
};

constexpr std::array<std::string_view, 4> StyleNames = {"solid", "dotted", "centre line", "dashed"};

constexpr std::string_view Dot = " · ";

}  // namespace

std::string ColourName(int colour) {
    if (colour < 0 || colour >= ColourCount) return "colour " + std::to_string(colour);
    return std::string(ColourNames[static_cast<std::size_t>(colour)]);
}

std::string StatusTitle(const PaintState& s, int background) {
    std::string title = s.EraseMode ? "erase" : ColourName(s.DrawColor);
    title += Dot;
    title += "width ";
    title += std::to_string(s.LineWidth);
    title += Dot;
    if (s.LineStyle >= 0 && s.LineStyle < static_cast<int>(StyleNames.size()))
        title += StyleNames[static_cast<std::size_t>(s.LineStyle)];
    else
        title += "style " + std::to_string(s.LineStyle);
    title += Dot;
    title += "step ";
    title += std::to_string(s.Step);
    title += Dot;
    title += s.PenDown ? "pen down" : "pen up";
    if (background != Black) {
        title += Dot;
        title += "background ";
        title += ColourName(background);
    }
    return title;
}
