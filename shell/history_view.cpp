// Each moment is made by HistoryMoments (a checkpoint put back and the keys after it replayed
// headless) into a screen of its own and copied over the session's, with one line along the
// bottom that says the moment and the keys, drawn by a kernel of its own, so the program's
// kernel settings are never touched. The program waits in its key read all the while.
#include "shell/history_view.h"

#include <memory>
#include <optional>

#include "platform/device/screen.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/stroke_font.h"
#include "shell/screen_key.h"

namespace {

constexpr int LineTop = ScreenHeight - 12;
constexpr int TextTop = LineTop + 2;
constexpr const char* Keys = "  \x1B \x1A step  Home End  Enter draw from here  Esc back";

enum class Command { None, Back, Forward, Start, End, DrawHere, Leave };

Command CommandFor(std::uint8_t byte, std::optional<std::uint8_t> scan) {
    if (!scan)
        return byte == 0x0D ? Command::DrawHere : byte == 0x1B ? Command::Leave : Command::None;
    switch (*scan) {
        case 0x4B:
            return Command::Back;
        case 0x4D:
            return Command::Forward;
        case 0x47:
            return Command::Start;
        case 0x4F:
            return Command::End;
        case 0x41:
            return Command::DrawHere;  // F7, a gamepad's A
        default:
            return Command::None;
    }
}

// The next command typed; an undo (a gamepad's B) leaves, as ESC does.
Command NextCommand(Device& keys) {
    for (;;) {
        const std::optional<ScreenKey> key = ReadScreenKey(keys);
        if (!key) continue;
        if (key->Undo) return Command::Leave;
        return CommandFor(key->Char, key->Scan);
    }
}

class HistoryView {
  public:
    HistoryView(Device& keys, Screen& screen, const HistoryMoments& moments, HistoryTitle& title)
        : keys_(keys),
          screen_(screen),
          graph_(screen, nullptr),
          moments_(moments),
          title_(title),
          at_(moments.Last()) {}

    bool Start(const std::string& dataDir) { return graph_.Open(dataDir) == GraphOk; }

    bool Run(const DrawFrom& drawFrom) {
        for (;;) {
            Draw();
            const Command command = NextCommand(keys_);
            if (command != Command::None) message_.clear();
            switch (command) {
                case Command::Back:
                    at_ = moments_.Before(at_);
                    break;
                case Command::Forward:
                    at_ = moments_.After(at_);
                    break;
                case Command::Start:
                    at_ = 0;
                    break;
                case Command::End:
                    at_ = moments_.Last();
                    break;
                case Command::DrawHere:
                    message_ = drawFrom(at_);
                    if (message_.empty()) return true;
                    break;
                case Command::Leave:
                    return false;
                case Command::None:
                    break;
            }
        }
    }

  private:
    void Draw() {
        const std::string moment = MomentText(at_, moments_.Last());
        title_.Words = "History, " + moment;
        if (shownAt_ != at_ && moments_.Show(at_, *moment_)) shownAt_ = at_;
        if (shownAt_) {
            screen_.Pixels = moment_->Pixels;
            screen_.Palette = moment_->Palette;
            screen_.Background = moment_->Background;
            ++screen_.Version;  // the window shows what changed
        }
        graph_.SetViewPort(0, 0, ScreenWidth - 1, ScreenHeight - 1, true);
        graph_.SolidBar(0, LineTop, ScreenWidth - 1, ScreenHeight - 1, Blue);
        graph_.SetTextStyle(BitmapFont, 0, 1);
        graph_.SetColor(message_.empty() ? White : Yellow);
        graph_.OutTextXY(4, TextTop, message_.empty() ? moment + Keys : message_);
    }

    Device& keys_;
    Screen& screen_;
    Graph graph_;
    const HistoryMoments& moments_;
    HistoryTitle& title_;
    std::size_t at_;
    std::optional<std::size_t> shownAt_;
    std::unique_ptr<Screen> moment_ = std::make_unique<Screen>();
    std::string message_;
};

}  // namespace

bool ShowHistory(Device& keys, Screen& screen, const HistoryMoments& moments,
                 const std::string& dataDir, HistoryTitle& title, const DrawFrom& drawFrom) {
    const auto saved = std::make_unique<Screen>(screen);
    bool drawn = false;
    try {
        HistoryView view(keys, screen, moments, title);
        if (view.Start(dataDir)) drawn = view.Run(drawFrom);
    } catch (...) {
        screen = *saved;
        throw;
    }
    screen = *saved;
    return drawn;
}
