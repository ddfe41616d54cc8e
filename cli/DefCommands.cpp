// def-info, def-export and def-build: the DEF sprite model driven from the command line.
#include "BitmapImport.h"
#include "Commands.h"
#include "ImagingLibrary.h"
#include "OutputText.h"

#include "model/sprites/BitmapFrame.h"
#include "model/sprites/DefBuild.h"
#include "model/sprites/DefExport.h"
#include "model/sprites/DefFile.h"

#include <cstdio>
#include <optional>

namespace varnholt::cli {

namespace {

int DefInfo(const TArguments& Args) {
    THMM3DefFile Def;
    Def.LoadFromFile(Args[0]);
    std::string Out = std::to_string(Def.Type) + "\t" + std::to_string(Def.CanvasWidth) + "\t" +
                      std::to_string(Def.CanvasHeight) + "\t" + std::to_string(Def.Groups.size()) +
                      "\n";
    for (const TDefGroup& Group : Def.Groups) {
        for (size_t i = 0; i < Group.Frames.size(); ++i) {
            const TDefFrame& Frame = Group.Frames[i];
            Out += std::to_string(Group.Id) + "\t" + std::to_string(i) + "\t" +
                   EscapedName(Frame.Name) + "\t" + std::to_string(Frame.Encoding) + "\t" +
                   std::to_string(Frame.Width) + "\t" + std::to_string(Frame.Height) + "\t" +
                   std::to_string(Frame.Left) + "\t" + std::to_string(Frame.Top) + "\n";
        }
    }
    std::fwrite(Out.data(), 1, Out.size(), stdout);
    return kExitOk;
}

// The DEF is read and every frame decoded before DIR is made or a file written.
int DefExport(const TArguments& Args) {
    TArguments Paths;
    bool Png = false;
    for (const std::string& Arg : Args) {
        if (Arg == "--png")
            Png = true;
        else
            Paths.push_back(Arg);
    }
    if (Paths.size() != 2)
        throw TUsageError("usage: varnholt-cli def-export FILE DIR [--png]");
    THMM3DefFile Def;
    Def.LoadFromFile(Paths[0]);
    ExportDefFrames(Def, Paths[1], Png ? PngFrameFormat() : BitmapFrameFormat());
    return kExitOk;
}

// Thrown out of the sprite's build when a frame file is not a bitmap of palette indices.
struct TNeedsImageLibrary {};

// Frames as the export writes them, bitmaps of palette indices, are read here; a PNG or a
// bitmap of more bits needs QtGui: the build then runs in the bitmap import library.
int DefBuild(const TArguments& Args) {
    try {
        BuildDefFile(Args[0], Args[1], [](const std::string& Path) {
            if (std::optional<TFramePicture> Picture = ReadIndexedBitmapFrame(Path))
                return std::move(*Picture);
            throw TNeedsImageLibrary{};
        });
    } catch (const TNeedsImageLibrary&) {
        RunImagingFunction(kDefBuildSymbol, Args[0], Args[1]);
    }
    return kExitOk;
}

const TCommand kCommands[] = {
    {"def-info", "FILE", 1, 1, DefInfo},
    {"def-export", "FILE DIR [--png]", 2, 3, DefExport},
    {"def-build", "DIR OUT", 2, 2, DefBuild},
};

} // namespace

std::span<const TCommand> DefCommands() {
    return kCommands;
}

} // namespace varnholt::cli
