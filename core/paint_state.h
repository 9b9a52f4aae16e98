// The one record of program state, shared by every routine of keypaint for the whole run.
// It is plain data: including it pulls in nothing but the standard library, so every layer
// can take it. The graphics kernel and the console the routines draw and read through are
// reached through the two pointers at the end, set once by start-up (or by a test).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class Graph;
class Console;

// Which way the last straight stroke went; diagonals leave it alone.
enum class Orientation : std::uint8_t { Nowhere, Vertical, Horizontal };

// Where the key loop is: at the start of a pass (a fresh program), or waiting in one of its three
// reads, the key of a pass, the scan code after its 0, and the one read at the end of a pass,
// which is looked at only for ESC.
enum class LoopRead : std::uint8_t { PassStart, PassKey, ScanCode, EndOfPass };

// A rectangle of the screen, both corners included.
struct Box {
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// Screen pixels put aside under a window: one capture made by the graphics kernel. The
// holder owns the buffer; SaveRegion fills it and RestoreRegion releases it.
struct SavedRegion {
    std::unique_ptr<std::uint8_t[]> Buffer;
    std::size_t Size = 0;

    bool Empty() const { return Buffer == nullptr; }
    std::span<std::uint8_t> Bytes() const { return {Buffer.get(), Size}; }
};

// The text of a dialog and how to draw it.
struct Caption {
    std::string Text;
    int X = 0, Y = 0;
    int Font = 0;
    int Direction = 0;
    int CharSize = 1;
    int Color = 0;
};

struct PaintState {
    int CursorX = 0, CursorY = 0;
    int PrevX = 0, PrevY = 0;
    int MinX = 0, MinY = 0;  // exclusive lower limits of the cursor
    int MaxX = 0, MaxY = 0;  // exclusive upper limits of the cursor
    int ScreenMaxX = 0, ScreenMaxY = 0;

    // Pixels per movement key. There is no upper limit, so it is held wide enough that no
    // number of '+' presses can wrap it, and the sums it enters are taken in this width too.
    std::int64_t Step = 0;

    int DrawColor = 0;
    int LineWidth = 0;  // 2..300
    int LineStyle = 0;  // 0 solid, 1 dotted, 2 centre line, 3 dashed
    unsigned LinePattern = 0;
    bool PenDown = false;
    bool EraseMode = false;
    bool SavedPenDown = false;
    int SavedWidth = 0;
    int SavedColor = 0;
    bool CursorVisible = false;
    bool PanelShown = false;
    bool PanelSaved = false;
    Orientation LastOrientation = Orientation::Nowhere;
    int LastWidth = 0;
    bool StrokeDone = false;
    std::uint8_t Key = 0;
    bool QuitRequested = false;
    int SpriteX = 0, SpriteY = 0;
    Box HelpBox;
    Box DialogBox;
    SavedRegion PanelImage, HelpImage, DialogImage, CursorSprite;
    Caption DialogCaption;
    int MarkerBackground = 0;

    // Seed of NextRandom; 0 at start and never reseeded.
    std::uint32_t RandomSeed = 0;

    // The read the key loop waits in (or last waited in), so a state put back from a checkpoint
    // goes on where it was taken.
    LoopRead Waiting = LoopRead::PassStart;

    // The services every routine draws and reads through.
    Graph* Gfx = nullptr;
    Console* Con = nullptr;
};
