// The archive browser against the model alone, on the sprite LOD of the benchmark corpus
// (bench/make-corpus): loading through TfrmMDIChildFiles::LoadArchive with its progress
// window (offscreen) against the unpack that varnholt-cli does; and sorting 10,000 rows
// (of a LOD made on the spot) by name and by size, each sort starting from the other order;
// and listing those 10,000 entries after a load, which puts their names in order once;
// narrowing the 10,000 rows by one keystroke in the filter box (text, and pattern); and
// the look at every entry's workspace file that finds the changed entries. And the preview
// pane: selecting a PCX entry of about 500 KB (8-bit and 24-bit) until the pane has drawn it.
// Expected: the browser's load at most 1.1 times the unpack; a sort of 10,000 rows at most 5 ms;
// a keystroke's re-filter of 10,000 rows a few ms; a 500 KB PCX shown within 50 ms of its
// selection.
//   build/bin/browser_bench [--benchmark_repetitions=5]   (VARNHOLT_CORPUS picks the corpus)
#include "model/archives/DataFile.h"
#include "model/shared/FileRoutines.h"
#include "platform/Streams.h"
#include "windows/browser/preview/PreviewImageView.h"
#include "windows/browser/ufrmChildWindowFiles.h"

#include <QListView>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace varnholt;

std::string CorpusFile(const std::string& Name) {
    const char* Folder = std::getenv("VARNHOLT_CORPUS");
    return std::string(Folder && *Folder ? Folder : VARNHOLT_SOURCE_DIR "/bench/corpus") + "/" +
           Name;
}

bool Exists(const std::string& Path) {
    return ::access(Path.c_str(), R_OK) == 0;
}

std::string ScratchFolder() {
    static const std::string Folder = [] {
        std::string Template = "/tmp/varnholt-bench-XXXXXX";
        return std::string(::mkdtemp(Template.data())) + "/";
    }();
    return Folder;
}

void BM_BrowserLoad(benchmark::State& State) {
    const std::string Archive = CorpusFile("sprite.lod");
    if (!Exists(Archive)) {
        State.SkipWithError("no corpus: run bench/make-corpus");
        return;
    }
    for (auto _ : State) {
        auto Window = std::make_unique<TfrmMDIChildFiles>(nullptr, &THMM3DataFile::Create);
        Window->Archive()->TempPath = ScratchFolder() + "Temp/";
        Window->LoadArchive(Archive);
        State.PauseTiming();
        Window.reset(); // clears the workspace
        State.ResumeTiming();
    }
}

void BM_CliUnpack(benchmark::State& State) {
    const std::string Archive = CorpusFile("sprite.lod");
    if (!Exists(Archive)) {
        State.SkipWithError("no corpus: run bench/make-corpus");
        return;
    }
    const std::string Folder = ScratchFolder() + "unpacked";
    for (auto _ : State) {
        THMM3DataFile Lod;
        Lod.UnpackToFolder(Archive, Folder);
        State.PauseTiming();
        DeleteDirectory(Folder);
        State.ResumeTiming();
    }
}

// The head of a LOD of Count entries, before its directory.
void WriteLodHeader(TMemoryStream& Out, int32_t Count) {
    Out.WriteInt32(THMM3DataFile::Magic);
    Out.WriteInt32(0);
    Out.WriteInt32(Count);
    const std::vector<uint8_t> Zeros(80, 0);
    Out.WriteBuffer(Zeros.data(), 80);
}

// A LOD of 10,000 small stored entries with names in mixed case and varied sizes.
std::string TenThousandEntryLod() {
    const std::string Path = ScratchFolder() + "rows.lod";
    constexpr int32_t Count = 10000;
    TMemoryStream Out;
    WriteLodHeader(Out, Count);
    uint32_t Random = 12345;
    int32_t Offset = 92 + 32 * Count;
    std::vector<int32_t> Sizes;
    for (int32_t i = 0; i < Count; ++i) {
        Random = Random * 1103515245u + 12345u;
        char Name[16] = {};
        std::snprintf(Name, sizeof Name, "%c%05u.%s", (Random >> 8) % 2 ? 'S' : 's',
                      (Random >> 12) % 100000, i % 3 ? "def" : "PCX");
        const int32_t Size = 1 + static_cast<int32_t>((Random >> 4) % 64);
        Out.WriteBuffer(Name, 16);
        Out.WriteInt32(Offset);
        Out.WriteInt32(Size);
        Out.WriteInt32(0);
        Out.WriteInt32(0);
        Offset += Size;
        Sizes.push_back(Size);
    }
    for (int32_t Size : Sizes) {
        const std::vector<uint8_t> Data(static_cast<size_t>(Size), 'x');
        Out.WriteBuffer(Data.data(), Size);
    }
    TFileStream File(Path, TFileMode::fmCreateExclusive);
    File.WriteBuffer(Out.Memory(), Out.Size());
    return Path;
}

// A browser listing 10,000 entries, loaded once.
TfrmMDIChildFiles& TenThousandRows() {
    static std::unique_ptr<TfrmMDIChildFiles> Window = [] {
        auto W = std::make_unique<TfrmMDIChildFiles>(nullptr, &THMM3DataFile::Create);
        W->Archive()->TempPath = ScratchFolder() + "Temp/";
        W->LoadArchive(TenThousandEntryLod());
        return W;
    }();
    return *Window;
}

