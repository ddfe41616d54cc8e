#include "ArchiveDamage.h"

namespace varnholt {

namespace {

std::string EntriesText(int32_t Count) {
    return std::to_string(Count) + (Count == 1 ? " entry" : " entries");
}

} // namespace

std::string ArchiveDamageText(const TArchiveDamage& Damage) {
    if (!Damage.Any())
        return std::string();
    std::string Text = "The archive is damaged: ";
    if (Damage.UnlistedBytes > 0)
        return Text + "its header lists no entries, but " + std::to_string(Damage.UnlistedBytes) +
               (Damage.UnlistedBytes == 1 ? " byte follows" : " bytes follow") +
               " it, which no entry holds.";
    if (Damage.MissingRecords > 0)
        Text += "its directory lists " + EntriesText(Damage.ListedRecords) +
                ", but the file holds only " +
                std::to_string(Damage.ListedRecords - Damage.MissingRecords) + " of them";
    if (Damage.MissingRecords > 0 && Damage.CutEntries > 0)
        Text += "; ";
    if (Damage.CutEntries > 0)
        Text += EntriesText(Damage.CutEntries) + (Damage.CutEntries == 1 ? " is" : " are") +
                " cut off, with data outside the file";
    return Text + ". What is missing reads as zeros.";
}

} // namespace varnholt
