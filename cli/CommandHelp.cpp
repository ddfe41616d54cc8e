// What each command does, as "varnholt-cli help COMMAND" explains it after the usage line.
#include "Commands.h"

#include "model/FileKind.h"

#include <cstring>
#include <sstream>

namespace varnholt::cli {

namespace {

struct THelp {
    const char* Name;
    const char* Text;
};

const THelp kHelp[] = {
    {"list", "Prints one line per entry of ARCHIVE, in archive order:\n"
             "NAME, SIZE, PACKEDSIZE and OFFSET, separated by tabs.\n"
             "The archive kind comes from the extension (.lod, .snd, .vid, any letter case).\n"
             "With PATTERNs, only the entries whose names match one of them (see extract);\n"
             "a pattern that matches nothing is named on standard error, and the exit code\n"
             "is then 1.\n"},
    {"unpack", "Writes every entry of ARCHIVE with data into DIR, which is created.\n"
               "An entry whose name is not a plain file name is skipped with a warning.\n"
               "Shows a progress line on standard error when that is a terminal.\n"},
    {"pack", "Rebuilds ARCHIVE, or writes OUT instead, from the files in DIR, one for each\n"
             "entry in ARCHIVE's directory, in the same order; LOD entries that were\n"
             "compressed are compressed again. The file is replaced only once the new\n"
             "archive is complete. Shows a progress line on standard error when that is a\n"
             "terminal.\n"},
    {"create", "Writes the new archive ARCHIVE, of the kind its extension names (.lod, .snd,\n"
               ".vid), holding the FILEs in the order given, each under its own name\n"
               "without folders. An existing ARCHIVE is refused. Names follow the rules of\n"
               "add.\n"},
    {"add", "Adds each FILE to ARCHIVE under its own name, in the order given: a new name\n"
            "is appended at the end; a name that an entry already has, in any letter case,\n"
            "replaces that entry's content, and the entry keeps its place and its name.\n"
            "New LOD entries are compressed. A name must be one plain file name; a LOD\n"
            "holds names of at most 15 bytes with at most three characters after the\n"
            "first dot, and at most 10000 entries; SND names need a dot; SND and VID names\n"
            "are at most 39 bytes. Of two entries with the same name, the later one is\n"
            "replaced. The other entries are copied as they are. ARCHIVE is replaced only\n"
            "once the new archive is complete; on any error, or Ctrl+C (exit code 130) or\n"
            "SIGTERM (143), it stays as it was.\n"},
    {"delete", "Removes from ARCHIVE every entry whose name matches a PATTERN (see\n"
               "extract). A pattern that matches nothing is an error, and ARCHIVE stays as\n"
               "it was.\n"},
    {"rename", "Renames the entry OLD of ARCHIVE (found in any letter case) to NEW, which\n"
               "follows the naming rules of add and may not be another entry's name in any\n"
               "letter case. A change of letter case alone is a rename.\n"},
    {"extract", "Writes the entries of ARCHIVE whose names match a PATTERN into DIR, which is\n"
                "created, as unpack does. Patterns are shell-style: * any run of characters,\n"
                "? one character, [...] one of a set ([a-z] ranges, [!...] outside the set);\n"
                "letters match in either case. Quote them so that the shell leaves them\n"
                "alone. A pattern that matches nothing is named on standard error; the exit\n"
                "code is then 1, after the other entries are written.\n"},
    {"merge", "Adds every entry of each SOURCE archive to TARGET, in order, as add adds a\n"
              "file: a name that TARGET has in any letter case is replaced in place and\n"
              "keeps TARGET's spelling; a new one is appended. Between LOD archives packed\n"
              "data is copied as it is. Every name is checked first; TARGET is replaced only\n"
              "once the new archive is complete, and on any error (a SOURCE missing, refused,\n"
              "damaged, or with a name TARGET's kind cannot hold) it stays as it was.\n"},
    {"test", "Checks every entry of ARCHIVE, or those whose names match a PATTERN (see\n"
             "extract): its data lies inside the file, and packed data inflates to exactly\n"
             "its size with its check value verified. Prints one line per damaged entry,\n"
             "NAME and REASON separated by a tab (the reasons include \"data outside the\n"
             "file\", \"bad check value\", \"stream short\" and \"stream long\"); nothing for\n"
             "a whole one. Names are escaped as list escapes them. Exit code 0 when every\n"
             "entry is whole, 1 when any is damaged or the archive is refused. Shows a\n"
             "progress line on standard error when that is a terminal.\n"},
    {"diff", "Compares the entries of the archives A and B by content (the unpacked bytes),\n"
             "matching them by name with ASCII letter case ignored; of two entries of one\n"
             "archive whose names match, the later one counts. Prints one line each, a mark\n"
             "and the name separated by a tab: \"-\" only in A (the name as A spells it),\n"
             "\"+\" only in B, \"M\" content differs (both as B spells them); first the \"-\"\n"
             "lines in A's order, then the others in B's order. Exit code 0 without lines, 1\n"
             "with lines, 2 on an error, as diff and cmp have it.\n"
             "With --patch OUT, also writes the archive OUT, of the kind its extension\n"
             "names, holding the \"+\" and \"M\" entries in B's order with B's content\n"
             "(packed data copied as it is when OUT and B are LOD archives); apply it with\n"
             "merge.\n"},
    {"pcx-info", "Prints the image's size and pixel format: \"WxH 8 bits\", \"WxH 24 bits\", or\n"
                 "\"0x0 unknown pixel format\" when FILE is missing or no valid image.\n"},
    {"pcx-to-bmp", "Exports the image IN as the Windows bitmap OUT: 8 bits with its palette, or\n"
                   "24 bits.\n"},
    {"bmp-to-pcx", "Imports the BMP file IN as the image OUT: 1, 4 or 8 bits per pixel give an\n"
                   "8-bit image with the bitmap's colours as palette, 16, 24 or 32 bits a\n"
                   "24-bit image.\n"},
    {"pcx-to-png", "Exports the image IN as the PNG file OUT: an 8-bit image as an indexed PNG\n"
                   "with its 256-colour palette and every pixel's index, a 24-bit image as an\n"
                   "RGB PNG.\n"},
    {"png-to-pcx", "Imports the PNG file IN as the image OUT: an indexed PNG (1, 2, 4 or 8 bits)\n"
                   "gives an 8-bit image with the PNG's palette (the rest black) and its\n"
                   "indices; a greyscale, RGB or RGBA PNG a 24-bit image of its colours (of\n"
                   "16-bit samples the high byte). Transparency is dropped, with a warning.\n"},
    {"pcx-convert", "Switches the image IN between 8-bit and 24-bit pixels and writes OUT. An\n"
                    "8-bit palette takes the first 256 colours; any further colour takes the\n"
                    "nearest of them.\n"},
    {"hiscore", "Prints the 22 records of the high-score file FILE, one a line, separated by\n"
                "tabs: TABLE INDEX PLAYER MAP DAYS HISCORE HEROES RESERVED.\n"},
    {"hiscore-set", "Sets record INDEX (0 to 10) of TABLE (Company or Standart) and saves FILE.\n"
                    "Numbers are decimal with an optional sign, or hexadecimal after $, x or\n"
                    "0x; a number that does not convert keeps the stored value. Names are cut\n"
                    "to 41 (player) and 43 (map) bytes, HISCORE is limited to 32767.\n"},
    {"def-info", "Prints the DEF sprite's header as TYPE WIDTH HEIGHT GROUPS, then one line per\n"
                 "frame, groups in file order and frames in group order: GROUP INDEX NAME\n"
                 "ENCODING W H LEFT TOP, separated by tabs. Names are escaped: a backslash as\n"
                 "\\\\, bytes below 0x20 and 0x7F as \\xNN.\n"},
    {"def-export", "Writes every frame of the DEF sprite FILE into DIR (created if missing) as an\n"
                   "8-bit BMP with the sprite's palette, named GROUP_INDEX.bmp, or with --png as\n"
                   "an indexed PNG, GROUP_INDEX.png: the frame drawn at its place on the\n"
                   "sprite's canvas, which is filled with colour 0. Then the manifest\n"
                   "DIR/def.txt, which def-build reads: lines \"type T\", \"size W H\" and one\n"
                   "\"frame GROUP NAME ENCODING FILE\" per frame, separated by tabs. Nothing is\n"
                   "written when the file cannot be read whole, or when its frames would come\n"
                   "to more pixels than such a file can plausibly hold.\n"},
    {"def-build", "Writes the DEF sprite OUT from the manifest DIR/def.txt and its frame files\n"
                  "(BMP or PNG, each of the manifest's size). The palette is the first frame\n"
                  "file's colour table; a frame with the same table keeps its indices, any\n"
                  "other takes for each colour the lowest index of that exact colour, and a\n"
                  "transparent PNG pixel index 0. Each frame is stored cropped to what is not\n"
                  "colour 0, in the manifest's ENCODING (0 to 3). Groups come in the order of\n"
                  "their first frame line. OUT is replaced only once the sprite is complete;\n"
                  "any error leaves it untouched. Frame files must lie inside DIR.\n"},
};

} // namespace

const char* CommandHelp(const char* Name) {
    for (const THelp& Help : kHelp)
        if (std::strcmp(Help.Name, Name) == 0)
            return Help.Text;
    return nullptr;
}

std::string KindsTakenBy(const char* Name) {
    std::string Kinds;
    for (const varnholt::TFileKindRow& Row : varnholt::FileKinds()) {
        std::istringstream Commands(Row.Commands);
        std::string Command;
        while (Commands >> Command)
            if (Command == Name)
                Kinds +=
                    (Kinds.empty() ? "" : ", ") + std::string(Row.Name) + " (" + Row.Patterns + ")";
    }
    return Kinds;
}

} // namespace varnholt::cli
