// Builders of small archive images and a recorder of progress notifications.
#pragma once

#include "ArchiveImages.h"

#include "model/archives/CustomArchive.h"

#include <string>
#include <tuple>
#include <vector>

namespace varnholt::test {

// A job that records every step as one tuple.
struct TProgressLog {
    using TItem = std::tuple<std::string, TProgressStage, int32_t, int32_t>;
    std::vector<TItem> Items;
    TJob Job;
    TProgressLog() {
        Job.OnStep = [this](const TJobProgress& Now) {
            Items.emplace_back(Now.Name, Now.Stage, Now.Index, Now.Total);
        };
    }
    std::vector<TItem> OfStage(TProgressStage Stage) const {
        std::vector<TItem> Found;
        for (const auto& Item : Items)
            if (std::get<1>(Item) == Stage)
                Found.push_back(Item);
        return Found;
    }
};

} // namespace varnholt::test

#include "platform/Clock.h"

#include <gtest/gtest.h>
#include <memory>

namespace varnholt::test {

// A scratch folder with a workspace root, a fixed clock and a point as decimal separator.
class ArchiveFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes Bytes as the archive file Name and loads it with a new archive of Kind.
    std::unique_ptr<THMM3CustomArchive> Load(THMM3CustomArchiveClass Kind, const TBytes& Bytes,
                                             const std::string& Name = "archive");
    TBytes WorkspaceFile(const THMM3CustomArchive& Archive, const std::string& Name) const {
        return ReadFileBytes(Archive.WorkPath() + Name);
    }
    std::string ArchivePath(const std::string& Name = "archive") const { return Scratch / Name; }
    std::string TempRoot() const { return Scratch / "Temp/"; }

    TScratchFolder Scratch;
    TProgressLog Log;
    TLocalDateTime Now{2026, 12, 15, 18, 0, 0, 0};
};

} // namespace varnholt::test
