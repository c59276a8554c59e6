/*
 * Forwards a failure to the notices installed in services(), and drops it when none are installed.
 */
#include "platform/failure_notices.h"

#include "platform/services.h"

namespace orlune::platform {

void tellFailure(FailureKind kind, const std::string& what) {
  if (auto* notices = services().failureNotices) notices->tell(kind, what);
}

}  // namespace orlune::platform
