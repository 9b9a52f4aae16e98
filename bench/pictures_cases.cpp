// The window's Pictures screen over a long list: 200 kept sessions, each with its small picture
// in the cache, read (each journal for its keys, its drawing time and its stamp; each small
// picture checked against it) and the first page drawn. This is the time from F3 to the
// screen, less the window's own frame.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/bench_session.h"
#include "core/small_picture.h"
#include "platform/kernel/graph.h"
#include "shell/picture_list.h"
#include "shell/pictures_screen.h"

namespace {

void BM_PicturesList200(benchmark::State& state) {
    const BenchFolder folder;
    const int keys = static_cast<int>(state.range(0));
    auto screen = std::make_unique<Screen>();
    for (int i = 0; i < 200; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/2026-12-%02d-%06d.keys", 1 + i % 28, i);
        const std::string path = folder.Path() + name;
        const std::string journal = DrawingJournal(keys + i);
        std::ofstream(path, std::ios::binary) << journal;
        screen->Pixels.fill(static_cast<std::uint8_t>(i % 16));
        if (const std::string problem = SaveSmallPicture(
                SmallPictureCachePath(path), MakeSmallPicture(*screen), StampOf(journal));
            !problem.empty()) {
            state.SkipWithError(problem.c_str());
            return;
        }
    }
    Graph graph(*screen, nullptr);
    if (graph.Open(BenchDriverDir()) != GraphOk) {
        state.SkipWithError("the kernel did not open");
        return;
    }
    for (auto _ : state) {
        const std::vector<PictureEntry> entries = ListPictures(folder.Path(), "");
        if (entries.size() != 200 || !entries.front().Picture || !entries.back().Picture) {
            state.SkipWithError("not every session listed with its picture");
            return;
        }
        DrawPicturesPage(graph, entries, 0, "");
        benchmark::DoNotOptimize(screen->Pixels.data());
    }
    state.SetLabel("200 sessions of " + std::to_string(keys) + " keys, pictures kept");
}
BENCHMARK(BM_PicturesList200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
