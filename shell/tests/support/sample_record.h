#pragma once

#include "update/update_record.h"

namespace tarnwick::update::testing {

// An update handed over from a trial build of master to a newer one.
inline Record installing_record()
{
    Record record;
    record.from = { "aaa", "master", 5, "2025-01-01T00:00:00Z" };
    record.to = { UpdateSource::Ci, "bbb", "master", 6, "https://x/6", "2025-01-02T00:00:00Z", std::nullopt };
    record.started_at = "2025-01-03T00:00:00Z";
    record.backup = "/cfg.backup-update-20250103-000000";
    record.status = UpdateStatus::Installing;
    return record;
}

}
