#pragma once
// The session's clock as the bureau simulator reads it: the program and the simulator then
// agree on today and the time of day, also when a test has fixed them.

#include "core/session.h"
#include "platform/bureau/clock.h"

namespace tova::bureau {

inline Clock sessionClock(const Session& session) {
    return {[&session] { return session.today(); }, [&session] { return session.clock(); }};
}

}  // namespace tova::bureau
