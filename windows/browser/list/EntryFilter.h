// What the archive browser's filter box lets through: names that contain the typed text,
// or, when the text holds "*" or "?", names that match it as a whole as a name pattern
// (model/shared/NamePattern). ASCII letters match in either case; other bytes only themselves.
#pragma once

#include <string>
#include <string_view>

namespace varnholt {

class TEntryFilter {
public:
    TEntryFilter() = default;
    // Text as the model's bytes; empty lets every name through.
    explicit TEntryFilter(std::string Text);

    bool Active() const { return !FText.empty(); }
    bool Matches(std::string_view Name) const;

private:
    std::string FText; // ASCII letters in lower case when it is not a pattern
    bool FPattern = false;
};

} // namespace varnholt
