/*
 * Tests a name against the typed text, as a whole-name pattern or as a case-blind substring; the
 * constructor settles which.
 */
#include "EntryFilter.h"

#include "model/shared/AsciiCase.h"
#include "model/shared/NamePattern.h"

#include <algorithm>

namespace varnholt {

TEntryFilter::TEntryFilter(std::string Text)
    : FText(std::move(Text)), FPattern(FText.find_first_of("*?") != std::string::npos) {
    // Matches folds only the name's letters, so plain text must be lowered here; a pattern stays
    // as typed.
    if (!FPattern)
        std::transform(FText.begin(), FText.end(), FText.begin(), LowerAscii);
}

bool TEntryFilter::Matches(std::string_view Name) const {
    if (FText.empty())
        return true;
    if (FPattern)
        return NameMatchesPattern(Name, FText);
    return std::search(Name.begin(), Name.end(), FText.begin(), FText.end(),
                       [](char A, char B) { return LowerAscii(A) == B; }) != Name.end();
}

} // namespace varnholt