void BM_SortRows(benchmark::State& State) {
    TfrmMDIChildFiles& Window = TenThousandRows();
    const int Kind = static_cast<int>(State.range(0));
    for (auto _ : State) {
        Window.SortItems(Kind);
        State.PauseTiming();
        Window.SortItems(Kind == 0 ? 2 : 0); // start each sort from the other order
        State.ResumeTiming();
    }
}

// Listing the loaded entries, which also puts their names in order once for every sort.
void BM_ListEntries(benchmark::State& State) {
    const THMM3CustomArchive& Archive = *TenThousandRows().Archive();
    TEntryListModel Rows;
    for (auto _ : State)
        Rows.ShowEntries(Archive);
}

// One keystroke in the filter box: the text grows by a character, or shrinks back.
void BM_FilterRows(benchmark::State& State) {
    TfrmMDIChildFiles& Window = TenThousandRows();
    Window.show();
    auto* Filter = Window.findChild<QLineEdit*>(QStringLiteral("edFilter"));
    const bool Pattern = State.range(0) != 0;
    const QString Texts[] = {Pattern ? QStringLiteral("*1?.d*") : QStringLiteral("s1"),
                             Pattern ? QStringLiteral("*1?.de*") : QStringLiteral("s12")};
    size_t Keystroke = 0;
    for (auto _ : State)
        Filter->setText(Texts[Keystroke++ % 2]);
    Filter->clear();
}

// Finding which of 10,000 entries changed, as on every activation of the window.
void BM_RefreshChangeMarks(benchmark::State& State) {
    TfrmMDIChildFiles& Window = TenThousandRows();
    for (auto _ : State)
        Window.RefreshChangeMarks();
}

// A LOD of a text and a PCX of about 500 KB: 8-bit 720 x 700 or 24-bit 410 x 410, of
// varied pixels.
std::string PreviewLod(int Bits) {
    const int32_t Width = Bits == 8 ? 720 : 410;
    const int32_t Height = Bits == 8 ? 700 : 410;
    const int32_t PixelBytes = Width * Height * (Bits / 8);
    std::vector<uint8_t> Pcx(12 + static_cast<size_t>(PixelBytes) + (Bits == 8 ? 768 : 0));
    const int32_t Header[3] = {PixelBytes, Width, Height};
    std::memcpy(Pcx.data(), Header, sizeof Header);
    for (size_t i = 12; i < Pcx.size(); ++i)
        Pcx[i] = static_cast<uint8_t>(i * 31 + i / 997);
    const std::string Text = "notes";
    const int32_t Count = 2;
    TMemoryStream Out;
    WriteLodHeader(Out, Count);
    const int32_t First = 92 + 32 * Count;
    const auto Record = [&](const char* Name, int32_t Offset, int32_t Size) {
        char Field[16] = {};
        std::snprintf(Field, sizeof Field, "%s", Name);
        Out.WriteBuffer(Field, 16);
        Out.WriteInt32(Offset);
        Out.WriteInt32(Size);
        Out.WriteInt32(0);
        Out.WriteInt32(0);
    };
    Record("a.txt", First, static_cast<int32_t>(Text.size()));
    Record("b.pcx", First + static_cast<int32_t>(Text.size()), static_cast<int32_t>(Pcx.size()));
    Out.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
    Out.WriteBuffer(Pcx.data(), static_cast<int64_t>(Pcx.size()));
    const std::string Path = ScratchFolder() + "preview" + std::to_string(Bits) + ".lod";
    TFileStream File(Path, TFileMode::fmCreateExclusive);
    File.WriteBuffer(Out.Memory(), Out.Size());
    return Path;
}

// From the selection of the PCX entry until the pane has painted it.
void BM_PreviewPCX(benchmark::State& State) {
    auto Window = std::make_unique<TfrmMDIChildFiles>(nullptr, &THMM3DataFile::Create);
    Window->Archive()->TempPath = ScratchFolder() + "Temp/";
    Window->resize(900, 600);
    Window->show();
    Window->LoadArchive(PreviewLod(static_cast<int>(State.range(0))));
    auto* List = Window->findChild<QListView*>(QStringLiteral("ListBox1"));
    auto* Pane = Window->findChild<QWidget*>(QStringLiteral("pnlPreview"));
    for (auto _ : State) {
        List->setCurrentIndex(List->model()->index(1, 0));
        Pane->repaint();
        State.PauseTiming();
        List->setCurrentIndex(List->model()->index(0, 0));
        State.ResumeTiming();
    }
    // The figure counts only if the pane did show the picture.
    List->setCurrentIndex(List->model()->index(1, 0));
    const auto* View = Window->findChild<TPreviewImageView*>(QStringLiteral("imgPreview"));
    if (View == nullptr || View->Picture().width() != (State.range(0) == 8 ? 720 : 410))
        State.SkipWithError("the pane did not show the PCX");
}

BENCHMARK(BM_BrowserLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliUnpack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortRows)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListEntries)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefreshChangeMarks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewPCX)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int Argc, char** Argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication App(Argc, Argv);
    benchmark::Initialize(&Argc, Argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DeleteDirectory(ScratchFolder());
    return 0;
}
