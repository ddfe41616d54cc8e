/*
 * Walks name and pattern together and, on a mismatch, goes back only to the last star, which then
 * takes one byte more. Sets are handed to MatchSet, which tells a set that does not match from one
 * that is never closed. Both sides of a comparison are folded to lower case first.
 */
#include "NamePattern.h"

#include "model/shared/AsciiCase.h"

#include <cstddef>

namespace varnholt {

namespace {

unsigned char Folded(char C) {
    return static_cast<unsigned char>(LowerAscii(C));
}

// Matches one byte against the set that starts after "[" at Pattern[Pos]. Returns the
// position after the closing "]", or npos when the set is not closed (then "[" is literal).
size_t MatchSet(std::string_view Pattern, size_t Pos, char Byte, bool& Matched) {
    // The negation mark counts only directly after the bracket; further on it is an ordinary
    // member.
    const bool Negated = Pos < Pattern.size() && (Pattern[Pos] == '!' || Pattern[Pos] == '^');
    if (Negated)
        ++Pos;
    const unsigned char B = Folded(Byte);
    bool In = false;
    bool First = true;
    // A "]" in first place is a member, not the end: "[]a]" matches "]" or "a".
    while (Pos < Pattern.size() && (Pattern[Pos] != ']' || First)) {
        First = false;
        char Low = Pattern[Pos];
        if (Low == '\\' && Pos + 1 < Pattern.size())
            Low = Pattern[++Pos];
        ++Pos;
        char High = Low;
        // A "-" just before the closing "]" is no range, so "[a-]" matches "a" or "-".
        if (Pos + 1 < Pattern.size() && Pattern[Pos] == '-' && Pattern[Pos + 1] != ']') {
            High = Pattern[Pos + 1];
            if (High == '\\' && Pos + 2 < Pattern.size())
                High = Pattern[++Pos + 1];
            Pos += 2;
        }
        const auto L = static_cast<unsigned char>(Low);
        const auto H = static_cast<unsigned char>(High);
        const auto Raw = static_cast<unsigned char>(Byte);
        // A range compares the byte as it is and, for letters, in the other case too.
        if ((Raw >= L && Raw <= H) || (B >= Folded(Low) && B <= Folded(High)))
            In = true;
    }
    if (Pos >= Pattern.size())
        return std::string_view::npos;
    Matched = In != Negated;
    return Pos + 1;
}

} // namespace

bool NameMatchesPattern(std::string_view Name, std::string_view Pattern) {
    // Greedy matching with one point of return: the last "*" seen.
    size_t N = 0, P = 0;
    size_t StarP = std::string_view::npos, StarN = 0;
    while (N < Name.size()) {
        if (P < Pattern.size()) {
            const char C = Pattern[P];
            if (C == '*') {
                // The star matches nothing at first; StarP and StarN remember where to resume when
                // that proves too short.
                StarP = ++P;
                StarN = N;
                continue;
            }
            if (C == '?') {
                ++P;
                ++N;
                continue;
            }
            if (C == '[') {
                bool Matched = false;
                const size_t After = MatchSet(Pattern, P + 1, Name[N], Matched);
                if (After != std::string_view::npos) {
                    // A closed set that does not match falls through to the star below; its "[" is
                    // not tried as a literal.
                    if (Matched) {
                        P = After;
                        ++N;
                        continue;
                    }
                } else if (Name[N] == '[') {
                    ++P;
                    ++N;
                    continue;
                }
            } else {
                // A backslash at the very end of the pattern has nothing to escape and stands for
                // itself.
                const char Literal = C == '\\' && P + 1 < Pattern.size() ? Pattern[P + 1] : C;
                if (Folded(Literal) == Folded(Name[N])) {
                    P += C == '\\' && P + 1 < Pattern.size() ? 2 : 1;
                    ++N;
                    continue;
                }
            }
        }
        // Reached on a mismatch or when the pattern ran out first. With "a*bc" and "abbc" the
        // empty star lets "b" match, then "c" meets the second "b"; the star takes one byte and
        // "bc" fits. Earlier stars need no retry, as the part after each already matched at its
        // earliest place.
        if (StarP == std::string_view::npos)
            return false;
        P = StarP;
        N = ++StarN;
    }
    // The name is used up, so only stars may remain; an empty name comes straight here.
    while (P < Pattern.size() && Pattern[P] == '*')
        ++P;
    return P == Pattern.size();
}

} // namespace varnholt
