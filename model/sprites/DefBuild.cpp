/*
 * Builds a sprite from a manifest and the pictures it lists. For each frame line the path is
 * checked, the picture is read by the caller's reader, its pixels become indices on the sprite's
 * palette, and the canvas is cropped and added to its group. The palette comes from the first
 * line's picture, so the lines have to be handled in order. Failures in the manifest's presence,
 * the paths, the pictures and the colours are raised as EDefBuildError, and nothing is saved until
 * the sprite is complete.
 */
#include "DefBuild.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Streams.h"

#include <algorithm>
#include <unordered_map>

namespace varnholt {

namespace {

uint32_t Rgb(const TPCXColor& C) {
    return uint32_t{C.Red} << 16 | uint32_t{C.Green} << 8 | C.Blue;
}

std::string Quoted(const std::string& Path) {
    return "\"" + Path + "\"";
}

// The first frame's colour table, padded with black.
TPCXPalette PaletteOf(const TFramePicture& Picture, const std::string& Subject) {
    if (!Picture.Indexed)
        throw EDefBuildError(Quoted(Subject) +
                             " has no colour table: the first frame gives the sprite's palette, "
                             "so it must be an indexed picture.");
    TPCXPalette Palette{};
    std::copy_n(Picture.Table.begin(), std::min(Picture.Table.size(), Palette.size()),
                Palette.begin());
    return Palette;
}

// Tells whether the picture's indices can be kept as they are. Entries that a short table lacks
// count as black, the same padding PaletteOf gives: a 16-colour table still equals the 256-entry
// palette made from those 16 colours.
bool TableIsPalette(const TFramePicture& Picture, const TPCXPalette& Palette) {
    if (Picture.Table.size() > Palette.size())
        return false;
    for (size_t i = 0; i < Palette.size(); ++i)
        if ((i < Picture.Table.size() ? Picture.Table[i] : TPCXColor{}) != Palette[i])
            return false;
    return true;
}

// The lowest index of every colour of the palette.
class TColorIndex {
public:
    explicit TColorIndex(const TPCXPalette& Palette) {
        // Runs from the last entry down so that a lower index overwrites a higher one: with the
        // same colour at 5 and 0, 5 is stored first and 0 replaces it. The test comes before the
        // decrement, so the unsigned counter ends after 0 without wrapping inside the loop.
        for (size_t i = Palette.size(); i-- > 0;)
            FIndex[Rgb(Palette[i])] = static_cast<uint8_t>(i);
    }
    // The index of Color; false when the palette lacks it.
    bool Find(uint32_t Color, uint8_t& Index) const {
        const auto Found = FIndex.find(Color);
        if (Found == FIndex.end())
            return false;
        Index = Found->second;
        return true;
    }

private:
    std::unordered_map<uint32_t, uint8_t> FIndex;
};

// Compares whole parts between slashes, so "a/../b" is refused while "a..b/c" passes.
bool ClimbsOut(const std::string& FileName) {
    size_t Start = 0;
    while (Start <= FileName.size()) {
        // With no further slash, find gives npos, the largest size_t, and min turns it into the
        // end of the name. Start then becomes size + 1, which ends the loop after the last part.
        const size_t Slash = std::min(FileName.find('/', Start), FileName.size());
        if (FileName.compare(Start, Slash - Start, "..") == 0)
            return true;
        Start = Slash + 1;
    }
    return false;
}

std::string ReadManifest(const std::string& Path) {
    if (!FileExists(Path))
        throw EDefBuildError(Quoted(Path) + " is missing: a sprite is built from the " +
                             kDefManifestName + " that its frames were exported with.");
    TFileStream Stream(Path, TFileMode::fmOpenReadShareDenyWrite);
    std::string Text(static_cast<size_t>(Stream.Size()), '\0');
    // Cuts the text to what was really read; a negative result counts as nothing read.
    Text.resize(static_cast<size_t>(
        std::max<int64_t>(Stream.Read(Text.data(), static_cast<int64_t>(Text.size())), 0)));
    return Text;
}

// The picture of a frame line's file.
TFramePicture FramePicture(const std::string& Path, const TFramePictureReader& Read) {
    if (!FileExists(Path))
        throw EDefBuildError("The frame file " + Quoted(Path) + " is missing.");
    try {
        return Read(Path);
    } catch (const EDefBuildError&) {
        // Passed on unchanged, as the handler below would otherwise wrap its finished message in a
        // second one.
        throw;
    } catch (const Exception& Error) {
        throw EDefBuildError("The frame file " + Quoted(Path) + " cannot be read: " + Error.what());
    }
}

} // namespace

std::string FrameFilePath(const std::string& Folder, const std::string& FileName) {
    if (FileName.empty() || FileName.front() == '/' || ClimbsOut(FileName))
        throw EDefBuildError("The frame file " + Quoted(FileName) +
                             " is not a file name inside the sprite's folder.");
    const std::string Path = IncludeTrailingSlash(Folder) + FileName;
    // The slash at the end makes the prefix test stop at a folder boundary: "/a/b/" does not match
    // "/a/bc/x", which "/a/b" would.
    const std::string Inside = IncludeTrailingSlash(CanonicalFileName(Folder));
    if (CanonicalFileName(Path).rfind(Inside, 0) != 0)
        throw EDefBuildError("The frame file " + Quoted(Path) +
                             " leads out of the sprite's folder.");
    return Path;
}

std::vector<uint8_t> FrameIndices(const TFramePicture& Picture, const TPCXPalette& Palette,
                                  const std::string& Subject) {
    const size_t Area = size_t{Picture.Width} * Picture.Height;
    // Keeping the indices also preserves which of two equal colours a pixel used; the search below
    // would turn both into the lower index.
    if (Picture.Indexed && TableIsPalette(Picture, Palette))
        return Picture.Indices;
    const TColorIndex Index(Palette);
    std::vector<uint8_t> Out(Area);
    for (size_t i = 0; i < Area; ++i) {
        // Skipped before the lookup, so the hidden colour of a transparent pixel need not be in
        // the palette.
        if (!Picture.Alpha.empty() && Picture.Alpha[i] == 0)
            continue; // index 0
        // Stays black for an index beyond the picture's own table, in line with the padding of the
        // palette.
        TPCXColor C{};
        if (!Picture.Indexed)
            C = {Picture.Rgb[3 * i], Picture.Rgb[3 * i + 1], Picture.Rgb[3 * i + 2]};
        else if (Picture.Indices[i] < Picture.Table.size())
            C = Picture.Table[Picture.Indices[i]];
        if (!Index.Find(Rgb(C), Out[i]))
            throw EDefBuildError(
                "The frame file " + Quoted(Subject) + " has a colour at pixel (" +
                std::to_string(i % Picture.Width) + ", " + std::to_string(i / Picture.Width) +
                ") that the sprite's palette lacks: red " + std::to_string(C.Red) + ", green " +
                std::to_string(C.Green) + ", blue " + std::to_string(C.Blue) + ".");
    }
    return Out;
}

TDefSpriteFrame FrameFromPicture(const TFramePicture& Picture, const TPCXPalette& Palette,
                                 uint32_t Width, uint32_t Height, const std::string& Subject) {
    // CroppedFrame walks Width x Height entries of the indices, so the picture has to match that
    // size before it gets there.
    if (Picture.Width != Width || Picture.Height != Height)
        throw EDefBuildError("The frame file " + Quoted(Subject) + " is " +
                             std::to_string(Picture.Width) + "x" + std::to_string(Picture.Height) +
                             " pixels, not the sprite's " + std::to_string(Width) + "x" +
                             std::to_string(Height) + ".");
    return CroppedFrame(FrameIndices(Picture, Palette, Subject), Width, Height);
}

TDefSpriteFrame CroppedFrame(const std::vector<uint8_t>& Canvas, uint32_t Width, uint32_t Height) {
    // The box starts inside out, so the first row with a pixel sets all four edges. Y1 is still 0
    // afterwards only when no row had one.
    uint32_t X0 = Width, Y0 = Height, X1 = 0, Y1 = 0; // [X0, X1) x [Y0, Y1)
    for (uint32_t Y = 0; Y < Height; ++Y) {
        const uint8_t* Row = Canvas.data() + size_t{Y} * Width;
        const auto First = std::find_if(Row, Row + Width, [](uint8_t I) { return I != 0; });
        if (First == Row + Width)
            continue;
        // The search backwards cannot fail, since First itself is not 0. base() of a reverse
        // iterator is one past the element found, which gives the exclusive right edge: for the
        // row 0 0 7 0 9 0, First is at 2 and Last.base() at 5, a width of 3.
        const auto Last =
            std::find_if(std::make_reverse_iterator(Row + Width), std::make_reverse_iterator(First),
                         [](uint8_t I) { return I != 0; });
        X0 = std::min(X0, static_cast<uint32_t>(First - Row));
        X1 = std::max(X1, static_cast<uint32_t>(Last.base() - Row));
        Y0 = std::min(Y0, Y);
        Y1 = Y + 1;
    }
    TDefSpriteFrame Frame;
    if (Y1 == 0)
        return Frame; // index 0 alone: 0 x 0
    Frame.Width = X1 - X0;
    Frame.Height = Y1 - Y0;
    Frame.Left = static_cast<int32_t>(X0);
    Frame.Top = static_cast<int32_t>(Y0);
    Frame.Pixels.resize(size_t{Frame.Width} * Frame.Height);
    for (uint32_t Y = Y0; Y < Y1; ++Y)
        std::copy_n(Canvas.data() + size_t{Y} * Width + X0, Frame.Width,
                    Frame.Pixels.data() + size_t{Y - Y0} * Frame.Width);
    return Frame;
}

TDefSprite BuildDefSprite(const std::string& Folder, const TFramePictureReader& Read) {
    const std::string ManifestPath = IncludeTrailingSlash(Folder) + kDefManifestName;
    const TDefManifest Manifest =
        ParseDefManifest(ReadManifest(ManifestPath), Quoted(ManifestPath));
    TDefSprite Sprite;
    Sprite.Type = Manifest.Type;
    Sprite.Width = Manifest.Width;
    Sprite.Height = Manifest.Height;
    for (size_t i = 0; i < Manifest.Frames.size(); ++i) {
        const TDefManifestFrame& Line = Manifest.Frames[i];
        const std::string Path = FrameFilePath(Folder, Line.File);
        const TFramePicture Picture = FramePicture(Path, Read);
        // A first picture of the wrong size is left to FrameFromPicture, which then reports the
        // size rather than a missing colour table.
        if (i == 0 && Picture.Width == Sprite.Width && Picture.Height == Sprite.Height)
            Sprite.Palette = PaletteOf(Picture, Path);
        TDefSpriteFrame Frame =
            FrameFromPicture(Picture, Sprite.Palette, Sprite.Width, Sprite.Height, Path);
        Frame.Name = Line.Name;
        Frame.Encoding = Line.Encoding;
        // Lines of one group need not stand together: groups 2, 0, 2 give group 2 with two frames,
        // then group 0 with one.
        const auto Group =
            std::find_if(Sprite.Groups.begin(), Sprite.Groups.end(),
                         [&](const TDefSpriteGroup& G) { return G.Id == Line.Group; });
        (Group != Sprite.Groups.end() ? *Group
                                      : Sprite.Groups.emplace_back(TDefSpriteGroup{Line.Group, {}}))
            .Frames.push_back(std::move(Frame));
    }
    return Sprite;
}

void BuildDefFile(const std::string& Folder, const std::string& FileName,
                  const TFramePictureReader& Read) {
    SaveDefSprite(BuildDefSprite(Folder, Read), FileName);
}

} // namespace varnholt
