/*
 * Turns a sprite description into tab-separated text and back. The writer joins the struct's
 * values into lines; the parser walks the text line by line, wraps each meaningful line in a
 * TManifestLine and lets the keyword decide which fields are read. RequireFields has to run before
 * the numbered accessors, because they index the split fields without a bounds check. A line
 * object holds views into the caller's text, so that text must outlive the parse.
 */
#include "DefManifest.h"

#include "model/shared/EscapedName.h"
#include "model/sprites/DefFile.h"

#include <charconv>

namespace varnholt {

namespace {

// Yields at least one field even for an empty line, which is why Keyword may read FFields[0]
// unchecked. Neighbouring tabs give an empty field between them: "a\t\tb" splits into "a", "" and
// "b".
std::vector<std::string_view> Fields(std::string_view Line) {
    std::vector<std::string_view> Out;
    size_t Start = 0;
    for (size_t Tab; (Tab = Line.find('\t', Start)) != std::string_view::npos; Start = Tab + 1)
        Out.push_back(Line.substr(Start, Tab - Start));
    Out.push_back(Line.substr(Start));
    return Out;
}

// One line of the manifest, read field by field; every error names the file and line.
class TManifestLine {
public:
    TManifestLine(std::string_view Text, const std::string& Subject, size_t Number)
        : FFields(Fields(Text)), FPlace(Subject + ", line " + std::to_string(Number)) {}

    std::string_view Keyword() const { return FFields[0]; }
    // Count includes the keyword while the message leaves it out: a "frame" line is checked
    // against 5 and reported as taking 4 fields.
    void RequireFields(size_t Count) const {
        if (FFields.size() != Count)
            Fail("\"" + std::string(Keyword()) + "\" takes " + std::to_string(Count - 1) +
                 " fields, not " + std::to_string(FFields.size() - 1));
    }
    uint32_t Number(size_t Index, const char* What, uint32_t Largest = UINT32_MAX) const {
        const std::string_view Text = FFields[Index];
        uint32_t Value = 0;
        const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
        // from_chars stops at the first character it cannot use, so "12x" parses as 12 and only
        // the End comparison refuses it. Signs and leading blanks fail too.
        if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size() ||
            Value > Largest)
            Fail(std::string(What) + " \"" + std::string(Text) + "\" is not a number from 0 to " +
                 std::to_string(Largest));
        return Value;
    }
    std::string Name(size_t Index) const {
        const auto Bytes = UnescapedName(FFields[Index]);
        if (!Bytes)
            Fail("the frame name \"" + std::string(FFields[Index]) +
                 "\" holds a backslash that is neither \\\\ nor \\xNN");
        // The limit applies to the unescaped bytes, as these are what the DEF stores; the escaped
        // text may be longer.
        if (Bytes->size() > THMM3DefFile::kFrameNameSize)
            Fail("the frame name \"" + std::string(FFields[Index]) + "\" is longer than " +
                 std::to_string(THMM3DefFile::kFrameNameSize) + " bytes");
        return *Bytes;
    }
    std::string Text(size_t Index) const { return std::string(FFields[Index]); }
    // Being noreturn, it lets callers go on without an else: Name dereferences Bytes right after
    // its check.
    [[noreturn]] void Fail(const std::string& What) const {
        throw EDefBuildError(FPlace + ": " + What + ".");
    }

private:
    std::vector<std::string_view> FFields;
    std::string FPlace;
};

} // namespace

std::string DefManifestText(const TDefManifest& Manifest) {
    std::string Text = "type\t" + std::to_string(Manifest.Type) + "\nsize\t" +
                       std::to_string(Manifest.Width) + "\t" + std::to_string(Manifest.Height) +
                       "\n";
    // A frame's fields follow the order in which ParseDefManifest reads them, so both have to
    // change together.
    for (const TDefManifestFrame& Frame : Manifest.Frames)
        Text += "frame\t" + std::to_string(Frame.Group) + "\t" + EscapedName(Frame.Name) + "\t" +
                std::to_string(Frame.Encoding) + "\t" + Frame.File + "\n";
    return Text;
}

TDefManifest ParseDefManifest(std::string_view Text, const std::string& Subject) {
    TDefManifest Manifest;
    bool HasType = false;
    bool HasSize = false;
    size_t Number = 0;
    while (!Text.empty()) {
        const size_t End = Text.find('\n');
        std::string_view Line = Text.substr(0, End);
        // Without the npos test, End + 1 would wrap to 0 and the last unterminated line would be
        // read forever.
        Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
        // Counted before blank and comment lines are skipped, so that messages give the line's
        // true place in the text.
        ++Number;
        // Stripped before the empty test, so that a blank line ending in "\r\n" is still skipped.
        if (!Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);
        if (Line.empty() || Line.front() == '#')
            continue;
        const TManifestLine Fields(Line, Subject, Number);
        if (Fields.Keyword() == "type") {
            Fields.RequireFields(2);
            if (HasType)
                Fields.Fail("the type is given twice");
            Manifest.Type = Fields.Number(1, "the type");
            HasType = true;
        } else if (Fields.Keyword() == "size") {
            Fields.RequireFields(3);
            if (HasSize)
                Fields.Fail("the size is given twice");
            // A side of 0 is accepted here; 16385 is refused.
            Manifest.Width = Fields.Number(1, "the width", THMM3DefFile::kMaxCanvasSide);
            Manifest.Height = Fields.Number(2, "the height", THMM3DefFile::kMaxCanvasSide);
            HasSize = true;
        } else if (Fields.Keyword() == "frame") {
            Fields.RequireFields(5);
            // Braced initialisers are evaluated left to right, so the leftmost bad field is the
            // one reported.
            Manifest.Frames.push_back({Fields.Number(1, "the group"), Fields.Name(2),
                                       Fields.Number(3, "the encoding", 3), Fields.Text(4)});
        } else {
            Fields.Fail("unknown keyword \"" + std::string(Fields.Keyword()) + "\"");
        }
    }
    // Checked only after the last line because type, size and frames may come in any order. If
    // both are absent, the message names type.
    if (!HasType || !HasSize)
        throw EDefBuildError(Subject + " gives no " + (HasType ? "size" : "type") +
                             " line: it needs \"type\" and \"size\".");
    return Manifest;
}

} // namespace varnholt
