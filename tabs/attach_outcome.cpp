#include "tabs/attach_outcome.h"

int32_t NotFoundOutcome(bool sawContent) { return sawContent ? ATTACH_E_RETRY : ATTACH_E_METRO; }

const char* AttachReplyType(int32_t outcome) {
  if (outcome >= 0) return "ATTACH_SUCCESS";
  if (outcome == ATTACH_E_RETRY) return "ATTACH_RETRY";
  if (outcome == ATTACH_E_METRO) return "ATTACH_FAILED_METRO";
  return "ATTACH_FAILED";
}
